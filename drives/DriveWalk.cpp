#include "drives/DriveWalk.h"

#include "drives/ThreatRules.h"

#include <cstring>
#include <vector>

namespace {

constexpr size_t VerbatimPrefixLength = sizeof VerbatimPrefix - 1;

// A search is closed on every way out of a folder: an open search keeps the
// folder in use, and the drive's safe removal then fails.
class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : m_handle(handle) {}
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

struct PendingFolder {
    std::string path; // with a trailing backslash
    int depth;
};

bool IsDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool IsVerbatim(const std::string& path)
{
    return path.compare(0, VerbatimPrefixLength, VerbatimPrefix) == 0;
}

} // namespace

bool IsFolderToEnter(DWORD attributes, int depth)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
           depth <= WalkDepthLimit;
}

bool NeedsVerbatimPath(const char* name)
{
    const size_t length = std::strlen(name);
    return length > 0 && (name[length - 1] == '.' || name[length - 1] == ' ') && !IsDotEntry(name);
}

std::string JoinWalkPath(const std::string& folder, const char* name)
{
    if (!IsVerbatim(folder) && NeedsVerbatimPath(name))
        return VerbatimPrefix + folder + name;
    return folder + name;
}

bool MakeSearchPattern(const std::string& folder, std::string* pattern)
{
    if (folder.size() + 1 > MaxPathLength)
        return false;
    *pattern = folder + "*";
    return true;
}

size_t WalkDrive(const std::string& root, const std::atomic<bool>& running,
                 const std::function<void(const std::string& path)>& onThreat)
{
    size_t found = 0;
    std::vector<PendingFolder> pending{{root, 0}};
    std::string pattern;
    std::string path;
    while (!pending.empty() && running.load(std::memory_order_relaxed)) {
        const PendingFolder folder = std::move(pending.back());
        pending.pop_back();
        // A folder too deep for a path the calls take is left out, never cut.
        if (!MakeSearchPattern(folder.path, &pattern))
            continue;
        WIN32_FIND_DATAA entry;
        FindHandle search(FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
        if (!search.Valid())
            continue;
        do {
            if (!running.load(std::memory_order_relaxed))
                break;
            if (IsDotEntry(entry.cFileName))
                continue;
            path = JoinWalkPath(folder.path, entry.cFileName);
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                if (IsFolderToEnter(entry.dwFileAttributes, folder.depth + 1))
                    pending.push_back({path + '\\', folder.depth + 1});
                continue;
            }
            const ExtensionCode code = ClassifyPathText(path.c_str(), path.size(), entry.dwFileAttributes);
            if (IsDeepScanThreat(code, entry.dwFileAttributes)) {
                ++found;
                onThreat(path);
            }
        } while (FindNextFileA(search.Get(), &entry));
    }
    return found;
}
