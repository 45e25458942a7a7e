#include "update/UpdateRules.h"

#include <vector>

const char UpdateIniName[] = "update.ini";
const char ProductSection[] = "Plugwarden";
const char UpdaterFileName[] = "Plugrenew.exe";

namespace {

// The numbers of a version text, each without its leading zeros ("" for 0).
// False, with `numbers` untouched, for anything that is not a version text.
bool SplitVersion(const std::string& text, std::vector<std::string>* numbers)
{
    std::vector<std::string> parts(1);
    bool digitSeen = false;
    for (char c : text) {
        if (c == '.') {
            if (!digitSeen)
                return false;
            digitSeen = false;
            parts.emplace_back();
        } else if (c >= '0' && c <= '9') {
            digitSeen = true;
            if (c != '0' || !parts.back().empty())
                parts.back() += c;
        } else {
            return false;
        }
    }
    if (!digitSeen)
        return false;
    *numbers = parts;
    return true;
}

// Two numbers without leading zeros: the longer is the larger, else the first differing digit.
int CompareNumbers(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

std::string UpdaterCommandLine(const std::string& programFolder, const std::string& version, const std::string& url)
{
    return "\"" + programFolder + UpdaterFileName + "\" " + ProductSection + " " + version + " " + url;
}

bool IsVersionText(const std::string& text)
{
    std::vector<std::string> numbers;
    return SplitVersion(text, &numbers);
}

bool IsNewerVersion(const std::string& serverVersion, const std::string& ownVersion)
{
    std::vector<std::string> server;
    std::vector<std::string> own;
    if (!SplitVersion(serverVersion, &server) || !SplitVersion(ownVersion, &own))
        return false;
    // Missing trailing numbers are 0: "5.1" is "5.1.0.0".
    const size_t count = server.size() > own.size() ? server.size() : own.size();
    server.resize(count);
    own.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const int order = CompareNumbers(server[i], own[i]);
        if (order != 0)
            return order > 0;
    }
    return false;
}
