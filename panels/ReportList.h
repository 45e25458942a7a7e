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

// Makes `list` ask its parent again which notifications it wants
// (WM_NOTIFYFORMAT). A list asks once when it is made, before the dialog it
// belongs to has bound its object, so the dialog's own answer (NFR_UNICODE for
// a list that shows names from outside) is heard only when asked again.
void RequeryNotifyFormat(HWND list);

// Whether an LVN_GETDISPINFOA / LVN_GETDISPINFOW item asks for the text of one
// of `rowCount` rows. A panel's list sends the ANSI notification unless the
// panel answers WM_NOTIFYFORMAT with NFR_UNICODE.
bool AsksRowText(const LVITEMA& item, size_t rowCount);
bool AsksRowText(const LVITEMW& item, size_t rowCount);

// Puts `text` into the item's buffer, as much as it holds: the list shows
// only what fits its buffer anyway.
void SetRowText(LVITEMA& item, const std::string& text);
void SetRowText(LVITEMW& item, const std::wstring& text);

// Texts of a state column, loaded from the string table once: a list asks for
// them on every repaint.
class CStateTexts {
public:
    const std::string& Text(UINT id);
    // The same text for a list that asks in wide text.
    const std::wstring& WideText(UINT id);

private:
    std::map<UINT, std::string> m_texts;
    std::map<UINT, std::wstring> m_wideTexts;
};
