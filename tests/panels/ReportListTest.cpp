// The cell text the panels' owner-data lists are given: which requests are
// answered, and that the text never runs past the list's buffer.
#include "panels/ReportList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

TEST(ReportList, AsksRowTextOnlyForTheTextOfAListedRow)
{
    // With three rows, only indexes 0 to 2 are listed, so row 3 is one past the end and -1 is
    // before the start.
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
        LVITEMA item = {};
        item.mask = c.mask;
        item.cchTextMax = c.textMax;
        item.iItem = c.row;
        EXPECT_EQ(c.asks, AsksRowText(item, rows)) << c.name;
    }
}

TEST(ReportList, RowTextStaysInsideTheBuffer)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"abcd", "abcd"},
        {"abcde", "abcd"},
        {"abcdefghij", "abcd"},
    };
    for (const auto& c : cases) {
        char narrow[8];
        // Filling with 'x' first lets the checks see any character written past the five slots the
        // item grants.
        std::memset(narrow, 'x', sizeof narrow);
        LVITEMA item = {};
        item.pszText = narrow;
        // Five slots hold four characters and the terminator, so "abcde" and "abcdefghij" both
        // show as "abcd".
        item.cchTextMax = 5;
        SetRowText(item, c.text);
        EXPECT_STREQ(c.shown, narrow) << c.text;
        // narrow[5] is the first character past the granted buffer and must keep its 'x'.
        EXPECT_EQ('x', narrow[5]) << c.text;

        // The same through a list that asks for wide text.
        wchar_t wide[8];
        std::fill(wide, wide + 8, L'x');
        LVITEMW wideItem = {};
        wideItem.pszText = wide;
        wideItem.cchTextMax = 5;
        const std::string text = c.text;
        // Widening one char at a time is exact here because every case is ASCII.
        SetRowText(wideItem, std::wstring(text.begin(), text.end()));
        const std::string shown = c.shown;
        EXPECT_EQ(std::wstring(shown.begin(), shown.end()), std::wstring(wide)) << c.text;
        EXPECT_EQ(L'x', wide[5]) << c.text;
    }
}

} // namespace
