#include "drives/ThreatRules.h"
#include "framework/Strings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Real files: the attributes come from the file system.
TEST(ClassifyExtension, AsksTheFileSystem)
{
    TempFolder folder;
    ASSERT_TRUE(WriteTestFile(folder / "autorun.inf", "[autorun]"));
    ASSERT_TRUE(WriteTestFile(folder / "setup.exe", "MZ", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(CreateDirectoryA((folder / "AUTORUN.INF.dir.inf").c_str(), nullptr));
    const struct {
        std::string path;
        int expected;
    } cases[] = {
        {folder / "autorun.inf", ExtInf},
        {folder / "setup.exe", ExtExe},
        {folder / "AUTORUN.INF.dir.inf", ExtNone}, // a folder
        {folder / "missing.exe", ExtNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ClassifyExtension(c.path)) << c.path;
}

TEST(ClassifyExtension, PathsThatDoNotFitAreNotClassified)
{
    TempFolder folder;
    ASSERT_TRUE(WriteTestFile(folder / "a.exe", "MZ"));
    const std::string fits = folder / "a.exe";
    EXPECT_EQ(ExtExe, ClassifyExtension(fits.c_str(), fits.size() + 1));
    // No terminator inside the buffer: the text is refused without reading past it.
    EXPECT_EQ(ExtNone, ClassifyExtension(fits.c_str(), fits.size()));
    char full[8];
    std::memcpy(full, "abc.exe!", sizeof full);
    EXPECT_EQ(ExtNone, ClassifyExtension(full));
    // Longer than any ANSI path: not handed to the file system at all.
    const std::string tooLong = "E:\\" + std::string(300, 'x') + ".exe";
    EXPECT_EQ(ExtNone, ClassifyExtension(tooLong));
    EXPECT_EQ(ExtNone, ClassifyExtension(nullptr, 10));
}

TEST(ThreatTexts, StringTableHoldsTheRowTexts)
{
    const struct {
        UINT id;
        const char* text;
    } cases[] = {
        {131, "Threat"}, {132, "State"},      {143, "File"},          {144, "State"},
        {133, "Risky"},  {145, "Suspicious"}, {139, "Deleted"},       {140, "Delete failed"},
        {134, "No threat found"},             {135, "%d threats found"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, LoadResString(c.id)) << c.id;
}

TEST(ThreatTexts, Summary)
{
    EXPECT_EQ("No threat found", ThreatSummaryText(0));
    EXPECT_EQ("1 threats found", ThreatSummaryText(1));
    EXPECT_EQ("2 threats found", ThreatSummaryText(2));
    // A backup drive easily holds more rows than five digits.
    EXPECT_EQ("123456 threats found", ThreatSummaryText(123456));
    EXPECT_EQ("2147483647 threats found", ThreatSummaryText(2147483647));
}

} // namespace
