// The extension and threat rules, as tables; built natively under the
// sanitizers as well.
#include "drives/ExtensionRules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// True when no byte has its high bit set. Only such texts are also checked in wide form.
bool IsAscii(const char* text)
{
    for (; *text != '\0'; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    return true;
}

// Each char converts to one wchar_t by value, which means the same text only for ASCII.
std::wstring Widened(const char* ascii)
{
    return std::wstring(ascii, ascii + std::strlen(ascii));
}

// Going by the cases, two bytes match when they are equal or differ by exactly 32, letters or not,
// and the texts must both end at the length. The bytes are signed: 0xF0 is -16, 32 above 0x10
// (16); 0x90 is -112 against 112. 0xFF (-1) against 0x7F (127) differs by 128, so it fails.
TEST(SameTextNoCase, ComparesWholeTextsByTheByteRule)
{
    const struct {
        const char* a;
        const char* b;
        size_t length;
        bool expected;
    } cases[] = {
        {".EXE", ".exe", 4, true},
        {".exe", ".exe", 3, false}, // never a prefix
        {".exe", ".ex", 3, false},
        {".ex", ".exe", 3, false},
        {"", "", 0, true},
        {"a", "", 0, false},
        {"MiXeD", "mIxEd", 5, true},
        {".exe", ".exf", 4, false},
        {"_", "?", 1, true},  // 95 and 63 differ by 32: every byte obeys the rule
        {"@", "`", 1, true},
        {"a", "!", 1, false}, // 97 and 33 differ by 64
        // Bytes are taken as signed: 0x10 and 0xF0 (-16) differ by 32, 0x70 and 0x90 (-112) do not.
        {"\x10", "\xF0", 1, true},
        {"\x70", "\x90", 1, false},
        {"\xC4", "\xE4", 1, true},
        {"\xFF", "\xDF", 1, true},
        {"\xFF", "\x7F", 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, SameTextNoCase(c.a, c.b, c.length))
            << '"' << c.a << "\" vs \"" << c.b << "\" length " << c.length;
        // Wide and narrow forms must agree on every ASCII case.
        if (IsAscii(c.a) && IsAscii(c.b)) {
            EXPECT_EQ(c.expected, SameTextNoCase(Widened(c.a).c_str(), Widened(c.b).c_str(), c.length)) << c.a;
        }
    }
}

// Null fails even at length 0, where two empty texts match.
TEST(SameTextNoCase, NullTextNeverMatches)
{
    EXPECT_FALSE(SameTextNoCase(nullptr, "", 0));
    EXPECT_FALSE(SameTextNoCase("", nullptr, 0));
}

// At length 3, the byte after the length is compared too: a's terminator against b's 'd'. So the
// call fails without reaching b[4].
TEST(SameTextNoCase, ReadsNoFurtherThanOneBytePastTheLength)
{
    // The second text has no terminator inside the buffer beyond length + 1.
    const char a[] = "abc";
    const char b[5] = {'a', 'b', 'c', 'd', 'e'};
    EXPECT_FALSE(SameTextNoCase(a, b, 3));
}

// Short names keep the case tables readable.
constexpr FileAttributes Normal = AttributeNormal;
constexpr FileAttributes Hidden = AttributeHidden;
constexpr FileAttributes Folder = AttributeDirectory;
constexpr FileAttributes Unreadable = AttributesUnknown;

TEST(ClassifyPathText, EveryExtensionInEitherCase)
{
    const char* const extensions[] = {"exe", "com", "dll", "html", "bat", "inf", "pif", "reg", "lnk",
                                      "scr", "asp", "js",  "vbs",  "wsf", "wsh", "aspx", "htt", "htm",
                                      "htx", "jsp", "jse", "ws",   "wsc", "vb",  "vbe", "cmd", "hta"};
    // The codes run from 1 to 27 in the order of the table, so the table must follow the
    // numbering.
    for (int code = 1; code <= 27; ++code) {
        std::string lower = std::string("E:\\file.") + extensions[code - 1];
        std::string upper = lower;
        for (char& ch : upper)
            ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(code, ClassifyPathText(lower.c_str(), lower.size(), Normal)) << lower;
        EXPECT_EQ(code, ClassifyPathText(upper.c_str(), upper.size(), Normal)) << upper;
    }
}

// Only the last dot of the whole path counts, a dot at index 0 is ignored, and anything after the
// extension (a blank, ".txt") spoils the match. Folders and unknown attributes never classify.
// Non-ASCII bytes in the name itself do no harm. In the extension, 0xE5 (-27) against 'e' (101)
// differs by 128 and fails.
TEST(ClassifyPathText, TextAndAttributeRules)
{
    const struct {
        const char* path;
        FileAttributes attributes;
        int expected;
    } cases[] = {
        {"E:\\AUTORUN.INF", Normal, ExtInf},
        {"E:\\autorun.inf", Hidden, ExtInf},
        {"E:\\PAGE.HTML", Normal, ExtHtml},  // ".html" is not taken for ".htm"
        {"E:\\page.htm", Normal, ExtHtm},
        {"E:\\page.asp", Normal, ExtAsp},
        {"E:\\page.aspx", Normal, ExtAspx},
        {"E:\\setup.exe ", Normal, ExtNone}, // trailing blank
        {"E:\\report.exe.txt", Normal, ExtNone},
        {"E:\\old.dir\\readme", Normal, ExtNone}, // the last dot of the whole path counts
        {"E:\\noextension", Normal, ExtNone},
        {".exe", Normal, ExtNone},             // a dot in the first position is not seen
        {"a.exe", Normal, ExtExe},
        {"E:\\x.abcdefghijklmnop", Normal, ExtNone}, // only 9 characters are compared
        {"E:\\trailing.", Normal, ExtNone},
        {"E:\\AUTORUN.INF", Folder, ExtNone},
        {"E:\\setup.exe", Unreadable, ExtNone},
        {"E:\\\xE9t\xE9.exe", Normal, ExtExe},
        {"E:\\\xE9t\xE9.\xE5xe", Normal, ExtNone},
    };
    for (const auto& c : cases) {
        const size_t length = std::strlen(c.path);
        EXPECT_EQ(c.expected, ClassifyPathText(c.path, length, c.attributes)) << c.path;
        // The wide form judges an ASCII name exactly as the byte form does.
        if (IsAscii(c.path)) {
            EXPECT_EQ(c.expected, ClassifyPathText(Widened(c.path), c.attributes)) << c.path;
        }
    }
}

// Names are classified by their stored characters, not by how they display, so direction overrides
// and look-alike letters neither hide nor fake an extension.
TEST(ClassifyPathText, WideNamesAsTheStickListsThem)
{
    const struct {
        const wchar_t* path;
        FileAttributes attributes;
        int expected;
    } cases[] = {
        // The override makes it read "photoexe.jpg"; what runs is an .exe.
        {L"E:\\photo\u202egpj.exe", Hidden, ExtExe},
        {L"E:\\photo\u202eexe.jpg", Hidden, ExtNone},
        {L"E:\\x\u4e00.exe", Hidden, ExtExe},
        {L"E:\\\u041f\u0430\u043f\u043a\u0430\\run.bat", Normal, ExtBat},
        {L"E:\\\u3164\\run.BAT", Normal, ExtBat},
        {L"E:\\a\u00a0b.vbs", Normal, ExtVbs},
        {L"E:\\\u2800.cmd", Normal, ExtCmd},
        {L"E:\\\U0001F600.js", Normal, ExtJs},
        {L"E:\\setup.exe\u00a0", Normal, ExtNone},   // a trailing no-break space is not the extension
        {L"E:\\setup.\u0435xe", Normal, ExtNone},    // Cyrillic e
        {L"E:\\setup.\u0085xe", Normal, ExtNone},    // 'e' + 32: not a letter case of 'e'
        {L"E:\\setup.\uff45xe", Normal, ExtNone},    // fullwidth e
        {L"E:\\\u00e9t\u00e9.EXE", Normal, ExtExe},
        {L"E:\\x\u4e00.exe", Folder, ExtNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ClassifyPathText(c.path, std::wcslen(c.path), c.attributes)) << c.path;
}

// The by-32 rule holds only between ASCII units: 'e' and U+0085 differ by 32 but do not match, nor
// do U+00C4 and U+00E4. Other units, surrogate pairs included, must be identical.
TEST(SameTextNoCase, WideTextMatchesAsciiOnlyByTheByteRule)
{
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        size_t length;
        bool expected;
    } cases[] = {
        {L".EXE", L".exe", 4, true},
        {L".exe", L".exe", 3, false},
        {L"", L"", 0, true},
        {L"_", L"?", 1, true},
        {L"a", L"!", 1, false},
        {L"e", L"\u0085", 1, false},
        {L"\u00c4", L"\u00e4", 1, false}, // only ASCII letters differ by case
        {L"\u4e00", L"\u4e00", 1, true},
        {L"\u4e00x", L"\u4e00X", 2, true},
        {L"\U0001F600", L"\U0001F600", std::wcslen(L"\U0001F600"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, SameTextNoCase(c.a, c.b, c.length)) << c.a << " vs " << c.b << " length " << c.length;
    EXPECT_FALSE(SameTextNoCase(static_cast<const wchar_t*>(nullptr), L"", 0));
}

// An .inf in the root counts whatever its attributes, even unknown ones. Other extensions count
// only when hidden, not a folder, and not of unknown attributes. Normal exe or bat files stay.
TEST(ThreatRules, RootRule)
{
    const struct {
        ExtensionCode code;
        FileAttributes attributes;
        bool expected;
    } cases[] = {
        {ExtInf, Normal, true},          {ExtInf, Hidden, true},
        {ExtInf, Unreadable, true},      {ExtExe, Normal, false},
        {ExtExe, Hidden, true},          {ExtHta, Hidden | AttributeSystem, true},
        {ExtBat, Normal, false},         {ExtNone, Hidden, false},
        {ExtExe, Hidden | Folder, false}, {ExtExe, Unreadable, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, IsRootThreat(c.code, c.attributes)) << c.code << " attrs " << std::hex << c.attributes;
}

TEST(ThreatRules, DeepScanRule)
{
    // Codes in this list count whatever the attributes.
    const int always[] = {2, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27};
    // Going by the table above, these are exe, dll, html, inf, aspx and htm. They count only when
    // hidden, and never when the attributes are unknown.
    const int whenHidden[] = {1, 3, 4, 6, 16, 18};
    for (int code : always) {
        EXPECT_TRUE(IsDeepScanThreat(static_cast<ExtensionCode>(code), Normal)) << code;
        EXPECT_TRUE(IsDeepScanThreat(static_cast<ExtensionCode>(code), Hidden)) << code;
    }
    for (int code : whenHidden) {
        EXPECT_FALSE(IsDeepScanThreat(static_cast<ExtensionCode>(code), Normal)) << code;
        EXPECT_TRUE(IsDeepScanThreat(static_cast<ExtensionCode>(code), Hidden)) << code;
        EXPECT_FALSE(IsDeepScanThreat(static_cast<ExtensionCode>(code), Unreadable)) << code;
    }
    EXPECT_FALSE(IsDeepScanThreat(ExtNone, Hidden));
}

// Only .exe counts for the process rule; .com and .dll do not.
TEST(ThreatRules, ProcessRuleTakesExeOnly)
{
    EXPECT_TRUE(IsExecutableModule(ExtExe));
    EXPECT_FALSE(IsExecutableModule(ExtDll));
    EXPECT_FALSE(IsExecutableModule(ExtCom));
}

} // namespace
