// The numbers and hash text a server sends; built natively under the
// sanitizers as well.
#include "update/DownloadRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The largest 20-digit case is 2^64-1 and fits; adding one overflows and must be rejected, as must
// empty text, signs, spaces and exponents.
TEST(ContentLengthTest, OnlyDecimalDigitsThatFit)
{
    const struct {
        const char* text;
        bool parsed;
        unsigned long long length;
    } cases[] = {{"0", true, 0},
                 {"123", true, 123},
                 {"18446744073709551615", true, 18446744073709551615ULL},
                 {"18446744073709551616", false, 7},
                 {"", false, 7},
                 {"-1", false, 7},
                 {"12 ", false, 7},
                 {"1e3", false, 7}};
    for (const auto& c : cases) {
        // The output starts at 7, and every failing case expects 7, so a rejected text must leave
        // the output untouched.
        unsigned long long length = 7;
        EXPECT_EQ(c.parsed, ParseContentLength(c.text, &length)) << c.text;
        EXPECT_EQ(c.length, length) << c.text;
    }
}

// A zero length gives -1, meaning unknown. A count above the length caps at 100, and results are
// truncated: 1 of 3 is 33. The huge cases show no overflow from multiplying by 100: half of 2^64-1
// gives 49, and one short of it gives 99, not 100.
TEST(ProgressPercentTest, NeverDividesByZeroOrOverflows)
{
    const unsigned long long huge = 18446744073709551615ULL;
    const struct {
        unsigned long long received;
        unsigned long long length;
        int percent;
    } cases[] = {{0, 0, -1},          {2048, 0, -1},      {0, 100, 0},   {50, 100, 50},
                 {100, 100, 100},     {300, 100, 100},    {1, 3, 33},    {huge / 2, huge, 49},
                 {huge - 1, huge, 99}, {huge, huge, 100}, {1ULL << 40, 1ULL << 41, 50}};
    for (const auto& c : cases)
        EXPECT_EQ(c.percent, ProgressPercent(c.received, c.length)) << c.received << " of " << c.length;
}

// The text mixes upper and lower case; 63 or 65 characters, a non-hex 'g', a trailing space or an
// empty string must all be refused.
TEST(Sha256TextTest, SixtyFourHexDigitsEitherCase)
{
    const std::string hash = "0123456789abcdefABCDEF0123456789abcdefABCDEF0123456789abcdef0123";
    EXPECT_TRUE(IsSha256Text(hash));
    EXPECT_FALSE(IsSha256Text(hash.substr(1)));
    EXPECT_FALSE(IsSha256Text(hash + "0"));
    EXPECT_FALSE(IsSha256Text(std::string(63, 'a') + "g"));
    EXPECT_FALSE(IsSha256Text(std::string(63, 'a') + " "));
    EXPECT_FALSE(IsSha256Text(""));
}

} // namespace
