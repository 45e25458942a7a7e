#include "processes/Processes.h"

#include <winternl.h>

namespace {

// The longest program path kept: what a MAX_PATH buffer holds.
constexpr DWORD ImagePathLength = MAX_PATH;
// The process list's buffer: doubled until the list fits, within reason.
constexpr size_t InitialListLength = 64 * 1024;
constexpr size_t MaximumListLength = 64 * 1024 * 1024;
constexpr NTSTATUS StatusInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);

// The whole list in one call: with the creation time of each process, which
// lets the process shield tell a known process from a new one without
// opening any.
class SystemSource : public ProcessSource {
public:
    std::vector<ProcessEntry> Processes() const override
    {
        std::vector<ProcessEntry> processes;
        std::vector<unsigned char> buffer(InitialListLength);
        NTSTATUS status;
        ULONG needed = 0;
        while ((status = NtQuerySystemInformation(SystemProcessInformation, buffer.data(),
                                                  static_cast<ULONG>(buffer.size()), &needed)) ==
                   StatusInfoLengthMismatch &&
               buffer.size() < MaximumListLength)
            buffer.resize(buffer.size() * 2);
        if (status != 0)
            return processes;
        for (size_t offset = 0;;) {
            const auto* process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(buffer.data() + offset);
            processes.push_back({static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(process->UniqueProcessId)),
                                 AnsiName(process->ImageName),
                                 static_cast<ULONGLONG>(process->CreateTime.QuadPart)});
            if (process->NextEntryOffset == 0 || offset + process->NextEntryOffset >= buffer.size())
                break;
            offset += process->NextEntryOffset;
        }
        return processes;
    }

private:
    static std::string AnsiName(const UNICODE_STRING& name)
    {
        const int count = static_cast<int>(name.Length / sizeof(WCHAR));
        if (name.Buffer == nullptr || count == 0)
            return std::string();
        const int length = WideCharToMultiByte(CP_ACP, 0, name.Buffer, count, nullptr, 0, nullptr, nullptr);
        std::string ansi(static_cast<size_t>(length > 0 ? length : 0), '\0');
        if (length > 0)
            WideCharToMultiByte(CP_ACP, 0, name.Buffer, count, &ansi[0], length, nullptr, nullptr);
        return ansi;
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

const ProcessSource& SystemProcessSource()
{
    static const SystemSource source;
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

ULONGLONG ProcessCreationTime(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (process == nullptr || !GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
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
