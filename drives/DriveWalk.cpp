/*
 * Walks a whole drive with an explicit stack of folder paths instead of recursion. Each folder is
 * listed with a wide search whose pattern must fit WalkPatternLimit. Every file is classified by
 * its extension and attributes and handed to the callback when the deep-scan rule marks it. A
 * folder is pushed for later listing unless it is a reparse point. A name ending in a dot or space
 * switches its path to the verbatim form, which then carries into every path built below it.
 */
#include "drives/DriveWalk.h"

#include "drives/ThreatRules.h"
#include "framework/WideText.h"

#include <cwchar>
#include <vector>

namespace {

// The prefix's character count without the terminator, for example 4 from an array of 5.
constexpr size_t VerbatimPrefixLength = sizeof VerbatimPrefix / sizeof VerbatimPrefix[0] - 1;

// A search is closed on every way out of a folder: an open search keeps the
// folder in use, and the drive's safe removal then fails.
class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : m_handle(handle) {}
    // Copying is deleted so that each search handle is closed exactly once, whichever way the loop
    // leaves.
    ~FindHandle()
    {
        if (Valid())
            FindClose(m_handle);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

bool IsDotEntry(const wchar_t* name)
{
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

bool IsVerbatim(const std::wstring& path)
{
    return path.compare(0, VerbatimPrefixLength, VerbatimPrefix) == 0;
}

} // namespace

bool IsFolderToEnter(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool NeedsVerbatimPath(const wchar_t* name)
{
    const size_t length = std::wcslen(name);
    // "Photos." and "Work " qualify, while "." and ".." do not, and an empty name is false.
    return length > 0 && (name[length - 1] == L'.' || name[length - 1] == L' ') && !IsDotEntry(name);
}

std::wstring JoinWalkPath(const std::wstring& folder, const wchar_t* name)
{
    // A folder already in verbatim form is not prefixed again. For example, "E:\" with "Work "
    // gives "\\?\E:\Work ", and its children keep that form.
    if (!IsVerbatim(folder) && NeedsVerbatimPath(name))
        return VerbatimPrefix + folder + name;
    return folder + name;
}

bool MakeSearchPattern(const std::wstring& folder, std::wstring* pattern)
{
    std::wstring made = LongPathForm(folder + L"*");
    if (made.size() > WalkPatternLimit)
        return false;
    *pattern = std::move(made);
    return true;
}

size_t WalkDrive(const std::wstring& root, const std::atomic<bool>& running,
                 const std::function<void(const std::wstring& path)>& onThreat)
{
    size_t found = 0;
    // Folders still to list, each with its trailing backslash.
    std::vector<std::wstring> pending{root};
    std::wstring pattern;
    std::wstring path;
    while (!pending.empty() && running.load(std::memory_order_relaxed)) {
        // Taking the last pushed folder first makes the walk depth first.
        const std::wstring folder = std::move(pending.back());
        pending.pop_back();
        // A folder too deep for a path the calls take is left out, never cut.
        if (!MakeSearchPattern(folder, &pattern))
            continue;
        WIN32_FIND_DATAW entry;
        FindHandle search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
        // A folder that cannot be listed is skipped without a report.
        if (!search.Valid())
            continue;
        do {
            if (!running.load(std::memory_order_relaxed))
                break;
            if (IsDotEntry(entry.cFileName))
                continue;
            path = JoinWalkPath(folder, entry.cFileName);
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                if (IsFolderToEnter(entry.dwFileAttributes))
                    pending.push_back(path + L'\\');
                // Folders are never classified, including reparse points that are not entered.
                continue;
            }
            const ExtensionCode code = ClassifyPathText(path, entry.dwFileAttributes);
            if (IsDeepScanThreat(code, entry.dwFileAttributes)) {
                ++found;
                onThreat(path);
            }
        } while (FindNextFileW(search.Get(), &entry));
    }
    return found;
}
