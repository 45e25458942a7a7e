// What the programs know of running processes: which there are, which program
// file each runs, and where the system keeps its own programs. A 32-bit copy
// on 64-bit Windows sees the same as a 64-bit one: it asks a process for its
// program file instead of listing its modules (which fails across bitness),
// and reaches the system folder past the 32-bit redirection. Names and paths
// are wide text: a program file on a stick may bear any name.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// One process of a snapshot: its id, the file name the snapshot reports, and
// its creation time (0 when the source does not tell it).
struct ProcessEntry {
    DWORD id;
    std::wstring name;
    ULONGLONG created = 0;
};

// Where the running processes come from. The real one asks the system for
// all of them at once; tests give one that shows only the processes they started.
class ProcessSource {
public:
    virtual ~ProcessSource() = default;
    // The processes in snapshot order; empty when no snapshot can be taken.
    virtual std::vector<ProcessEntry> Processes() const = 0;
};

const ProcessSource& SystemProcessSource();

// A process held open. While it is held, its id cannot pass to a process
// started later, so what was learnt of it stays true of the same process.
class ProcessHandle {
public:
    ProcessHandle() = default;
    explicit ProcessHandle(HANDLE handle) : m_handle(handle) {}
    ~ProcessHandle();
    ProcessHandle(ProcessHandle&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    HANDLE Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    // True while the process has not ended.
    bool Running() const;

private:
    HANDLE m_handle = nullptr;
};

// Opens process `id` with `access` and the right to ask for its program file;
// an empty handle when it cannot be opened or the id is 0.
ProcessHandle OpenHeldProcess(DWORD id, DWORD access);

// The full path of the program file that `process` runs (opened with at least
// PROCESS_QUERY_LIMITED_INFORMATION), as the system names it, in its ordinary
// form whatever its length; false, leaving `path` alone, when the process has
// ended or the path cannot be read.
bool QueryProcessImage(HANDLE process, std::wstring* path);
// The same for a process id; false for id 0 or a process that cannot be opened.
bool FindProcessImage(DWORD processId, std::wstring* path);
// When the held process was created; 0 when it cannot be read.
ULONGLONG ProcessCreationTime(HANDLE process);

// True when this is a 32-bit process on 64-bit Windows.
bool RunsUnderWow64();
// The system's own program folder as the system names it ("C:\Windows\system32"),
// without a trailing backslash; false when it cannot be read.
bool SystemFolder(std::wstring* folder);
// The path by which this process reaches the file `path` names: a 32-bit
// process on 64-bit Windows that opens the system folder is sent to the
// 32-bit one, so there a path inside it goes through "Sysnative". Any other
// path, and every path in a process without redirection, comes back as it is.
std::wstring ReachablePath(const std::wstring& path);
