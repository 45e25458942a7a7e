// The pure rules of the update hand-over, free of windows.h: the names both
// programs agree on, the updater's command line, and when a server version
// counts as another one.
#pragma once

#include <string>

// The name of the update description in the program folder.
extern const char UpdateIniName[];
// The section of "update.ini" that describes the main program.
extern const char ProductSection[];
// The updater's file name in the program folder.
extern const char UpdaterFileName[];

// The updater's command line: its full path in quotes (a folder such as
// "C:\Program Files\..." holds spaces), the product, `version` and `url`.
std::string UpdaterCommandLine(const std::string& programFolder, const std::string& version, const std::string& url);

// True when the server's version text differs from the own one, byte by byte
// and case-sensitively: a lower or merely differently written version counts
// as another one too.
bool IsOtherVersion(const std::string& serverVersion, const std::string& ownVersion);
