#include "support/HelperProcess.h"

#include "support/Programs.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

namespace {

// A process that has just started has no module list yet.
bool WaitForModules(DWORD id)
{
    const DWORD start = GetTickCount();
    do {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, id);
        if (snapshot != INVALID_HANDLE_VALUE) {
            MODULEENTRY32 module = {};
            module.dwSize = sizeof module;
            const bool listed = Module32First(snapshot, &module) != FALSE;
            CloseHandle(snapshot);
            if (listed)
                return true;
        }
        Sleep(10);
    } while (GetTickCount() - start < 10000);
    return false;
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
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return nullptr;
    CloseHandle(info.hThread);
    *id = info.dwProcessId;
    return info.hProcess;
}

HelperProcess::HelperProcess(bool versioned, const std::string& path, DWORD attributes) : m_path(path)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!CopyFileA(HelperProgram(versioned).c_str(), path.c_str(), FALSE)) {
        ADD_FAILURE() << "cannot copy " << HelperProgram(versioned) << " to " << path << ": " << GetLastError();
        return;
    }
    SetFileAttributesA(path.c_str(), attributes);
    m_process = StartCommandLine("\"" + path + "\"", &m_id);
    if (m_process == nullptr)
        ADD_FAILURE() << "cannot start " << path << ": " << GetLastError();
    else if (!WaitForModules(m_id))
        ADD_FAILURE() << "the modules of " << path << " cannot be listed";
}

HelperProcess::~HelperProcess()
{
    EndAndRelease();
}

void HelperProcess::EndAndRelease()
{
    if (m_process == nullptr)
        return;
    TerminateProcess(m_process, 1);
    WaitForSingleObject(m_process, 5000);
    CloseHandle(m_process);
    m_process = nullptr;
}
