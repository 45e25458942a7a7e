/*
 * Starts copies of a helper program for tests and ends them again. The constructor copies the
 * plain or versioned helper executable to the given path, sets the wanted attributes and runs it.
 * It then waits until the new process's module list can be read. Failures are reported with
 * ADD_FAILURE and the constructor returns early instead of throwing. EndAndRelease terminates the
 * process and closes its handle; the destructor calls it, and a second call does nothing.
 */
#include "support/HelperProcess.h"

#include "support/Programs.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

namespace {

// A process that has just started has no module list yet.
bool WaitForModules(DWORD id)
{
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps.
    const DWORD start = GetTickCount();
    do {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, id);
        if (snapshot != INVALID_HANDLE_VALUE) {
            MODULEENTRY32 module = {};
            module.dwSize = sizeof module;
            // A snapshot can be made before any module is listed, so only a first module counts as
            // ready.
            const bool listed = Module32First(snapshot, &module) != FALSE;
            CloseHandle(snapshot);
            if (listed)
                return true;
        }
        Sleep(10);
    } while (GetTickCount() - start < 10000);
    return false;
}

std::wstring WideOf(const std::string& text)
{
    // The first call only measures; an empty or failing conversion gives an empty string.
    const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(count > 0 ? count : 0), L'\0');
    if (count > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], count);
    return wide;
}

std::string AnsiOf(const std::wstring& text)
{
    const int count =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(count > 0 ? count : 0), '\0');
    if (count > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &ansi[0], count, nullptr, nullptr);
    return ansi;
}

// Full paths of 248 characters and more reach the file only in their "\\?\" form.
std::wstring LongForm(const std::wstring& path)
{
    // For example, a 260-character "C:\..." path becomes "\\?\C:\...", while a shorter or already
    // prefixed path is returned as it is.
    return path.size() >= 248 && path.compare(0, 4, L"\\\\?\\") != 0 ? L"\\\\?\\" + path : path;
}

} // namespace

std::string HelperProgram(bool versioned)
{
    return BuildPath(PLUGWARDEN_HELPER_DIR) + (versioned ? "\\process_helper_versioned.exe" : "\\process_helper_plain.exe");
}

HANDLE StartCommandLine(const std::string& commandLine, DWORD* id)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::string line = commandLine;
    // CreateProcess needs a writable command line, so a copy is passed; on failure `id` is left
    // untouched.
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return nullptr;
    // Only the process handle is kept, and the caller owns it.
    CloseHandle(info.hThread);
    *id = info.dwProcessId;
    return info.hProcess;
}

HelperProcess::HelperProcess(bool versioned, const std::string& path, DWORD attributes)
    : HelperProcess(versioned, WideOf(path), attributes)
{
}

HelperProcess::HelperProcess(bool versioned, const std::wstring& path, DWORD attributes)
    : m_path(AnsiOf(path)), m_widePath(path)
{
    const std::wstring file = LongForm(path);
    // Lets an earlier copy that was left read-only or hidden be replaced.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!CopyFileW(WideOf(HelperProgram(versioned)).c_str(), file.c_str(), FALSE)) {
        ADD_FAILURE() << "cannot copy " << HelperProgram(versioned) << " to " << m_path << ": " << GetLastError();
        return;
    }
    SetFileAttributesW(file.c_str(), attributes);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // Quotes the plain path as the first argument so spaces do not split it; the long form is used
    // only as the application name.
    std::wstring line = L"\"" + path + L"\"";
    if (!CreateProcessW(file.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        ADD_FAILURE() << "cannot start " << m_path << ": " << GetLastError();
        return;
    }
    CloseHandle(info.hThread);
    m_process = info.hProcess;
    m_id = info.dwProcessId;
    if (!WaitForModules(m_id))
        ADD_FAILURE() << "the modules of " << m_path << " cannot be listed";
}

HelperProcess::~HelperProcess()
{
    EndAndRelease();
}

void HelperProcess::EndAndRelease()
{
    if (m_process == nullptr)
        return;
    // Exit code 1, then up to five seconds for the process to end; clearing the handle makes later
    // calls return at once.
    TerminateProcess(m_process, 1);
    WaitForSingleObject(m_process, 5000);
    CloseHandle(m_process);
    m_process = nullptr;
}
