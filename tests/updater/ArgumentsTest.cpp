// The updater's pure rules: its arguments, the restart line and which FILE
// values may be written.
#include "support/TempFolder.h"
#include "updater/Arguments.h"
#include "updater/Components.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

std::string Filled(size_t length)
{
    // "Plugwarden 5.0.0.80 " and a URL that brings the whole to `length`.
    const std::string start = "Plugwarden 5.0.0.80 http://h/";
    return start + std::string(length - start.size(), 'x');
}

TEST(SplitArgumentsTest, SingleSpacesWithinTheFirst128Characters)
{
    const struct {
        std::string arguments;
        Strings expected;
    } cases[] = {
        {"", {}},
        {"Plugwarden", {"Plugwarden"}},
        {"Plugwarden 5.0.0.80 http://h/update.ini", {"Plugwarden", "5.0.0.80", "http://h/update.ini"}},
        {"Plugwarden  5.0.0.80 u", {"Plugwarden", " 5.0.0.80", "u"}},
        {"Plugwarden 5.0.0.80 u ", {"Plugwarden", "5.0.0.80", "u", ""}},
        {"a   b", {"a", " ", "b"}},
        {Filled(127), {"Plugwarden", "5.0.0.80", Filled(127).substr(20)}},
        {Filled(128), {"Plugwarden", "5.0.0.80"}},
        {Filled(300), {"Plugwarden", "5.0.0.80"}},
    };
    for (const auto& c : cases) {
        Strings list = {"stale"};
        SplitArguments(c.arguments, &list);
        EXPECT_EQ(c.expected, list) << '"' << c.arguments << '"';
    }
}

TEST(RestartCommandLineTest, QuotesTheProgramPath)
{
    EXPECT_EQ("\"C:\\Program Files\\Thumbfort\\Plugwarden.exe\"", RestartCommandLine("C:\\Program Files\\Thumbfort\\"));
}

TEST(IsPlainFileNameTest, OnlyNamesOfTheProgramFolder)
{
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"Plugwarden.exe", true}, {"SkinLoad.dll", true}, {"read me.txt", true}, {"CONSOLE.txt", true},
        {"COM10", true},          {"LPT.txt", true},      {"update.ini.txt", true},
        {"", false},              {".", false},           {"..", false},          {"..\\Windows\\x.exe", false},
        {"a\\b.exe", false},      {"C:x.exe", false},     {"x.exe:stream", false}, {"CON", false},
        {"con.txt", false},       {"NUL", false},         {"nul.tar.gz", false},  {"COM1", false},
        {"com9.log", false},      {"LPT1", false},        {"PRN.dll", false},     {"AUX", false},
        {"CON .txt", false},      {"update.ini", false},  {"UPDATE.INI", false},  {"x.exe.", false},
        {"x.exe ", false},        {"a*b", false},         {"a?b", false},         {"a|b", false},
        {"a\tb", false},          {"a\"b", false},        {"a<b>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.plain, IsPlainFileName(c.name)) << '"' << c.name << '"';
}

TEST(LocalFileNameTest, TextAfterTheLastSlash)
{
    EXPECT_EQ("Plugwarden.exe", LocalFileName("/update/files/Plugwarden.exe"));
    EXPECT_EQ("Plugwarden.exe", LocalFileName("Plugwarden.exe"));
    EXPECT_EQ("", LocalFileName("/update/files/"));
    EXPECT_EQ("..\\x.exe", LocalFileName("/update/..\\x.exe"));
}

class ComponentListTest : public testing::Test {
protected:
    ComponentListResult Read(const std::string& entries, std::vector<Component>* list, std::string* offending)
    {
        EXPECT_TRUE(WriteTestFile(m_folder / "update.ini", "[Plugwarden]\r\n" + entries));
        return ReadComponentList(m_folder / "update.ini", "Plugwarden", list, offending);
    }
    TempFolder m_folder;
};

TEST_F(ComponentListTest, EndsAtTheFirstMissingKeyWithTheirChecksums)
{
    std::vector<Component> list;
    std::string offending;
    const std::string hash(64, 'A');
    ASSERT_EQ(ComponentListResult::Ready,
              Read("FILE0=/u/Plugwarden.exe\r\nSHA256_0=" + hash + "\r\nFILE1=SkinLoad.dll\r\nFILE3=/u/never.txt\r\n",
                   &list, &offending));
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("/u/Plugwarden.exe", list[0].object);
    EXPECT_EQ("Plugwarden.exe", list[0].fileName);
    EXPECT_EQ(hash, list[0].sha256);
    EXPECT_EQ("SkinLoad.dll", list[1].fileName);
    EXPECT_EQ("", list[1].sha256);
}

TEST_F(ComponentListTest, OneBadEntryRefusesTheWholeList)
{
    const struct {
        std::string entries;
        ComponentListResult result;
        const char* offending;
    } cases[] = {
        {"FILE0=/u/ok.exe\r\nFILE1=/u/..\\..\\Windows\\evil.exe\r\n", ComponentListResult::NotPlainFileName,
         "/u/..\\..\\Windows\\evil.exe"},
        {"FILE0=/u/ok.exe\r\nFILE1=/u/update.ini\r\n", ComponentListResult::NotPlainFileName, "/u/update.ini"},
        {"FILE0=/u/\r\n", ComponentListResult::NotPlainFileName, "/u/"},
        {"FILE0=/u/NUL.exe\r\n", ComponentListResult::NotPlainFileName, "/u/NUL.exe"},
        {"FILE0=/u/ok.exe\r\nSHA256_0=1234\r\n", ComponentListResult::BadChecksumText, "/u/ok.exe"},
    };
    for (const auto& c : cases) {
        std::vector<Component> list;
        std::string offending;
        EXPECT_EQ(c.result, Read(c.entries, &list, &offending)) << c.entries;
        EXPECT_EQ(c.offending, offending) << c.entries;
        EXPECT_TRUE(list.empty()) << c.entries;
    }
}

} // namespace
