// Wide text for names that come from outside (a stick's entries, a quarantine
// file's origin): exact conversions to and from UTF-8, and the long form of a
// path. Pure functions, free of windows.h.
#pragma once

#include <cstddef>
#include <string>

// The longest path the platform's wide calls take in their ordinary form;
// from this length on (folders: 248, the room for an 8.3 name) a path goes
// through the "\\?\" form.
constexpr size_t OrdinaryPathLimit = 248;

// `text` in UTF-8. A lone surrogate (which a file name may hold: the platform
// does not check pairs) is written as its own three-byte form, so every wide
// text comes back unchanged from WideFromUtf8. False, with `utf8` untouched,
// only for a unit beyond U+10FFFF (where wchar_t is wider than 16 bits).
bool Utf8FromWide(const std::wstring& text, std::string* utf8);
// The wide text of `utf8`; false, with `text` untouched, for bytes that
// Utf8FromWide never writes: a bad or overlong sequence, a value beyond
// U+10FFFF, or a high and a low surrogate written apart (the pair has one form).
bool WideFromUtf8(const std::string& utf8, std::wstring* text);

// `path` as the platform's wide calls take it: a full path of
// OrdinaryPathLimit characters or more gets the prefix "\\?\" ("\\?\UNC\" for
// "\\server\share\..."); anything else (short, relative, already prefixed) is
// returned as it is.
std::wstring LongPathForm(const std::wstring& path);
// The ordinary form of a path, as it is shown: LongPathForm undone.
std::wstring OrdinaryPathForm(const std::wstring& path);
