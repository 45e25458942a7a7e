// UTF-8 and the long form of a path, as tables; built natively under the
// sanitizers as well.
#include "framework/WideText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WideText, Utf8RoundTripsEveryName)
{
    const struct {
        std::wstring text;
        std::string utf8;
    } cases[] = {
        {L"E:\\run.bat", "E:\\run.bat"},
        {L"x\u4e00.exe", "x\xE4\xB8\x80.exe"},
        {L"photo\u202egpj.exe", "photo\xE2\x80\xAEgpj.exe"},
        {L"\u041f\u0430\u043f\u043a\u0430", "\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0"},
        {L"\u3164", "\xE3\x85\xA4"},
        {L"a\u00a0b", "a\xC2\xA0" "b"},
        {L"\u2800", "\xE2\xA0\x80"},
        {L"\U0001F600", "\xF0\x9F\x98\x80"},
        // A lone surrogate, which a file name may hold, in its own three bytes.
        {std::wstring(1, static_cast<wchar_t>(0xDC00)) + L"x", "\xED\xB0\x80x"},
        {L"", ""},
    };
    for (const auto& c : cases) {
        std::string utf8;
        ASSERT_TRUE(Utf8FromWide(c.text, &utf8)) << c.text;
        EXPECT_EQ(c.utf8, utf8) << c.text;
        std::wstring back;
        ASSERT_TRUE(WideFromUtf8(utf8, &back)) << c.text;
        EXPECT_EQ(c.text, back);
    }
}

TEST(WideText, BytesNeverWrittenAreRefusedAndLeaveTheOutput)
{
    const std::string refused[] = {
        "\x80",             // no lead byte
        "\xC0\x80",         // overlong zero
        "\xE0\x80\xAF",     // overlong '/'
        "\xE4\xB8",         // cut short
        "\xE4\x41\x80",     // not a continuation
        "\xF4\x90\x80\x80", // beyond U+10FFFF
        "\xFF",
    };
    for (const std::string& bytes : refused) {
        std::wstring text = L"untouched";
        EXPECT_FALSE(WideFromUtf8(bytes, &text)) << bytes;
        EXPECT_EQ(L"untouched", text);
    }
    // A pair written as two halves has a shorter form; with 16-bit units only
    // that one is read, so each text has one encoding.
    std::wstring text;
    EXPECT_EQ(sizeof(wchar_t) != 2, WideFromUtf8("\xED\xA0\xBD\xED\xB8\x80", &text));
}

TEST(WideText, LongFormFromTheOrdinaryLimitOn)
{
    const std::wstring deep = L"E:\\" + std::wstring(OrdinaryPathLimit - 3, L'a');
    const std::wstring shortPath = L"E:\\" + std::wstring(OrdinaryPathLimit - 4, L'a');
    const std::wstring share = L"\\\\server\\share\\" + std::wstring(OrdinaryPathLimit, L'a');
    const struct {
        std::wstring path;
        std::wstring longForm;
    } cases[] = {
        {shortPath, shortPath},
        {deep, L"\\\\?\\" + deep},
        {L"\\\\?\\" + deep, L"\\\\?\\" + deep},
        {share, L"\\\\?\\UNC\\" + share.substr(2)},
        {std::wstring(OrdinaryPathLimit, L'r'), std::wstring(OrdinaryPathLimit, L'r')}, // relative: as it is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.longForm, LongPathForm(c.path)) << c.path.size();
        EXPECT_EQ(c.path.compare(0, 4, L"\\\\?\\") == 0 ? deep : c.path, OrdinaryPathForm(LongPathForm(c.path)));
    }
}

} // namespace
