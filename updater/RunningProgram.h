// The running main program, which the updater may end before it replaces the
// program's files. It is held by a handle from the moment it is found: its id
// may belong to another process by the time the user has answered.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// One entry of the list of running processes.
struct ProcessEntry {
    DWORD id;
    std::string exeName; // the file name only
};

// How the updater sees processes. Tests replace it to force what happens
// between finding a process and ending it (an id taken by another process).
class ProcessAccess {
public:
    virtual ~ProcessAccess() = default;
    // The running processes; empty when the list cannot be read.
    virtual std::vector<ProcessEntry> List() const = 0;
    // A handle for querying, ending and waiting, or null.
    virtual HANDLE Open(DWORD id) const = 0;
};

// The system's process list (tool-help) and OpenProcess.
const ProcessAccess& SystemProcesses();

class CRunningProgram {
public:
    enum class EndResult {
        Ended,   // it was running and has gone
        Gone,    // it had already ended: nothing was done
        NotOurs, // the held process no longer shows the program's path: left alone
        Failed,  // it could not be ended
    };

    CRunningProgram() = default;
    ~CRunningProgram() { Release(); }
    CRunningProgram(CRunningProgram&& other) noexcept;
    CRunningProgram& operator=(CRunningProgram&& other) noexcept;
    CRunningProgram(const CRunningProgram&) = delete;
    CRunningProgram& operator=(const CRunningProgram&) = delete;

    // Finds "<programName>.exe" running from exactly `programFolder` (the
    // path read through the opened handle, so that an id reused meanwhile
    // by another program is not taken) and holds it. False, holding
    // nothing, when none runs.
    bool Find(const std::string& programName, const std::string& programFolder,
              const ProcessAccess& access = SystemProcesses());
    bool Found() const { return m_process != nullptr; }
    // Ends the held process, after checking again through the handle that
    // it still runs from the program's path, and waits up to `waitMs` for
    // it to go (its files stay locked until then).
    EndResult End(DWORD waitMs);
    void Release();

private:
    HANDLE m_process = nullptr;
    std::string m_path;
};
