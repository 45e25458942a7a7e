// Names a stick's files are given to get past a program that reads them as
// ANSI text, and the wide file calls the tests make and check them with.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct HostileName {
    const char* label; // what the name is, for a failing check
    std::wstring name;
};

// One name of each kind: CJK, Cyrillic, a right-to-left override (U+202E), a
// no-break space (U+00A0), a Hangul filler (U+3164), a blank Braille pattern
// (U+2800) and an emoji (a surrogate pair), each ending in `extension`.
std::vector<HostileName> HostileNames(const std::wstring& extension);

// `base` (with a trailing backslash) followed by `depth` one-letter folders,
// with a trailing backslash; the folders are made. Empty when one cannot be.
std::wstring MakeDeepFolder(const std::wstring& base, int depth);
// A folder of a name 200 characters long in `base`, so that a file in it has
// a path of more than 300 characters; made, with a trailing backslash.
std::wstring MakeLongFolder(const std::wstring& base);

// Wide calls on paths of any length (through "\\?\" from 248 characters on).
bool MakeFolder(const std::wstring& path);
bool MakeFile(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL, const std::string& content = "x");
bool Exists(const std::wstring& path);
// Opens `path` without any sharing, so that it can be neither deleted nor
// read by anyone else until closed.
HANDLE HoldOpen(const std::wstring& path);
// Removes `folder` with everything in it; links are neither entered nor removed.
void RemoveWideTree(const std::wstring& folder);

// The texts of `column` of every row, read as wide text (LVM_GETITEMTEXTW).
std::vector<std::wstring> ListTexts(HWND list, int column);

// `text` in UTF-8, for a failing check's message.
std::string Printable(const std::wstring& text);
