#include "framework/Url.h"

#include <gtest/gtest.h>

namespace {

struct UrlCase {
    const char* url;
    bool split;
    const char* server;
    unsigned short port;
    const char* object;
};

class SplitHttpUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(SplitHttpUrlTest, GivesServerPortAndObject)
{
    const UrlCase& c = GetParam();
    HttpUrl parts;
    parts.server = "untouched";
    EXPECT_EQ(c.split, SplitHttpUrl(c.url, &parts)) << c.url;
    EXPECT_EQ(c.server, parts.server) << c.url;
    EXPECT_EQ(c.port, parts.port) << c.url;
    EXPECT_EQ(c.object, parts.object) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, SplitHttpUrlTest,
    testing::Values(UrlCase{"http://www.tarnwick.com/update/update.ini", true, "www.tarnwick.com", 80, "/update/update.ini"},
                    UrlCase{"HTTP://127.0.0.1:8080/update/update.ini?x=1", true, "127.0.0.1", 8080, "/update/update.ini?x=1"},
                    UrlCase{"http://host", true, "host", 80, "/"},
                    UrlCase{"http://host:65535/", true, "host", 65535, "/"},
                    UrlCase{"https://host/update.ini", false, "untouched", 80, ""},
                    UrlCase{"ftp://host/update.ini", false, "untouched", 80, ""},
                    UrlCase{"http:///update.ini", false, "untouched", 80, ""},
                    UrlCase{"http://host:0/", false, "untouched", 80, ""},
                    UrlCase{"http://host:65536/", false, "untouched", 80, ""},
                    UrlCase{"http://host:80x/", false, "untouched", 80, ""},
                    UrlCase{"http://host:/", false, "untouched", 80, ""},
                    UrlCase{"http://user@host/", false, "untouched", 80, ""},
                    UrlCase{"5.0.0.80", false, "untouched", 80, ""}));

} // namespace
