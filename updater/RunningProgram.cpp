/*
 * Finds and ends the main program through a process handle that it holds. Find walks the list from
 * a ProcessAccess and opens each entry whose file name matches. It keeps the first handle whose
 * image path equals the expected full path and which is still running. End checks that same handle
 * again before terminating it and waiting. CSystemProcesses is the real ProcessAccess, kept as one
 * static instance. Moves hand the handle over and leave the source empty, so the handle is closed
 * once.
 */
#include "updater/RunningProgram.h"

#include <tlhelp32.h>

namespace {

class CSystemProcesses : public ProcessAccess {
public:
    std::vector<ProcessEntry> List() const override
    {
        std::vector<ProcessEntry> list;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE)
            return list;
        PROCESSENTRY32 entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
            list.push_back(ProcessEntry{entry.th32ProcessID, entry.szExeFile});
        CloseHandle(snapshot);
        return list;
    }
    HANDLE Open(DWORD id) const override
    {
        // These rights cover what Find and End do with the handle: reading the image name,
        // terminating and waiting.
        return OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    }
};

std::string ImagePath(HANDLE process)
{
    // The buffer is four times MAX_PATH to leave room for long paths. On success, length becomes
    // the character count without the terminator.
    char path[MAX_PATH * 4] = {};
    DWORD length = sizeof path;
    return QueryFullProcessImageNameA(process, 0, path, &length) ? std::string(path, length) : std::string();
}

bool SamePath(const std::string& a, const std::string& b)
{
    // An empty path never matches, so a process whose path cannot be read is never taken for the
    // program. Case is ignored.
    return !a.empty() && lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

} // namespace

const ProcessAccess& SystemProcesses()
{
    static const CSystemProcesses processes;
    return processes;
}

CRunningProgram::CRunningProgram(CRunningProgram&& other) noexcept
    : m_process(other.m_process), m_path(std::move(other.m_path))
{
    // The source is left null so that its destructor does not close the handle a second time.
    other.m_process = nullptr;
}

CRunningProgram& CRunningProgram::operator=(CRunningProgram&& other) noexcept
{
    if (this != &other) {
        Release();
        m_process = other.m_process;
        m_path = std::move(other.m_path);
        other.m_process = nullptr;
    }
    return *this;
}

void CRunningProgram::Release()
{
    if (m_process != nullptr)
        CloseHandle(m_process);
    m_process = nullptr;
    m_path.clear();
}

bool CRunningProgram::Find(const std::string& programName, const std::string& programFolder,
                           const ProcessAccess& access)
{
    Release();
    // For example, "Plugwarden" in "C:\Apps\" gives "Plugwarden.exe" and "C:\Apps\Plugwarden.exe".
    const std::string fileName = programName + ".exe";
    const std::string path = programFolder + fileName;
    for (const ProcessEntry& entry : access.List()) {
        if (lstrcmpiA(entry.exeName.c_str(), fileName.c_str()) != 0)
            continue;
        HANDLE process = access.Open(entry.id);
        if (process == nullptr)
            continue;
        // A program of the same name in another folder is not the one
        // updated, nor one whose path cannot be read.
        if (SamePath(ImagePath(process), path) && WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            m_process = process;
            m_path = path;
            return true;
        }
        CloseHandle(process);
    }
    return false;
}

CRunningProgram::EndResult CRunningProgram::End(DWORD waitMs)
{
    // If nothing is held or the process has already exited, the result is Gone, so End does no
    // harm after a failed Find.
    if (m_process == nullptr || WaitForSingleObject(m_process, 0) != WAIT_TIMEOUT)
        return EndResult::Gone;
    if (!SamePath(ImagePath(m_process), m_path))
        return EndResult::NotOurs;
    if (!TerminateProcess(m_process, 0))
        return EndResult::Failed;
    // Failed also covers a process still present after waitMs.
    return WaitForSingleObject(m_process, waitMs) == WAIT_OBJECT_0 ? EndResult::Ended : EndResult::Failed;
}
