#include "panels/system/ProcessVerdicts.h"

#include "drives/DrivesRes.h"
#include "drives/ThreatRules.h"

#include <tlhelp32.h>

#include <map>
#include <memory>

namespace {

constexpr DWORD WindowsFolderLength = 256;
constexpr DWORD SearchResultLength = 256;
constexpr DWORD VersionInfoLength = 512;

class ToolhelpSource : public ProcessSource {
public:
    std::vector<ProcessEntry> Processes() const override
    {
        std::vector<ProcessEntry> processes;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE)
            return processes;
        PROCESSENTRY32 entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
            processes.push_back({entry.th32ProcessID, std::string(entry.szExeFile, strnlen(entry.szExeFile, MAX_PATH))});
        CloseHandle(snapshot);
        return processes;
    }
};

bool SearchOneFolder(const std::string& folder, const std::string& name, std::string* path)
{
    char found[SearchResultLength];
    char* filePart = nullptr;
    const DWORD length = SearchPathA(folder.c_str(), name.c_str(), nullptr, SearchResultLength, found, &filePart);
    // A result that does not fit comes back as the length it needs.
    if (length == 0 || length >= SearchResultLength)
        return false;
    const DWORD attributes = GetFileAttributesA(found);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    path->assign(found, length);
    return true;
}

} // namespace

namespace {

// The verdict on one program file, and the file judged: `path` when the
// module scan found it, else the name's first hit in the Windows folders.
struct Judgement {
    std::string path;
    ProcessVerdict verdict;
};

Judgement Judge(const std::string& name, bool searched, std::string path)
{
    if (searched && !SearchSystemFolders(name, &path))
        return {path, VerdictNone};
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool hidden = attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    const bool versioned = !hidden && HasVersionInfo(path);
    // A path found by name is the name's first hit in the Windows folders.
    std::string inSystem;
    const bool named = !hidden && !versioned && (searched || SearchSystemFolders(name, &inSystem));
    return {path, JudgeProgramFile(attributes, versioned, named)};
}

} // namespace

const ProcessSource& ToolhelpProcessSource()
{
    static const ToolhelpSource source;
    return source;
}

ProcessVerdict JudgeProgramFile(DWORD attributes, bool hasVersionInfo, bool nameInSystemFolders)
{
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_HIDDEN) != 0)
        return VerdictRisky;
    if (hasVersionInfo)
        return VerdictNone;
    return nameInSystemFolders ? VerdictSuspicious : VerdictNone;
}

bool FindProcessImage(DWORD processId, std::string* path)
{
    if (processId == 0)
        return false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    MODULEENTRY32 module = {};
    module.dwSize = sizeof module;
    for (BOOL more = Module32First(snapshot, &module); more && !found; more = Module32Next(snapshot, &module)) {
        if (IsExecutableModule(ClassifyExtension(module.szExePath))) {
            path->assign(module.szExePath, strnlen(module.szExePath, sizeof module.szExePath));
            found = true;
        }
    }
    CloseHandle(snapshot);
    return found;
}

bool SearchSystemFolders(const std::string& name, const std::string& windowsFolder, std::string* path)
{
    for (const char* sub : {"", "\\system", "\\system32"})
        if (SearchOneFolder(windowsFolder + sub, name, path))
            return true;
    return false;
}

bool SearchSystemFolders(const std::string& name, std::string* path)
{
    char windows[WindowsFolderLength];
    const UINT length = GetWindowsDirectoryA(windows, WindowsFolderLength);
    if (length == 0 || length >= WindowsFolderLength)
        return false;
    return SearchSystemFolders(name, std::string(windows, length), path);
}

bool HasVersionInfo(const std::string& path)
{
    std::unique_ptr<char[]> buffer(new char[VersionInfoLength]);
    return GetFileVersionInfoA(path.c_str(), 0, VersionInfoLength, buffer.get()) != FALSE;
}

std::vector<ProcessRow> InspectProcesses(const ProcessSource& source)
{
    // Many processes run the same program (a browser, the service host): in
    // one pass a program file under one name is judged once.
    std::map<std::string, Judgement> judged;
    std::vector<ProcessRow> rows;
    for (const ProcessEntry& process : source.Processes()) {
        std::string path;
        const bool searched = !FindProcessImage(process.id, &path);
        std::string key = process.name + '|' + (searched ? std::string() : path);
        CharUpperBuffA(&key[0], static_cast<DWORD>(key.size()));
        auto known = judged.find(key);
        if (known == judged.end())
            known = judged.emplace(key, Judge(process.name, searched, path)).first;
        if (known->second.verdict == VerdictNone)
            continue;
        const UINT verdictText = known->second.verdict == VerdictRisky ? IDS_VERDICT_RISKY : IDS_VERDICT_SUSPICIOUS;
        rows.push_back({process.id, process.name, verdictText, known->second.path});
    }
    return rows;
}
