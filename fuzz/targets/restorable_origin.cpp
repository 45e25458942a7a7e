// The rules for a forged origin and a desktop name: what they accept is a
// drive path that climbs no folder up and names no stream or device, and a
// name of one folder entry.
#include "FuzzInput.h"

#include "quarantine/QuarantineRules.h"

#include <cstring>
#include <initializer_list>

namespace {

bool IsControl(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// Whether a part would open a device: its text before the first dot, trailing
// spaces dropped, is one of the reserved names in any case.
bool NamesDevice(const std::string& part)
{
    std::string stem = part.substr(0, part.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    stem = UpperAscii(stem);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (stem == device)
            return true;
    if (stem.size() != 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0))
        return false;
    return std::strchr("0123456789\xB9\xB2\xB3", stem[3]) != nullptr && stem[3] != '\0';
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
            Require(!NamesDevice(part), "names no device");
            for (char c : part)
                Require(c != '/' && c != ':' && !IsControl(c), "no slash, stream or control character");
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }

    if (IsPlainFileName(text.c_str())) {
        Require(!text.empty() && text != "." && text != ".." && !NamesDevice(text), "names an entry");
        for (char c : text)
            Require(c != '\\' && c != '/' && c != ':' && !IsControl(c), "of the folder itself");
    }
    return 0;
}
