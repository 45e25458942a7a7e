// Real processes for the process tests: copies of a small helper program,
// started from a folder of the test's choice and ended when the test is done.
#pragma once

#include <windows.h>

#include <string>

// The helper program built with (versioned) or without version information.
std::string HelperProgram(bool versioned);

class HelperProcess {
public:
    // Copies the helper to `path` (with `attributes`) and starts it there.
    HelperProcess(bool versioned, const std::string& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL);
    // The same for a path of any name and length (an ordinary full path).
    HelperProcess(bool versioned, const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool Started() const { return m_process != nullptr; }
    DWORD Id() const { return m_id; }
    HANDLE Handle() const { return m_process; }
    // The path in the ANSI code page (a character it lacks shows as '?').
    const std::string& Path() const { return m_path; }
    const std::wstring& WidePath() const { return m_widePath; }
    bool Alive() const { return m_process != nullptr && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }
    // Waits until the process has ended; false when it still runs after `ms`.
    bool WaitForEnd(DWORD ms) const { return m_process != nullptr && WaitForSingleObject(m_process, ms) == WAIT_OBJECT_0; }

    // Ends the process and lets go of it, so that its id names no process.
    void EndAndRelease();

private:
    std::string m_path;
    std::wstring m_widePath;
    HANDLE m_process = nullptr;
    DWORD m_id = 0;
};

// Starts `commandLine` and returns its process handle (null on failure).
HANDLE StartCommandLine(const std::string& commandLine, DWORD* id);
