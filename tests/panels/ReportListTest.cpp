// The cell text the panels' owner-data lists are given: which requests are
// answered, and that the text never runs past the list's buffer.
#include "panels/ReportList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace {

template <class Item>
void ExpectRowTextRequests()
{
    const size_t rows = 3;
    const struct {
        const char* name;
        UINT mask;
        int textMax;
        int row;
        bool asks;
    } cases[] = {
        {"first row", LVIF_TEXT, 10, 0, true},
        {"last row", LVIF_TEXT | LVIF_IMAGE, 10, 2, true},
        {"past the rows", LVIF_TEXT, 10, 3, false},
        {"no row", LVIF_TEXT, 10, -1, false},
        {"not the text", LVIF_IMAGE, 10, 0, false},
        {"no room", LVIF_TEXT, 0, 0, false},
    };
    for (const auto& c : cases) {
        Item item = {};
        item.mask = c.mask;
        item.cchTextMax = c.textMax;
        item.iItem = c.row;
        EXPECT_EQ(c.asks, AsksRowText(item, rows)) << c.name;
    }
}

TEST(ReportList, AsksRowTextOnlyForTheTextOfAListedRow)
{
    ExpectRowTextRequests<LVITEMA>();
    ExpectRowTextRequests<LVITEMW>();
}

TEST(ReportList, RowTextStaysInsideTheBuffer)
{
    const struct {
        const char* text;
        const char* shown;
        const wchar_t* wideShown; // null: does not fit, only bounded
    } cases[] = {
        {"", "", L""},
        {"abcd", "abcd", L"abcd"},
        {"abcde", "abcd", nullptr},
        {"abcdefghij", "abcd", nullptr},
    };
    for (const auto& c : cases) {
        char narrow[8];
        std::memset(narrow, 'x', sizeof narrow);
        LVITEMA itemA = {};
        itemA.pszText = narrow;
        itemA.cchTextMax = 5;
        SetRowText(itemA, c.text);
        EXPECT_STREQ(c.shown, narrow) << c.text;
        EXPECT_EQ('x', narrow[5]) << c.text;

        wchar_t wide[8];
        std::wmemset(wide, L'x', 8);
        LVITEMW itemW = {};
        itemW.pszText = wide;
        itemW.cchTextMax = 5;
        SetRowText(itemW, c.text);
        EXPECT_LT(std::wcslen(wide), 5u) << c.text;
        EXPECT_EQ(L'x', wide[5]) << c.text;
        if (c.wideShown != nullptr) {
            EXPECT_EQ(std::wstring(c.wideShown), std::wstring(wide)) << c.text;
        }
    }
}

} // namespace
