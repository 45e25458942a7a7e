// What the console scanner prints, from findings made up here.
#include "scanner/ScanReport.h"

#include <gtest/gtest.h>

namespace {

// The caller supplies the labels, verdict texts first and then action texts. The text lines use
// them; the JSON writes fixed lowercase words instead.
const ReportTexts Texts{"Risky", "Suspicious", "Quarantined", "Quarantine failed"};

TEST(FormatFindingLinesTest, PathTabVerdictAndTheOutcomeOfAnAction)
{
    // No findings give an empty string, not a blank line.
    EXPECT_EQ("", FormatFindingLines({}, Texts));
    // Each line is the path, a tab and the verdict text, then a tab and the action text only when
    // the action is not Reported, ended by CR LF. A verbatim "\\?\" path is printed as it is.
    const std::vector<Finding> findings = {
        {L"E:\\autorun.inf", Verdict::Risky, FindingAction::Reported},
        {L"E:\\a b\\x.vbs", Verdict::Suspicious, FindingAction::Reported},
        {L"E:\\run.exe", Verdict::Risky, FindingAction::Quarantined},
        {L"\\\\?\\E:\\dots.\\y.js", Verdict::Suspicious, FindingAction::QuarantineFailed},
        // Names in UTF-8, whatever the code page.
        {L"E:\\x\u4e00.exe", Verdict::Risky, FindingAction::Reported},
        {L"E:\\photo\u202egpj.exe", Verdict::Risky, FindingAction::Reported},
        {L"E:\\\u041f\\\U0001F600.bat", Verdict::Suspicious, FindingAction::Reported},
    };
    // Wide names come out as UTF-8: U+4E00 as E4 B8 80, U+202E as E2 80 AE, and U+1F600, joined
    // from its surrogate pair, as F0 9F 98 80.
    EXPECT_EQ("E:\\autorun.inf\tRisky\r\n"
              "E:\\a b\\x.vbs\tSuspicious\r\n"
              "E:\\run.exe\tRisky\tQuarantined\r\n"
              "\\\\?\\E:\\dots.\\y.js\tSuspicious\tQuarantine failed\r\n"
              "E:\\x\xe4\xb8\x80.exe\tRisky\r\n"
              "E:\\photo\xe2\x80\xaegpj.exe\tRisky\r\n"
              "E:\\\xd0\x9f\\\xf0\x9f\x98\x80.bat\tSuspicious\r\n",
              FormatFindingLines(findings, Texts));
}

TEST(JsonStringTest, EscapesAndWritesUtf8)
{
    const struct {
        std::wstring text;
        std::string json;
    } cases[] = {
        {L"", "\"\""},
        {L"E:\\a\\b.inf", "\"E:\\\\a\\\\b.inf\""},
        {L"say \"hi\"", "\"say \\\"hi\\\"\""},
        {L"\t\r\n\b\f", "\"\\t\\r\\n\\b\\f\""},
        {std::wstring(L"\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {std::wstring(L"a\0b", 3), "\"a\\u0000b\""},
        {L"caf\u00e9", "\"caf\xc3\xa9\""},
        {L"\u20ac", "\"\xe2\x82\xac\""},
        {L"\u8868\\", "\"\xe8\xa1\xa8\\\\\""},
        {L"photo\u202egpj.exe", "\"photo\xe2\x80\xaegpj.exe\""},
        {L"\u3164\u2800\u00a0", "\"\xe3\x85\xa4\xe2\xa0\x80\xc2\xa0\""},
        {L"\U0001F600", "\"\xf0\x9f\x98\x80\""},
        // A lone surrogate has no UTF-8: its escape names it exactly.
        {std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x", "\"\\ud800x\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.json, JsonString(c.text)) << c.text;
}

TEST(FormatFindingsJsonTest, OneDocumentOfTheRun)
{
    // With false and nothing found, rule is "root", both arrays are written as "[]" on one line,
    // and threats is 0.
    EXPECT_EQ("{\r\n  \"rule\": \"root\",\r\n  \"targets\": [],\r\n  \"threats\": 0,\r\n  \"findings\": []\r\n}\r\n",
              FormatFindingsJson(false, {}, {}));
    const std::vector<Finding> findings = {
        {L"E:\\x.vbs", Verdict::Suspicious, FindingAction::Reported},
        {L"F:\\\"q\".inf", Verdict::Risky, FindingAction::Quarantined},
        {L"F:\\y.js", Verdict::Suspicious, FindingAction::QuarantineFailed},
    };
    // threats counts every finding, including the quarantined and the failed. Each finding sits on
    // its own line, with a comma after all but the last; targets keep their trailing backslash,
    // escaped.
    EXPECT_EQ("{\r\n"
              "  \"rule\": \"deep\",\r\n"
              "  \"targets\": [\"E:\\\\\", \"F:\\\\\"],\r\n"
              "  \"threats\": 3,\r\n"
              "  \"findings\": [\r\n"
              "    {\"path\": \"E:\\\\x.vbs\", \"verdict\": \"suspicious\", \"action\": \"reported\"},\r\n"
              "    {\"path\": \"F:\\\\\\\"q\\\".inf\", \"verdict\": \"risky\", \"action\": \"quarantined\"},\r\n"
              "    {\"path\": \"F:\\\\y.js\", \"verdict\": \"suspicious\", \"action\": \"quarantine failed\"}\r\n"
              "  ]\r\n"
              "}\r\n",
              FormatFindingsJson(true, {L"E:\\", L"F:\\"}, findings));
}

} // namespace
