// How a shortcut in a drive's root is judged: the pattern of a worm that hides
// the drive's files and puts shortcuts of the same names in their place. Pure
// rules, free of windows.h; ShortcutFile.h reads a shortcut.
#pragma once

#include <string>
#include <vector>

// True when a shortcut on drive `driveLetter` starts a command interpreter or
// script host (whatever its path, quotes, case or environment variables), or a
// file on the same drive (a relative path, one on that letter, or one named in
// the arguments).
bool IsSuspiciousShortcutTarget(const std::string& target, const std::string& arguments, char driveLetter);

// True when `shortcutName` ("Photos.lnk") is the name of one of the hidden
// entries of the same folder ("Photos") followed by ".lnk", in any case.
bool ShortcutNamesHiddenEntry(const std::string& shortcutName, const std::vector<std::string>& hiddenNames);

// True when a name has no visible character: only blanks, no-break spaces and
// other characters that print nothing.
bool IsBlankName(const std::wstring& name);

// What reading a shortcut file gave.
enum class ShortcutRead {
    Read,                 // target holds a file-system path (from the IDList when the link has no other)
    Unreadable,           // the platform cannot load it
    TooLong,              // its target or arguments do not fit what is read
    NotAFileSystemTarget, // it points to no file or folder: a Control Panel item, a shell folder
};

struct ShortcutFacts {
    ShortcutRead read = ShortcutRead::Unreadable;
    std::wstring target;
    std::wstring arguments;
};

// A stick's root as the shortcut rule sees it: its drive letter, the names of
// all its entries and of its hidden ones.
struct StickRoot {
    wchar_t driveLetter = 0;
    std::vector<std::wstring> names;
    std::vector<std::wstring> hiddenNames;
};

// The judgement of a shortcut named `name` in a stick's root. It fails closed:
// a shortcut that cannot be read, whose texts do not fit, or that points to
// no file is a threat, since nothing shows what it starts. A readable one is a
// threat when it stands in for a hidden entry of the root, starts an
// interpreter, or starts something on the stick: under the stick's letter, a
// relative path, or under another letter (the one the stick had on the PC
// that infected it) a program or script whose first folder below the root, or
// whose name, is an entry of this root.
bool IsRootShortcutThreat(const std::wstring& name, const ShortcutFacts& facts, const StickRoot& root);

// The hidden entries of the root a shortcut stood in for: the one its name
// carries ("Photos" for "Photos.lnk") and those its target or arguments open
// (the first name below the root). What recovery shows again is exactly this.
std::vector<std::wstring> HiddenEntriesStoodFor(const std::wstring& name, const ShortcutFacts& facts,
                                                const StickRoot& root);
