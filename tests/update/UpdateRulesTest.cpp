// The update hand-over's pure rules; built natively under the sanitizers as
// well.
#include "update/UpdateRules.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdaterCommandLineTest, QuotesTheUpdaterPath)
{
    EXPECT_EQ("\"C:\\Program Files\\Thumbfort\\Plugrenew.exe\" Plugwarden 5.0.0.80 "
              "http://www.tarnwick.com/update/update.ini",
              UpdaterCommandLine("C:\\Program Files\\Thumbfort\\", "5.0.0.80",
                                 "http://www.tarnwick.com/update/update.ini"));
}

TEST(IsOtherVersionTest, AnyDifferenceByteByByte)
{
    const struct {
        const char* server;
        const char* own;
        bool other;
    } cases[] = {
        {"5.0.0.80", "5.0.0.80", false}, {"5.0.0.81", "5.0.0.80", true}, {"5.0.0.79", "5.0.0.80", true},
        {"5.0.0.80a", "5.0.0.80", true}, {"5.0.0.8", "5.0.0.80", true},  {" 5.0.0.80", "5.0.0.80", true},
        {"V1", "v1", true},              {"", "", false},                {"", "5.0.0.80", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.other, IsOtherVersion(c.server, c.own)) << '"' << c.server << "\" vs \"" << c.own << '"';
        EXPECT_EQ(c.other, IsOtherVersion(c.own, c.server)) << '"' << c.own << "\" vs \"" << c.server << '"';
    }
    // A byte after a zero still counts.
    EXPECT_TRUE(IsOtherVersion(std::string("5\0a", 3), std::string("5\0b", 3)));
}

} // namespace
