#include "framework/Url.h"

#include <cctype>

bool SplitHttpUrl(const std::string& url, HttpUrl* parts)
{
    static const char Scheme[] = "http://";
    const size_t schemeLength = sizeof Scheme - 1;
    if (parts == nullptr || url.size() < schemeLength)
        return false;
    for (size_t i = 0; i < schemeLength; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != Scheme[i])
            return false;
    const size_t slash = url.find('/', schemeLength);
    const std::string authority = url.substr(schemeLength, slash == std::string::npos ? std::string::npos
                                                                                        : slash - schemeLength);
    if (authority.find('@') != std::string::npos)
        return false;
    HttpUrl result;
    const size_t colon = authority.find(':');
    result.server = authority.substr(0, colon);
    if (result.server.empty())
        return false;
    if (colon != std::string::npos) {
        const std::string digits = authority.substr(colon + 1);
        if (digits.empty() || digits.size() > 5)
            return false;
        unsigned long port = 0;
        for (char c : digits) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
            port = port * 10 + static_cast<unsigned long>(c - '0');
        }
        if (port == 0 || port > 65535)
            return false;
        result.port = static_cast<unsigned short>(port);
    }
    result.object = slash == std::string::npos ? "/" : url.substr(slash);
    *parts = result;
    return true;
}
