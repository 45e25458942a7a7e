// The owner-data report lists of the panels: their columns, and the text a
// list asks for when it draws a cell.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>

struct ListColumn {
    UINT header; // string number of the header text
    int width;   // pixels
};

// Grid lines, whole-row selection, and the columns left to right.
void SetUpReportList(HWND list, std::initializer_list<ListColumn> columns);

// Whether an LVN_GETDISPINFOA item asks for the text of one of `rowCount` rows.
// The panels are ANSI dialogs, so their lists send only the ANSI notification.
bool AsksRowText(const LVITEMA& item, size_t rowCount);

// Puts `text` into the item's buffer, as much as it holds: the list shows
// only what fits its buffer anyway.
void SetRowText(LVITEMA& item, const std::string& text);

// Texts of a state column, loaded from the string table once: a list asks for
// them on every repaint.
class CStateTexts {
public:
    const std::string& Text(UINT id);

private:
    std::map<UINT, std::string> m_texts;
};
