#include "scanner/ScanFolder.h"

#include "drives/DriveWalk.h"
#include "drives/ThreatRules.h"

#include <atomic>

namespace {

// Whether the entries of `root` can be listed: an empty drive lists nothing,
// which is no error.
bool CanList(const std::string& root)
{
    std::string pattern;
    if (!MakeSearchPattern(root, &pattern))
        return false;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    FindClose(find);
    return true;
}

} // namespace

ScanFolderResult ScanFolder(const std::string& root, bool deep,
                            const std::function<void(const std::string& path, Verdict verdict)>& onThreat)
{
    // Asked without the trailing backslash but for a drive's root: a file
    // named with one reads as missing, not as a file.
    const std::string named = root.size() > 3 ? root.substr(0, root.size() - 1) : root;
    const DWORD attributes = GetFileAttributesA(named.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
                       error == ERROR_BAD_PATHNAME || error == ERROR_INVALID_DRIVE
                   ? ScanFolderResult::Missing
                   : ScanFolderResult::Unreadable;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return ScanFolderResult::NotAFolder;
    if (!CanList(root))
        return ScanFolderResult::Unreadable;
    if (deep) {
        const std::atomic<bool> running{true};
        WalkDrive(root, running, [&](const std::string& path) { onThreat(path, Verdict::Suspicious); });
        return ScanFolderResult::Scanned;
    }
    // The shield's inspection of a drive's root folder.
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((root + "*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return ScanFolderResult::Scanned;
    do {
        const std::string path = root + entry.cFileName;
        const ExtensionCode code = ClassifyPathText(path.c_str(), path.size(), entry.dwFileAttributes);
        if (IsRootThreat(code, entry.dwFileAttributes))
            onThreat(path, Verdict::Risky);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return ScanFolderResult::Scanned;
}
