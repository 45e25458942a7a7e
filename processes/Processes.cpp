#include "processes/Processes.h"

#include "framework/WideText.h"

#include <winternl.h>

namespace {

// A program path is asked for in a buffer of this many characters first, and
// in one as long as the platform's longest path when it does not fit.
constexpr DWORD ShortImagePathCount = MAX_PATH;
constexpr DWORD LongestPathCount = 32768;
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
                                 WideName(process->ImageName),
                                 static_cast<ULONGLONG>(process->CreateTime.QuadPart)});
            if (process->NextEntryOffset == 0 || offset + process->NextEntryOffset >= buffer.size())
                break;
            offset += process->NextEntryOffset;
        }
        return processes;
    }

private:
    static std::wstring WideName(const UNICODE_STRING& name)
    {
        if (name.Buffer == nullptr)
            return std::wstring();
        return std::wstring(name.Buffer, name.Length / sizeof(WCHAR));
    }
};

// The system folder as named and as reached; read once, it does not change
// while the program runs.
struct SystemFolders {
    bool known = false;
    std::wstring named;   // C:\Windows\system32
    std::wstring reached; // the same, or C:\Windows\Sysnative under redirection
};

const SystemFolders& TheSystemFolders()
{
    static const SystemFolders folders = [] {
        SystemFolders result;
        wchar_t folder[MAX_PATH];
        const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
            return result;
        result.named.assign(folder, length);
        result.reached = result.named;
        const size_t slash = result.named.find_last_of(L'\\');
        if (RunsUnderWow64() && slash != std::wstring::npos)
            result.reached = result.named.substr(0, slash) + L"\\Sysnative";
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

bool QueryProcessImage(HANDLE process, std::wstring* path)
{
    // An ended process runs no program, though its object may still be held.
    if (process == nullptr || !ProcessRuns(process))
        return false;
    for (DWORD count : {ShortImagePathCount, LongestPathCount}) {
        std::wstring image(count, L'\0');
        DWORD length = count;
        if (QueryFullProcessImageNameW(process, 0, &image[0], &length)) {
            if (length == 0 || length >= count)
                return false;
            image.resize(length);
            *path = OrdinaryPathForm(image);
            return true;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return false;
    }
    return false;
}

bool FindProcessImage(DWORD processId, std::wstring* path)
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

bool SystemFolder(std::wstring* folder)
{
    const SystemFolders& folders = TheSystemFolders();
    if (!folders.known)
        return false;
    *folder = folders.named;
    return true;
}

std::wstring ReachablePath(const std::wstring& path)
{
    const SystemFolders& folders = TheSystemFolders();
    if (!folders.known || folders.reached == folders.named)
        return path;
    const size_t length = folders.named.size();
    const bool inside = path.size() >= length && (path.size() == length || path[length] == L'\\') &&
                        CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(), static_cast<int>(length),
                                       folders.named.c_str(), static_cast<int>(length)) == CSTR_EQUAL;
    return inside ? folders.reached + path.substr(length) : path;
}
