// How the process shield judges running processes: by the attributes, the
// version information and the name of their program file only. Names and
// paths are wide text: a program file may bear any name.
#pragma once

#include "processes/Processes.h"

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

enum ProcessVerdict { VerdictNone = 0, VerdictRisky, VerdictSuspicious };

// The rule for one program file: hidden (or unreadable attributes) is
// "Risky"; otherwise a file without version information whose name the
// Windows folders hold is "Suspicious"; anything else is not listed.
ProcessVerdict JudgeProgramFile(DWORD attributes, bool hasVersionInfo, bool nameInSystemFolders);

// The main window comes forward when a pass lists a count that differs from
// the previous pass's and is not 0.
inline bool ShouldBringForward(size_t previousCount, size_t count)
{
    return count != previousCount && count != 0;
}

// The first of <windows>, <windows>\system and <windows>\system32 that holds
// a file (not a folder) named `name`; its full path as the system names it
// (system32 also where a 32-bit process reaches it through "Sysnative"). The
// second form searches below the given folder instead of the Windows folder.
bool SearchSystemFolders(const std::wstring& name, std::wstring* path);
bool SearchSystemFolders(const std::wstring& name, const std::wstring& windowsFolder, std::wstring* path);

// True when the file carries version information (read past the 32-bit
// redirection of the system folder).
bool HasVersionInfo(const std::wstring& path);

// A listed process: a row of the process shield.
struct ProcessRow {
    DWORD id;
    std::wstring name;  // as the snapshot reports it
    UINT verdict;       // string number: "Risky" or "Suspicious"
    std::wstring path;  // the file that was judged, in its ordinary form
    bool operator==(const ProcessRow& other) const
    {
        return id == other.id && verdict == other.verdict && name == other.name && path == other.path;
    }
};

// The process shield's passes, remembering what earlier passes learnt: a
// process (known by id and creation time) is judged once; a program file
// (known by path, size and last-write time) has its version information read
// once, and only its attributes are read again on each pass, so that a file
// hidden later is still caught. A pass with no new process opens no process
// and no program file.
class ProcessJudge {
public:
    // Judges every process of `source` in snapshot order and returns the listed ones.
    std::vector<ProcessRow> Pass(const ProcessSource& source);
    // How many times a program file's version information was read; for tests.
    size_t VersionReads() const { return m_versionReads; }

private:
    struct Process {
        ULONGLONG created;
        std::wstring path;    // the file judged; "" when none was found
        int namedInSystem;    // the name in the Windows folders: -1 not yet asked
    };
    struct File {
        ULONGLONG size;
        FILETIME written;
        int versioned;        // -1 not yet read for this size and time
    };
    Process Judge(const ProcessEntry& entry, HANDLE process, ULONGLONG created) const;
    ProcessVerdict Verdict(const std::wstring& name, Process& process, std::map<std::wstring, DWORD>& attributes);

    std::map<std::pair<DWORD, std::wstring>, Process> m_processes;
    std::map<std::wstring, File> m_files;
    size_t m_versionReads = 0;
};

// A pass that remembers nothing: every process judged afresh.
std::vector<ProcessRow> InspectProcesses(const ProcessSource& source);
