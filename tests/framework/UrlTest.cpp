/*
 * Table-driven test of SplitHttpUrl: each UrlCase gives a URL, whether it should split, and the
 * server, port, object and secure flag expected in the HttpUrl afterwards. One parameterized test
 * checks every field for every row.
 */
#include "framework/Url.h"

#include <gtest/gtest.h>

namespace {

struct UrlCase {
    const char* url;
    bool split;
    const char* server;
    unsigned short port;
    const char* object;
    bool secure;
};

class SplitHttpUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(SplitHttpUrlTest, GivesServerPortAndObject)
{
    const UrlCase& c = GetParam();
    HttpUrl parts;
    // Preset so that a refused URL shows the server was left as it was.
    parts.server = "untouched";
    EXPECT_EQ(c.split, SplitHttpUrl(c.url, &parts)) << c.url;
    EXPECT_EQ(c.server, parts.server) << c.url;
    EXPECT_EQ(c.port, parts.port) << c.url;
    EXPECT_EQ(c.object, parts.object) << c.url;
    EXPECT_EQ(c.secure, parts.secure) << c.url;
}

// Accepted rows show the scheme's case is ignored, http defaults to port 80 and https to 443, and
// a missing path becomes "/". Refused rows cover one slash, a wrong scheme, an empty host, port 0
// or 65536, trailing non-digits, an empty port, user info and no scheme, each expecting
// "untouched", port 80, an empty object and not secure.
INSTANTIATE_TEST_SUITE_P(
    Urls, SplitHttpUrlTest,
    testing::Values(UrlCase{"http://www.tarnwick.com/update/update.ini", true, "www.tarnwick.com", 80,
                            "/update/update.ini", false},
                    UrlCase{"HTTP://127.0.0.1:8080/update/update.ini?x=1", true, "127.0.0.1", 8080,
                            "/update/update.ini?x=1", false},
                    UrlCase{"http://host", true, "host", 80, "/", false},
                    UrlCase{"http://host:65535/", true, "host", 65535, "/", false},
                    UrlCase{"https://host/update.ini", true, "host", 443, "/update.ini", true},
                    UrlCase{"HTTPS://host:8443", true, "host", 8443, "/", true},
                    UrlCase{"https:/host/update.ini", false, "untouched", 80, "", false},
                    UrlCase{"httpss://host/", false, "untouched", 80, "", false},
                    UrlCase{"ftp://host/update.ini", false, "untouched", 80, "", false},
                    UrlCase{"http:///update.ini", false, "untouched", 80, "", false},
                    UrlCase{"http://host:0/", false, "untouched", 80, "", false},
                    UrlCase{"http://host:65536/", false, "untouched", 80, "", false},
                    UrlCase{"http://host:80x/", false, "untouched", 80, "", false},
                    UrlCase{"http://host:/", false, "untouched", 80, "", false},
                    UrlCase{"http://user@host/", false, "untouched", 80, "", false},
                    UrlCase{"5.0.0.80", false, "untouched", 80, "", false}));

} // namespace
