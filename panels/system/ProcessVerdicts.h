// How the process shield judges running processes: by the attributes, the
// version information and the name of their program file only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// One process of a snapshot: its id and the file name the snapshot reports.
struct ProcessEntry {
    DWORD id;
    std::string name;
};

// Where the running processes come from. The real one walks a tool-help
// snapshot; tests give one that shows only the processes they started.
class ProcessSource {
public:
    virtual ~ProcessSource() = default;
    // The processes in snapshot order; empty when no snapshot can be taken.
    virtual std::vector<ProcessEntry> Processes() const = 0;
};

const ProcessSource& ToolhelpProcessSource();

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

// The full path of the first module of the process that is an ".exe"; false
// for process id 0 or when the modules cannot be listed.
bool FindProcessImage(DWORD processId, std::string* path);

// The first of <windows>, <windows>\system and <windows>\system32 that holds
// a file (not a folder) named `name`; its full path. The second form searches
// below the given folder instead of the Windows folder.
bool SearchSystemFolders(const std::string& name, std::string* path);
bool SearchSystemFolders(const std::string& name, const std::string& windowsFolder, std::string* path);

// True when the file carries version information.
bool HasVersionInfo(const std::string& path);

// A listed process: a row of the process shield.
struct ProcessRow {
    DWORD id;
    std::string name;   // as the snapshot reports it
    UINT verdict;       // string number: "Risky" or "Suspicious"
    std::string path;   // the file that was judged
};

// Judges every process of `source` in snapshot order and returns the listed ones.
std::vector<ProcessRow> InspectProcesses(const ProcessSource& source);
