/*
 * Decides from path text alone whether a folder may be swept, turns prefixed final paths into
 * plain form, and tests whether one path lies in another. IsWithinFolder, IsBelowFolder and
 * IsInSweepPlace all rest on Placement, which refuses dot parts, compares the folder as a prefix
 * with ASCII-only case folding, and then requires a backslash boundary.
 */
#include "panels/system/CleanupRules.h"

#include "drives/ExtensionRules.h"

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only ASCII letters fold: a folder may be let in by this, so it folds less
// than the protection does.
bool SameAsciiNoCase(char a, char b)
{
    if (a == b)
        return true;
    // For letters, xor with 0x20 flips case: 'a' (0x61) gives 'A' (0x41); non-letters such as '@'
    // and '`' differ by the same bit but never match.
    return IsAsciiLetter(a) && IsAsciiLetter(b) && (a ^ 0x20) == b;
}

bool HasDotParts(const std::string& path)
{
    for (const char* part : {"\\.\\", "\\..\\"}) {
        if (path.find(part) != std::string::npos)
            return true;
    }
    const auto endsWith = [&path](const std::string& end) {
        return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
    };
    // Trailing parts count as well: "C:\x\.." is refused like "C:\x\..\y".
    return endsWith("\\.") || endsWith("\\..");
}

std::string WithoutTrailingBackslash(const std::string& path)
{
    return !path.empty() && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

// 0: outside; 1: the folder itself; 2: below it.
int Placement(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty() || HasDotParts(path) || HasDotParts(folder))
        return 0;
    const std::string base = WithoutTrailingBackslash(folder);
    const std::string full = WithoutTrailingBackslash(path);
    if (base.empty() || full.size() < base.size())
        return 0;
    for (size_t i = 0; i < base.size(); ++i) {
        if (!SameAsciiNoCase(full[i], base[i]))
            return 0;
    }
    if (full.size() == base.size())
        return 1;
    // Example: with folder "C:\Temp", the path "C:\Temp\a" gives 2, while "C:\Temp2" fails the
    // boundary check and gives 0.
    return full[base.size()] == '\\' && full.size() > base.size() + 1 ? 2 : 0;
}

} // namespace

bool IsSweepableFolder(const std::string& folder, const std::vector<std::string>& protectedFolders)
{
    // Fewer than four characters rejects a drive root such as "C:\" by length alone.
    if (folder.size() < 4 || folder.back() != '\\')
        return false;
    if (folder.find("\\.\\") != std::string::npos || folder.find("\\..\\") != std::string::npos)
        return false;
    const bool drivePath = ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z')) &&
                           folder[1] == ':' && folder[2] == '\\';
    const bool sharePath = folder[0] == '\\' && folder[1] == '\\' && folder[2] != '?' && folder[2] != '.';
    if (!drivePath && !sharePath)
        return false;
    if (sharePath) {
        // "\\server\share\" is the root of a share.
        const size_t server = folder.find('\\', 2);
        const size_t share = server == std::string::npos ? server : folder.find('\\', server + 1);
        // Example: in "\\srv\share\" the share's backslash is last, so share + 1 equals the size
        // and the root is refused; "\\srv\share\tmp\" passes.
        if (share == std::string::npos || share + 1 >= folder.size())
            return false;
    }
    // Each protected folder is compared over the candidate's length: "C:\Users\" is refused when
    // "C:\Users\me\" is protected.
    for (const std::string& kept : protectedFolders) {
        if (kept.empty())
            continue;
        // The folder is the protected one or one of its ancestors.
        if (kept.size() >= folder.size() && SameTextNoCase(kept.substr(0, folder.size()).c_str(), folder.c_str(),
                                                           folder.size()))
            return false;
    }
    return true;
}

std::string PlainFinalPath(const std::string& finalPath)
{
    const std::string prefix = "\\\\?\\";
    if (finalPath.compare(0, prefix.size(), prefix) != 0)
        return std::string();
    const std::string rest = finalPath.substr(prefix.size());
    if (rest.size() >= 4 && SameAsciiNoCase(rest[0], 'U') && SameAsciiNoCase(rest[1], 'N') &&
        SameAsciiNoCase(rest[2], 'C') && rest[3] == '\\')
        return "\\\\" + rest.substr(4);
    // The drive form needs only a letter and colon after the prefix: "\\?\C:\x" gives "C:\x".
    if (rest.size() >= 2 && IsAsciiLetter(rest[0]) && rest[1] == ':')
        return rest;
    return std::string();
}

bool IsWithinFolder(const std::string& path, const std::string& folder)
{
    return Placement(path, folder) != 0;
}

bool IsBelowFolder(const std::string& path, const std::string& folder)
{
    return Placement(path, folder) == 2;
}

bool IsInSweepPlace(const std::string& folder, const std::vector<std::string>& places)
{
    for (const std::string& place : places) {
        // Within includes equality, so a folder that is exactly a place counts.
        if (IsWithinFolder(folder, place))
            return true;
    }
    return false;
}
