// The bold line of text above a panel's list that says what the panel found.
#pragma once

#include <windows.h>

// Owns the font of one panel's status line; released with the panel.
class CStatusFont {
public:
    CStatusFont() = default;
    ~CStatusFont();
    CStatusFont(const CStatusFont&) = delete;
    CStatusFont& operator=(const CStatusFont&) = delete;

    // Makes the font on first use and sets it on control `control` of `dialog`.
    void Apply(HWND dialog, int control);

private:
    HFONT m_font = nullptr;
};
