#include "update/UpdateRules.h"

const char UpdateIniName[] = "update.ini";
const char ProductSection[] = "Plugwarden";
const char UpdaterFileName[] = "Plugrenew.exe";

std::string UpdaterCommandLine(const std::string& programFolder, const std::string& version, const std::string& url)
{
    return "\"" + programFolder + UpdaterFileName + "\" " + ProductSection + " " + version + " " + url;
}

bool IsOtherVersion(const std::string& serverVersion, const std::string& ownVersion)
{
    return serverVersion != ownVersion;
}
