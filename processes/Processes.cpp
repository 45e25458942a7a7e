#include "processes/Processes.h"

#include <tlhelp32.h>

#include <cstring>

namespace {

// The longest program path kept: what a MAX_PATH buffer holds.
constexpr DWORD ImagePathLength = MAX_PATH;

class ToolhelpSource : public ProcessSource {
public:
    std::vector<ProcessEntry> Processes() const override
    {
        std::vector<ProcessEntry> processes;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE)
            return processes;
        PROCESSENTRY32 entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
            processes.push_back({entry.th32ProcessID, std::string(entry.szExeFile, strnlen(entry.szExeFile, MAX_PATH))});
        CloseHandle(snapshot);
        return processes;
    }
};

// The system folder as named and as reached; read once, it does not change
// while the program runs.
struct SystemFolders {
    bool known = false;
    std::string named;   // C:\Windows\system32
    std::string reached; // the same, or C:\Windows\Sysnative under redirection
};

const SystemFolders& TheSystemFolders()
{
    static const SystemFolders folders = [] {
        SystemFolders result;
        char folder[MAX_PATH];
        const UINT length = GetSystemDirectoryA(folder, sizeof folder);
        if (length == 0 || length >= sizeof folder)
            return result;
        result.named.assign(folder, length);
        result.reached = result.named;
        const size_t slash = result.named.find_last_of('\\');
        if (RunsUnderWow64() && slash != std::string::npos)
            result.reached = result.named.substr(0, slash) + "\\Sysnative";
        result.known = true;
        return result;
    }();
    return folders;
}

// Asked with the least right a held process has; a process that chose the
// "still active" number as its exit code looks alive, which asks only for a
// path it no longer needs.
bool ProcessRuns(HANDLE process)
{
    DWORD exitCode = 0;
    return GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
}

} // namespace

const ProcessSource& ToolhelpProcessSource()
{
    static const ToolhelpSource source;
    return source;
}

ProcessHandle::~ProcessHandle()
{
    if (m_handle != nullptr)
        CloseHandle(m_handle);
}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept
{
    if (this != &other) {
        if (m_handle != nullptr)
            CloseHandle(m_handle);
        m_handle = other.m_handle;
        other.m_handle = nullptr;
    }
    return *this;
}

bool ProcessHandle::Running() const
{
    return m_handle != nullptr && ProcessRuns(m_handle);
}

ProcessHandle OpenHeldProcess(DWORD id, DWORD access)
{
    if (id == 0)
        return ProcessHandle();
    return ProcessHandle(OpenProcess(access | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
}

bool QueryProcessImage(HANDLE process, std::string* path)
{
    char image[ImagePathLength];
    DWORD length = sizeof image;
    // An ended process runs no program, though its object may still be held.
    if (process == nullptr || !ProcessRuns(process) || !QueryFullProcessImageNameA(process, 0, image, &length) ||
        length == 0 || length >= sizeof image)
        return false;
    path->assign(image, length);
    return true;
}

bool FindProcessImage(DWORD processId, std::string* path)
{
    const ProcessHandle process = OpenHeldProcess(processId, 0);
    return process && QueryProcessImage(process.Get(), path);
}

bool RunsUnderWow64()
{
    static const bool wow64 = [] {
        BOOL under = FALSE;
        return IsWow64Process(GetCurrentProcess(), &under) && under;
    }();
    return wow64;
}

bool SystemFolder(std::string* folder)
{
    const SystemFolders& folders = TheSystemFolders();
    if (!folders.known)
        return false;
    *folder = folders.named;
    return true;
}

std::string ReachablePath(const std::string& path)
{
    const SystemFolders& folders = TheSystemFolders();
    if (!folders.known || folders.reached == folders.named)
        return path;
    const size_t length = folders.named.size();
    const bool inside = path.size() >= length && (path.size() == length || path[length] == '\\') &&
                        CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(), static_cast<int>(length),
                                       folders.named.c_str(), static_cast<int>(length)) == CSTR_EQUAL;
    return inside ? folders.reached + path.substr(length) : path;
}
