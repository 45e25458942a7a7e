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
