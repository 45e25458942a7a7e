/*
 * Sets up report list views with string-table column headers, renegotiates their notification
 * format, checks and fills owner-data text requests in ANSI or wide form, and caches state texts
 * per id.
 */
#include "panels/ReportList.h"

#include "framework/Strings.h"

void SetUpReportList(HWND list, std::initializer_list<ListColumn> columns)
{
    ListView_SetExtendedListViewStyle(list, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // Each column goes in at the next index, so the columns appear left to right in the order
    // given.
    int index = 0;
    for (const ListColumn& entry : columns) {
        std::string header = LoadResString(entry.header);
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
        column.fmt = LVCFMT_LEFT;
        column.cx = entry.width;
        // header stays alive until this iteration ends, which is after the synchronous insert
        // message has returned.
        column.pszText = &header[0];
        SendMessageA(list, LVM_INSERTCOLUMNA, index++, reinterpret_cast<LPARAM>(&column));
    }
}

void RequeryNotifyFormat(HWND list)
{
    // NF_REQUERY makes the list send WM_NOTIFYFORMAT to the window passed in wParam, here its
    // parent.
    SendMessageW(list, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(GetParent(list)), NF_REQUERY);
}

namespace {

template <class Item>
bool AsksRowTextOf(const Item& item, size_t rowCount)
{
    return (item.mask & LVIF_TEXT) != 0 && item.cchTextMax > 0 && item.iItem >= 0 &&
           static_cast<size_t>(item.iItem) < rowCount;
}

} // namespace

bool AsksRowText(const LVITEMA& item, size_t rowCount)
{
    return AsksRowTextOf(item, rowCount);
}

bool AsksRowText(const LVITEMW& item, size_t rowCount)
{
    return AsksRowTextOf(item, rowCount);
}

void SetRowText(LVITEMA& item, const std::string& text)
{
    // lstrcpynA writes at most cchTextMax - 1 characters plus a terminator; AsksRowText has
    // already required cchTextMax > 0.
    lstrcpynA(item.pszText, text.c_str(), item.cchTextMax);
}

void SetRowText(LVITEMW& item, const std::wstring& text)
{
    lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
}

const std::string& CStateTexts::Text(UINT id)
{
    std::string& text = m_texts[id];
    // An id whose text loads empty is loaded again on every call.
    if (text.empty())
        text = LoadResString(id);
    return text;
}

const std::wstring& CStateTexts::WideText(UINT id)
{
    std::wstring& text = m_wideTexts[id];
    if (text.empty())
        text = WideFromAnsi(Text(id));
    return text;
}
