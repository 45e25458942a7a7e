// The rules for a forged origin and a desktop name: what they accept is a
// drive path that climbs no folder up, and a name of one folder entry.
#include "FuzzInput.h"

#include "quarantine/QuarantineRules.h"

#include <cstring>

namespace {

bool IsControl(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = CText(std::string(reinterpret_cast<const char*>(data), size));

    if (IsRestorableOrigin(text.c_str())) {
        Require(text.size() < QuarantinePathLength, "fits the path buffer");
        const char drive = UpperAscii(text[0]);
        Require(drive >= 'A' && drive <= 'Z' && text[1] == ':' && text[2] == '\\', "begins with a drive's root");
        size_t start = 3;
        for (;;) {
            const size_t end = text.find('\\', start);
            const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            Require(part != "..", "climbs no folder up");
            for (char c : part)
                Require(c != '/' && !IsControl(c), "no slash or control character");
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }

    if (IsPlainFileName(text.c_str())) {
        Require(!text.empty() && text != "." && text != "..", "names an entry");
        for (char c : text)
            Require(c != '\\' && c != '/' && !IsControl(c), "of the folder itself");
    }
    return 0;
}
