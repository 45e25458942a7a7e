// File names a program on a stick may bear on purpose: each reads wrong, or
// names no file at all, when it passes through an ANSI code page.
#pragma once

struct HostileName {
    const char* what; // printed when a case fails
    const wchar_t* name;
};

inline constexpr HostileName HostileProgramNames[] = {
    {"CJK", L"x\u4e00.exe"},
    {"right-to-left override", L"photo\u202Egpj.exe"}, // shown as "photoexe.jpg"
    {"Cyrillic", L"\u041F\u0430\u043F\u043A\u0430.exe"},
    {"no-break space", L"no\u00A0break.exe"},
    {"Hangul filler", L"\u3164.exe"}, // blank
    {"Braille blank", L"\u2800.exe"},
    {"emoji", L"smile\U0001F600.exe"}, // a surrogate pair
};
