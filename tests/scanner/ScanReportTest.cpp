// What the console scanner prints, from findings made up here.
#include "scanner/ScanReport.h"

#include <gtest/gtest.h>

namespace {

const ReportTexts Texts{"Risky", "Suspicious", "Quarantined", "Quarantine failed"};

TEST(FormatFindingLinesTest, PathTabVerdictAndTheOutcomeOfAnAction)
{
    EXPECT_EQ("", FormatFindingLines({}, Texts));
    const std::vector<Finding> findings = {
        {"E:\\autorun.inf", Verdict::Risky, FindingAction::Reported},
        {"E:\\a b\\x.vbs", Verdict::Suspicious, FindingAction::Reported},
        {"E:\\run.exe", Verdict::Risky, FindingAction::Quarantined},
        {"\\\\?\\E:\\dots.\\y.js", Verdict::Suspicious, FindingAction::QuarantineFailed},
    };
    EXPECT_EQ("E:\\autorun.inf\tRisky\r\n"
              "E:\\a b\\x.vbs\tSuspicious\r\n"
              "E:\\run.exe\tRisky\tQuarantined\r\n"
              "\\\\?\\E:\\dots.\\y.js\tSuspicious\tQuarantine failed\r\n",
              FormatFindingLines(findings, Texts));
}

TEST(JsonStringTest, EscapesAndConvertsToUtf8)
{
    const struct {
        std::string text;
        UINT codePage;
        std::string json;
    } cases[] = {
        {"", 1252, "\"\""},
        {"E:\\a\\b.inf", 1252, "\"E:\\\\a\\\\b.inf\""},
        {"say \"hi\"", 1252, "\"say \\\"hi\\\"\""},
        {"\t\r\n\b\f", 1252, "\"\\t\\r\\n\\b\\f\""},
        {std::string("\x01\x1f\x7f", 3), 1252, "\"\\u0001\\u001f\x7f\""},
        {std::string("a\0b", 3), 1252, "\"a\\u0000b\""},
        // é in Western European, the euro sign at 0x80, and 0xE9 in Cyrillic.
        {"caf\xe9", 1252, "\"caf\xc3\xa9\""},
        {"\x80", 1252, "\"\xe2\x82\xac\""},
        {"\xe9", 1251, "\"\xd0\xb9\""},
        // In Japanese 0x95 0x5C is one character: its second byte is no backslash.
        {"\x95\x5c", 932, "\"\xe8\xa1\xa8\""},
        // A code page the system does not know: bytes taken as Latin-1.
        {"\xe9\\", 12345, "\"\xc3\xa9\\\\\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.json, JsonString(c.text, c.codePage)) << "code page " << c.codePage << ": " << c.text;
}

TEST(FormatFindingsJsonTest, OneDocumentOfTheRun)
{
    EXPECT_EQ("{\r\n  \"rule\": \"root\",\r\n  \"targets\": [],\r\n  \"threats\": 0,\r\n  \"findings\": []\r\n}\r\n",
              FormatFindingsJson(false, {}, {}, 1252));
    const std::vector<Finding> findings = {
        {"E:\\x.vbs", Verdict::Suspicious, FindingAction::Reported},
        {"F:\\\"q\".inf", Verdict::Risky, FindingAction::Quarantined},
        {"F:\\y.js", Verdict::Suspicious, FindingAction::QuarantineFailed},
    };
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
              FormatFindingsJson(true, {"E:\\", "F:\\"}, findings, 1252));
}

} // namespace
