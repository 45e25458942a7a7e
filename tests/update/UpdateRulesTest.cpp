// The update hand-over's pure rules; built natively under the sanitizers as
// well.
#include "update/UpdateRules.h"

#include <gtest/gtest.h>

namespace {

// The folder ends in a backslash and the updater's file name is appended to it; the quotes keep
// the path's spaces in one argument, and name, version and URL follow after single spaces.
TEST(UpdaterCommandLineTest, QuotesTheUpdaterPath)
{
    EXPECT_EQ("\"C:\\Program Files\\Thumbfort\\Plugrenew.exe\" Plugwarden 5.0.0.80 "
              "http://www.tarnwick.com/update/update.ini",
              UpdaterCommandLine("C:\\Program Files\\Thumbfort\\", "5.0.0.80",
                                 "http://www.tarnwick.com/update/update.ini"));
}

TEST(IsNewerVersionTest, OnlyAStrictlyHigherVersionNumberByNumber)
{
    // Rows with numbers longer than a 64-bit integer can hold still expect an answer by value, and
    // leading zeros change nothing: 080 equals 80 and 0081 is above it.
    const struct {
        const char* server;
        const char* own;
        bool newer;
    } cases[] = {
        {"5.0.0.81", "5.0.0.80", true},
        {"5.0.0.80", "5.0.0.80", false},
        {"5.0.0.79", "5.0.0.80", false},
        {"5.0.0.100", "5.0.0.99", true},  // numbers, not text
        {"5.0.0.99", "5.0.0.100", false},
        {"5.0.1.0", "5.0.0.80", true},
        {"6", "5.0.0.80", true},
        {"5.1", "5.0.0.80", true},        // missing numbers are 0
        {"5.0.0.80.0", "5.0.0.80", false},
        {"5.0.0.80.1", "5.0.0.80", true},
        {"5.0.0.080", "5.0.0.80", false}, // leading zeros do not count
        {"5.0.0.0081", "5.0.0.80", true},
        {"99999999999999999999999.0", "5.0.0.80", true}, // no overflow
        {"5.0.0.80", "99999999999999999999999.0", false},
        {"18446744073709551617", "18446744073709551616", true},
        // Malformed is never newer, in either place.
        {"5.0.0.81b", "5.0.0.80", false},
        {"v5.0.0.81", "5.0.0.80", false},
        {" 5.0.0.81", "5.0.0.80", false},
        {"5.0.0.81 ", "5.0.0.80", false},
        {"5..0.81", "5.0.0.80", false},
        {".5.0.0.81", "5.0.0.80", false},
        {"5.0.0.81.", "5.0.0.80", false},
        {"5,0,0,81", "5.0.0.80", false},
        {"-6.0.0.0", "5.0.0.80", false},
        {"+6", "5.0.0.80", false},
        {"", "5.0.0.80", false},
        {".", "5.0.0.80", false},
        {"5.0.0.81", "", false},
        {"5.0.0.81", "5.0.0.80x", false},
    };
    // For each newer row the swapped pair must not be newer, so the comparison is strict; equal
    // and malformed rows are checked one way only.
    for (const auto& c : cases) {
        EXPECT_EQ(c.newer, IsNewerVersion(c.server, c.own)) << '"' << c.server << "\" over \"" << c.own << '"';
        if (c.newer) {
            EXPECT_FALSE(IsNewerVersion(c.own, c.server)) << '"' << c.own << "\" over \"" << c.server << '"';
        }
    }
    // A byte after a zero is part of the text, and not a digit.
    EXPECT_FALSE(IsNewerVersion(std::string("6\0", 2), "5"));
}

// Leading zeros are accepted as digits; any blank, tab, letter, empty part or stray dot makes the
// text no version.
TEST(IsVersionTextTest, DigitsBetweenSingleDots)
{
    const struct {
        const char* text;
        bool version;
    } cases[] = {{"5.0.0.80", true}, {"0", true},   {"007.1", true}, {"", false},   {"5.", false},
                 {".5", false},      {"5..0", false}, {"5.a", false},  {"5 .0", false}, {"5.0\t", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.version, IsVersionText(c.text)) << '"' << c.text << '"';
}

} // namespace
