// The updater's pure rules: its arguments, the restart line and which FILE
// values may be written; built natively under the sanitizers as well.
#include "updater/Arguments.h"
#include "update/ComponentNames.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

// `length` must be at least the 29 characters of `start`, or the subtraction wraps; Filled(127) is
// those 29 characters and 98 x's, and its first 20 characters are the name and version with their
// spaces.
std::string Filled(size_t length)
{
    // "Plugwarden 5.0.0.80 " and a URL that brings the whole to `length`.
    const std::string start = "Plugwarden 5.0.0.80 http://h/";
    return start + std::string(length - start.size(), 'x');
}

// Every single space ends an argument, so a doubled space leaves a blank at the front of the next
// one and a trailing space gives an empty last one; from 128 characters on, the third argument is
// dropped whole rather than cut.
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
        // Starts non-empty so the cases show that SplitArguments replaces the list instead of
        // adding to it.
        Strings list = {"stale"};
        SplitArguments(c.arguments, &list);
        EXPECT_EQ(c.expected, list) << '"' << c.arguments << '"';
    }
}

TEST(RestartCommandLineTest, QuotesTheProgramPath)
{
    EXPECT_EQ("\"C:\\Program Files\\Thumbfort\\Plugwarden.exe\"", RestartCommandLine("C:\\Program Files\\Thumbfort\\"));
}

// Device names are refused in any case, with an extension and with a blank before the dot, but
// only COM and LPT followed by one digit count, so COM10 and LPT.txt pass; update.ini is refused
// in any case, while update.ini.txt is not.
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

// Only '/' divides: a backslash path after the last slash comes back whole, left for
// IsPlainFileName to refuse.
TEST(LocalFileNameTest, TextAfterTheLastSlash)
{
    EXPECT_EQ("Plugwarden.exe", LocalFileName("/update/files/Plugwarden.exe"));
    EXPECT_EQ("Plugwarden.exe", LocalFileName("Plugwarden.exe"));
    EXPECT_EQ("", LocalFileName("/update/files/"));
    EXPECT_EQ("..\\x.exe", LocalFileName("/update/..\\x.exe"));
}

} // namespace
