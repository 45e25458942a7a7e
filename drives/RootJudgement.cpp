#include "drives/RootJudgement.h"

#include "drives/ExtensionRules.h"
#include "drives/ShortcutFile.h"
#include "drives/Shortcuts.h"

#include <windows.h>

#include <algorithm>
#include <memory>

namespace {

bool EndsWithLnk(const std::wstring& name)
{
    if (name.size() <= 4)
        return false;
    return CompareStringOrdinal(name.c_str() + name.size() - 4, 4, L".lnk", 4, TRUE) == CSTR_EQUAL;
}

// COM for the shell's link object, started by the first shortcut a thread
// reads and kept for the thread's life: most roots hold none, and ending COM
// after each root made every later root with shortcuts start it again.
// Asked each time, since the thread's owner may have ended it meanwhile.
void NeedCom()
{
    // A thread that already has COM keeps it as it is, and ends it itself.
    if (CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) == S_FALSE)
        CoUninitialize();
}

bool IsDotEntry(const wchar_t* name)
{
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// The names go straight into the root the shortcut rule sees, the attributes
// beside them: each name is copied once, however long the root.
bool ListRoot(const std::wstring& root, StickRoot* stick, std::vector<DWORD>* attributes)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW((root + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        if (IsDotEntry(found.cFileName))
            continue;
        stick->names.emplace_back(found.cFileName);
        attributes->push_back(found.dwFileAttributes);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0)
            stick->hiddenNames.push_back(stick->names.back());
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return true;
}

} // namespace

bool JudgeStickRoot(const std::wstring& root, std::vector<RootThreat>* threats)
{
    StickRoot stick;
    std::vector<DWORD> attributes;
    if (root.empty() || !ListRoot(root, &stick, &attributes))
        return false;
    const size_t first = threats->size();
    std::unique_ptr<CShortcutReader> shortcuts;
    // A drive's root has a letter of its own; a folder given to the scanner
    // has none, and only relative paths lead into it.
    stick.driveLetter = root.size() == 3 && root[1] == L':' && root[2] == L'\\' ? root[0] : 0;
    for (size_t i = 0; i < stick.names.size(); ++i) {
        const std::wstring& name = stick.names[i];
        const ExtensionCode code = ClassifyPathText(name, attributes[i]);
        if (IsRootThreat(code, attributes[i])) {
            threats->push_back(RootThreat{name, false, {}});
            continue;
        }
        // Only a file whose name ends in ".lnk" is opened as a shortcut.
        if ((attributes[i] & FILE_ATTRIBUTE_DIRECTORY) != 0 || !EndsWithLnk(name))
            continue;
        if (!shortcuts) {
            NeedCom();
            shortcuts.reset(new CShortcutReader);
        }
        const ShortcutFacts facts = shortcuts->Read(root + name);
        if (IsRootShortcutThreat(name, facts, stick))
            threats->push_back(RootThreat{name, true, HiddenEntriesStoodFor(name, facts, stick)});
    }
    // A hidden script a shortcut starts is no user's file to show again.
    for (size_t i = first; i < threats->size(); ++i) {
        std::vector<std::wstring>& stoodFor = (*threats)[i].stoodFor;
        for (size_t j = first; j < threats->size(); ++j)
            stoodFor.erase(std::remove(stoodFor.begin(), stoodFor.end(), (*threats)[j].name), stoodFor.end());
    }
    return true;
}
