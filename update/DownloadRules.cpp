/*
 * Checks the text a server supplies during a download: hash text, the Content-Length value, and
 * the progress percent derived from it.
 */
#include "update/DownloadRules.h"

#include <cctype>

bool IsSha256Text(const std::string& text)
{
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool ParseContentLength(const std::string& text, unsigned long long* length)
{
    if (text.empty() || length == nullptr)
        return false;
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const unsigned long long digit = static_cast<unsigned long long>(c - '0');
        // value*10+digit stays in range exactly when value is at most (max-digit)/10, tested
        // without ever overflowing.
        if (value > (~0ULL - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    *length = value;
    return true;
}

int ProgressPercent(unsigned long long received, unsigned long long length)
{
    if (length == 0)
        return -1;
    if (received >= length)
        return 100;
    // Here received is below length, so the product fits and the percent floors to 0..99.
    if (length <= ~0ULL / 100)
        return static_cast<int>(received * 100 / length);
    // Too long to multiply by 100 in 64 bits: two steps of long division,
    // each digit counted by adding the remainder ten times modulo the length.
    int percent = 0;
    unsigned long long remainder = received;
    // Each place finds floor(remainder*10/length) by adding remainder ten times modulo length,
    // comparing with length-remainder to avoid overflow, and remainder stays below length. With
    // received 3 and length 4 the digits are 7 then 5, giving 75.
    for (int place = 0; place < 2; ++place) {
        int digit = 0;
        unsigned long long sum = 0;
        for (int k = 0; k < 10; ++k) {
            if (sum >= length - remainder) {
                sum -= length - remainder;
                ++digit;
            } else {
                sum += remainder;
            }
        }
        percent = percent * 10 + digit;
        remainder = sum;
    }
    return percent;
}
