/*
 * Creates one bold Arial font on first use, sets it on dialog controls, and deletes it when the
 * object is destroyed.
 */
#include "panels/StatusFont.h"

CStatusFont::~CStatusFont()
{
    if (m_font != nullptr)
        DeleteObject(m_font);
}

void CStatusFont::Apply(HWND dialog, int control)
{
    if (m_font == nullptr)
        m_font = CreateFontA(20, 10, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "Arial");
    // TRUE makes the control redraw at once with the new font.
    SendDlgItemMessageA(dialog, control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
}
