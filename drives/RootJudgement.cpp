#include "drives/RootJudgement.h"

#include "drives/ExtensionRules.h"
#include "drives/ShortcutFile.h"
#include "drives/Shortcuts.h"

#include <windows.h>

#include <algorithm>
#include <memory>

namespace {

bool EndsWithLnk(const wchar_t* name, size_t length)
{
    if (length <= 4)
        return false;
    return CompareStringOrdinal(name + length - 4, 4, L".lnk", 4, TRUE) == CSTR_EQUAL;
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

// A root as listed: the names one after another in one text, each entry
// with where its name starts, its length and its attributes. A root of a
// thousand names costs a few allocations, not a thousand.
struct Listing {
    struct Entry {
        size_t start;
        size_t length;
        DWORD attributes;
    };
    std::wstring names;
    std::vector<Entry> entries;

    const wchar_t* NameText(const Entry& entry) const { return names.data() + entry.start; }
    std::wstring Name(const Entry& entry) const { return names.substr(entry.start, entry.length); }
};

bool ListRoot(const std::wstring& root, Listing* listing)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW((root + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        if (IsDotEntry(found.cFileName))
            continue;
        const size_t start = listing->names.size();
        listing->names += found.cFileName;
        listing->entries.push_back(Listing::Entry{start, listing->names.size() - start, found.dwFileAttributes});
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return true;
}

// The root as the shortcut rule sees it, made only for a root with shortcuts.
StickRoot StickRootOf(const std::wstring& root, const Listing& listing)
{
    StickRoot stick;
    // A drive's root has a letter of its own; a folder given to the scanner
    // has none, and only relative paths lead into it.
    stick.driveLetter = root.size() == 3 && root[1] == L':' && root[2] == L'\\' ? root[0] : 0;
    for (const Listing::Entry& entry : listing.entries) {
        stick.names.push_back(listing.Name(entry));
        if ((entry.attributes & FILE_ATTRIBUTE_HIDDEN) != 0)
            stick.hiddenNames.push_back(stick.names.back());
    }
    return stick;
}

} // namespace

bool JudgeStickRoot(const std::wstring& root, std::vector<RootThreat>* threats)
{
    Listing listing;
    if (root.empty() || !ListRoot(root, &listing))
        return false;
    const size_t first = threats->size();
    std::unique_ptr<CShortcutReader> shortcuts;
    StickRoot stick;
    for (const Listing::Entry& entry : listing.entries) {
        const wchar_t* name = listing.NameText(entry);
        const ExtensionCode code = ClassifyPathText(name, entry.length, entry.attributes);
        if (IsRootThreat(code, entry.attributes)) {
            threats->push_back(RootThreat{listing.Name(entry), false, {}});
            continue;
        }
        // Only a file whose name ends in ".lnk" is opened as a shortcut.
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !EndsWithLnk(name, entry.length))
            continue;
        if (!shortcuts) {
            NeedCom();
            shortcuts.reset(new CShortcutReader);
            stick = StickRootOf(root, listing);
        }
        const std::wstring shortcut = listing.Name(entry);
        const ShortcutFacts facts = shortcuts->Read(root + shortcut);
        if (IsRootShortcutThreat(shortcut, facts, stick))
            threats->push_back(RootThreat{shortcut, true, HiddenEntriesStoodFor(shortcut, facts, stick)});
    }
    // A hidden script a shortcut starts is no user's file to show again.
    for (size_t i = first; i < threats->size(); ++i) {
        std::vector<std::wstring>& stoodFor = (*threats)[i].stoodFor;
        for (size_t j = first; j < threats->size(); ++j)
            stoodFor.erase(std::remove(stoodFor.begin(), stoodFor.end(), (*threats)[j].name), stoodFor.end());
    }
    return true;
}
