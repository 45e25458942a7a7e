/*
 * Checks the scheme with a lower-case prefix test and cuts the authority between the scheme and
 * the first slash after it. It then splits the server from a decimal port. The result is built in
 * a local, so `parts` changes only on success.
 */
#include "framework/Url.h"

#include <cctype>

namespace {

// Only the text's bytes are lowered, so `start` must be written in lower case. A text shorter than
// `start` fails when it runs out.
bool StartsWithNoCase(const std::string& text, const char* start)
{
    size_t i = 0;
    for (; start[i] != '\0'; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != start[i])
            return false;
    return true;
}

} // namespace

bool SplitHttpUrl(const std::string& url, HttpUrl* parts)
{
    if (parts == nullptr)
        return false;
    const bool secure = StartsWithNoCase(url, "https://");
    if (!secure && !StartsWithNoCase(url, "http://"))
        return false;
    const size_t schemeLength = secure ? 8 : 7;
    const size_t slash = url.find('/', schemeLength);
    const std::string authority = url.substr(schemeLength, slash == std::string::npos ? std::string::npos
                                                                                        : slash - schemeLength);
    if (authority.find('@') != std::string::npos)
        return false;
    HttpUrl result;
    result.secure = secure;
    result.port = secure ? 443 : 80;
    const size_t colon = authority.find(':');
    result.server = authority.substr(0, colon);
    if (result.server.empty())
        return false;
    if (colon != std::string::npos) {
        const std::string digits = authority.substr(colon + 1);
        // Five digits at most keeps the value below 100000, so the loop cannot overflow before the
        // range check.
        if (digits.empty() || digits.size() > 5)
            return false;
        unsigned long port = 0;
        for (char c : digits) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
            port = port * 10 + static_cast<unsigned long>(c - '0');
        }
        // Port 0 is refused, so "host:0" and "host:00000" both fail.
        if (port == 0 || port > 65535)
            return false;
        result.port = static_cast<unsigned short>(port);
    }
    result.object = slash == std::string::npos ? "/" : url.substr(slash);
    *parts = result;
    return true;
}
