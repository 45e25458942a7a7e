#include "scanner/ScanFolder.h"

#include "drives/DriveWalk.h"
#include "drives/RootJudgement.h"
#include "drives/ThreatRules.h"
#include "framework/WideText.h"

#include <windows.h>

#include <atomic>
#include <vector>

namespace {

// Whether the entries of `root` can be listed: an empty drive lists nothing,
// which is no error.
bool CanList(const std::wstring& root)
{
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(LongPathForm(root + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    FindClose(find);
    return true;
}

ScanFolderResult WalkDeep(const std::wstring& root,
                          const std::function<void(const std::wstring& path, Verdict verdict)>& onThreat)
{
    std::wstring pattern;
    if (!MakeSearchPattern(root, &pattern))
        return ScanFolderResult::Unreadable;
    const std::atomic<bool> running{true};
    WalkDrive(root, running, [&](const std::wstring& path) { onThreat(path, Verdict::Suspicious); });
    return ScanFolderResult::Scanned;
}

} // namespace

ScanFolderResult ScanFolder(const std::wstring& root, bool deep,
                            const std::function<void(const std::wstring& path, Verdict verdict)>& onThreat)
{
    // Asked without the trailing backslash but for a drive's root: a file
    // named with one reads as missing, not as a file.
    const std::wstring named = root.size() > 3 ? root.substr(0, root.size() - 1) : root;
    const DWORD attributes = GetFileAttributesW(LongPathForm(named).c_str());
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
    if (deep)
        return WalkDeep(root, onThreat);
    // The shield's inspection of a drive's root folder, shortcuts included.
    std::vector<RootThreat> threats;
    if (!JudgeStickRoot(root, &threats))
        return ScanFolderResult::Unreadable;
    for (const RootThreat& threat : threats)
        onThreat(root + threat.name, Verdict::Risky);
    return ScanFolderResult::Scanned;
}
