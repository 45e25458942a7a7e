#include "drives/RootJudgement.h"

#include "drives/ExtensionRules.h"
#include "drives/ShortcutFile.h"
#include "drives/Shortcuts.h"

#include <windows.h>

#include <algorithm>

namespace {

struct Entry {
    std::wstring name;
    DWORD attributes;
};

bool EndsWithLnk(const std::wstring& name)
{
    if (name.size() <= 4)
        return false;
    const std::wstring tail = name.substr(name.size() - 4);
    return CompareStringOrdinal(tail.c_str(), -1, L".lnk", -1, TRUE) == CSTR_EQUAL;
}

// COM for the shell's link object, started by the first shortcut to read:
// most roots hold none, and starting COM costs more than listing a root.
class ComOnDemand {
public:
    ComOnDemand() = default;
    ~ComOnDemand()
    {
        if (m_started)
            CoUninitialize();
    }
    ComOnDemand(const ComOnDemand&) = delete;
    ComOnDemand& operator=(const ComOnDemand&) = delete;
    void Need()
    {
        if (m_asked)
            return;
        m_asked = true;
        // A thread that already has COM keeps it as it is (S_FALSE counts too).
        m_started = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    }

private:
    bool m_asked = false;
    bool m_started = false;
};

bool ListRoot(const std::wstring& root, std::vector<Entry>* entries)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW((root + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            entries->push_back(Entry{name, found.dwFileAttributes});
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return true;
}

} // namespace

bool JudgeStickRoot(const std::wstring& root, std::vector<RootThreat>* threats)
{
    std::vector<Entry> entries;
    if (root.empty() || !ListRoot(root, &entries))
        return false;
    const size_t first = threats->size();
    ComOnDemand com;
    StickRoot stick;
    // A drive's root has a letter of its own; a folder given to the scanner
    // has none, and only relative paths lead into it.
    stick.driveLetter = root.size() == 3 && root[1] == L':' && root[2] == L'\\' ? root[0] : 0;
    for (const Entry& entry : entries) {
        stick.names.push_back(entry.name);
        if ((entry.attributes & FILE_ATTRIBUTE_HIDDEN) != 0)
            stick.hiddenNames.push_back(entry.name);
    }
    for (const Entry& entry : entries) {
        const ExtensionCode code = ClassifyPathText(entry.name, entry.attributes);
        if (IsRootThreat(code, entry.attributes)) {
            threats->push_back(RootThreat{entry.name, false, {}});
            continue;
        }
        // Only a file whose name ends in ".lnk" is opened as a shortcut.
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !EndsWithLnk(entry.name))
            continue;
        com.Need();
        const ShortcutFacts facts = ReadShortcutFacts(root + entry.name);
        if (IsRootShortcutThreat(entry.name, facts, stick))
            threats->push_back(RootThreat{entry.name, true, HiddenEntriesStoodFor(entry.name, facts, stick)});
    }
    // A hidden script a shortcut starts is no user's file to show again.
    for (size_t i = first; i < threats->size(); ++i) {
        std::vector<std::wstring>& stoodFor = (*threats)[i].stoodFor;
        for (size_t j = first; j < threats->size(); ++j)
            stoodFor.erase(std::remove(stoodFor.begin(), stoodFor.end(), (*threats)[j].name), stoodFor.end());
    }
    return true;
}
