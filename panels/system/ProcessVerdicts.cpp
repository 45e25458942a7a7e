#include "panels/system/ProcessVerdicts.h"

#include "drives/DrivesRes.h"
#include "framework/WideText.h"

#include <map>
#include <memory>

namespace {

constexpr DWORD WindowsFolderLength = 256;
constexpr DWORD SearchResultLength = 256;
constexpr DWORD VersionInfoLength = 512;

// Looks `name` up in `folder` alone, through the path by which this process
// reaches that folder; the hit is named below `folder` as given.
bool SearchOneFolder(const std::wstring& folder, const std::wstring& name, std::wstring* path)
{
    const std::wstring reached = ReachablePath(folder);
    wchar_t found[SearchResultLength];
    wchar_t* filePart = nullptr;
    const DWORD length = SearchPathW(reached.c_str(), name.c_str(), nullptr, SearchResultLength, found, &filePart);
    // A result that does not fit comes back as the length it needs.
    if (length == 0 || length >= SearchResultLength)
        return false;
    const DWORD attributes = GetFileAttributesW(found);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    std::wstring named(found, length);
    if (reached != folder) {
        if (named.size() < reached.size() || named.size() - reached.size() + folder.size() >= SearchResultLength)
            return false;
        named = folder + named.substr(reached.size());
    }
    *path = named;
    return true;
}

// Paths compared as the file system does: without regard to letter case.
std::wstring FileKey(const std::wstring& path)
{
    std::wstring key = path;
    if (!key.empty())
        CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
    return key;
}

bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

} // namespace

ProcessVerdict JudgeProgramFile(DWORD attributes, bool hasVersionInfo, bool nameInSystemFolders)
{
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_HIDDEN) != 0)
        return VerdictRisky;
    if (hasVersionInfo)
        return VerdictNone;
    return nameInSystemFolders ? VerdictSuspicious : VerdictNone;
}

bool SearchSystemFolders(const std::wstring& name, const std::wstring& windowsFolder, std::wstring* path)
{
    for (const wchar_t* sub : {L"", L"\\system", L"\\system32"})
        if (SearchOneFolder(windowsFolder + sub, name, path))
            return true;
    return false;
}

bool SearchSystemFolders(const std::wstring& name, std::wstring* path)
{
    wchar_t windows[WindowsFolderLength];
    const UINT length = GetWindowsDirectoryW(windows, WindowsFolderLength);
    if (length == 0 || length >= WindowsFolderLength)
        return false;
    return SearchSystemFolders(name, std::wstring(windows, length), path);
}

bool HasVersionInfo(const std::wstring& path)
{
    std::unique_ptr<char[]> buffer(new char[VersionInfoLength]);
    return GetFileVersionInfoW(LongPathForm(ReachablePath(path)).c_str(), 0, VersionInfoLength, buffer.get()) != FALSE;
}

ProcessJudge::Process ProcessJudge::Judge(const ProcessEntry& entry, HANDLE process, ULONGLONG created) const
{
    Process judged{created, {}, -1};
    if (!QueryProcessImage(process, &judged.path)) {
        // Without a program file from the process, the file judged is the
        // name's first hit in the Windows folders: named there by definition.
        if (!SearchSystemFolders(entry.name, &judged.path))
            judged.path.clear();
        judged.namedInSystem = 1;
    }
    return judged;
}

ProcessVerdict ProcessJudge::Verdict(const std::wstring& name, Process& process, std::map<std::wstring, DWORD>& attributes)
{
    const std::wstring key = FileKey(process.path);
    // One read of a file's attributes, size and time per pass, however many
    // processes run it.
    auto read = attributes.find(key);
    if (read == attributes.end()) {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        const std::wstring reachable = LongPathForm(ReachablePath(process.path));
        DWORD found = INVALID_FILE_ATTRIBUTES;
        if (GetFileAttributesExW(reachable.c_str(), GetFileExInfoStandard, &data)) {
            found = data.dwFileAttributes;
            const ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            auto file = m_files.find(key);
            if (file == m_files.end() || file->second.size != size || !SameTime(file->second.written, data.ftLastWriteTime))
                m_files[key] = File{size, data.ftLastWriteTime, -1};
        }
        read = attributes.emplace(key, found).first;
    }
    const DWORD fileAttributes = read->second;
    if (fileAttributes == INVALID_FILE_ATTRIBUTES || (fileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0)
        return VerdictRisky;
    File& file = m_files[key];
    if (file.versioned < 0) {
        file.versioned = HasVersionInfo(process.path) ? 1 : 0;
        ++m_versionReads;
    }
    if (file.versioned == 0 && process.namedInSystem < 0) {
        std::wstring inSystem;
        process.namedInSystem = SearchSystemFolders(name, &inSystem) ? 1 : 0;
    }
    return JudgeProgramFile(fileAttributes, file.versioned != 0, process.namedInSystem > 0);
}

std::vector<ProcessRow> ProcessJudge::Pass(const ProcessSource& source)
{
    std::map<std::pair<DWORD, std::wstring>, Process> current;
    std::map<std::wstring, DWORD> attributes;
    std::vector<ProcessRow> rows;
    for (const ProcessEntry& entry : source.Processes()) {
        // The creation time tells a process from a later one given the same
        // id. The system's list tells it; a process is opened only when the
        // source does not, or when it is new.
        const auto id = std::make_pair(entry.id, entry.name);
        const auto known = m_processes.find(id);
        ProcessHandle handle;
        ULONGLONG created = entry.created;
        if (created == 0) {
            handle = OpenHeldProcess(entry.id, 0);
            created = ProcessCreationTime(handle.Get());
        }
        const bool same = known != m_processes.end() && known->second.created == created;
        if (!same && !handle)
            handle = OpenHeldProcess(entry.id, 0);
        // Opened after the list was made: the id must still name the process listed.
        const bool listed = !handle || entry.created == 0 || ProcessCreationTime(handle.Get()) == entry.created;
        Process& process = current[id] = same ? known->second : Judge(entry, listed ? handle.Get() : nullptr, created);
        if (process.path.empty())
            continue;
        const ProcessVerdict verdict = Verdict(entry.name, process, attributes);
        if (verdict == VerdictNone)
            continue;
        const UINT verdictText = verdict == VerdictRisky ? IDS_VERDICT_RISKY : IDS_VERDICT_SUSPICIOUS;
        rows.push_back({entry.id, entry.name, verdictText, process.path});
    }
    // What no process runs any more is forgotten.
    m_processes.swap(current);
    for (auto file = m_files.begin(); file != m_files.end();)
        file = attributes.count(file->first) != 0 ? std::next(file) : m_files.erase(file);
    return rows;
}

std::vector<ProcessRow> InspectProcesses(const ProcessSource& source)
{
    ProcessJudge judge;
    return judge.Pass(source);
}
