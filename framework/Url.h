// Splitting an http URL into the parts a connection needs.
#pragma once

#include <string>

struct HttpUrl {
    bool secure = false; // https: the request goes over TLS
    std::string server;
    unsigned short port = 80;
    std::string object; // the path with query, "/" when the URL has none
};

// Splits "http://server[:port][/object]" or the same with "https://" (port
// 443 unless given; scheme in any letter case). False,
// with `parts` untouched, for any other scheme, an empty server, a port that
// is not a number from 1 to 65535, or user information before the server.
bool SplitHttpUrl(const std::string& url, HttpUrl* parts);
