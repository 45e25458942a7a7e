// What a server sends about a download: a Content-Length is taken only as
// decimal digits that fit and then reads back as the same number, the
// progress stays within 0..100 and is the exact share, and a hash text is 64
// hexadecimal digits.
#include "FuzzInput.h"

#include "update/DownloadRules.h"

#include <cctype>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    unsigned long long length = 7;
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    if (ParseContentLength(text, &length)) {
        Require(digits, "only decimal digits");
        const size_t first = text.find_first_not_of('0');
        Require(std::to_string(length) == (first == std::string::npos ? "0" : text.substr(first)), "the same number");
    } else {
        Require(length == 7, "a refusal writes nothing");
        // Digits are refused only when the number does not fit 64 bits.
        if (digits) {
            const size_t first = text.find_first_not_of('0');
            Require(first != std::string::npos && text.size() - first >= 20, "refused only when too long");
        }
    }

    bool hex = text.size() == 64;
    for (char c : text)
        hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    Require(IsSha256Text(text) == hex, "64 hexadecimal digits");

    if (size >= 16) {
        unsigned long long received = 0;
        unsigned long long total = 0;
        std::memcpy(&received, data, sizeof received);
        std::memcpy(&total, data + 8, sizeof total);
        const int percent = ProgressPercent(received, total);
        if (total == 0) {
            Require(percent == -1, "no length known");
        } else {
            const unsigned __int128 exact =
                received >= total ? 100 : static_cast<unsigned __int128>(received) * 100 / total;
            Require(percent >= 0 && percent <= 100 && static_cast<unsigned __int128>(percent) == exact,
                    "the exact share");
        }
    }
    return 0;
}
