// The rules for a forged origin and a desktop name, on wide text as a header
// gives it: what they accept is a drive path that climbs no folder up and
// names no stream or device, and a name of one folder entry.
#include "FuzzInput.h"

#include "quarantine/QuarantineRules.h"

#include <cstring>

namespace {

bool IsControl(wchar_t c)
{
    return static_cast<unsigned long>(c) < 0x20 || c == 0x7F;
}

// The text up to its first zero unit.
std::wstring CWide(const std::wstring& text)
{
    return std::wstring(text.c_str());
}

// Whether a part would open a device: its text before the first dot, trailing
// spaces dropped, is one of the reserved names in any case.
bool NamesDevice(const std::wstring& part)
{
    std::wstring stem = part.substr(0, part.find(L'.'));
    while (!stem.empty() && stem.back() == L' ')
        stem.pop_back();
    for (wchar_t& c : stem)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - 32);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (stem == device)
            return true;
    if (stem.size() != 4 || (stem.compare(0, 3, L"COM") != 0 && stem.compare(0, 3, L"LPT") != 0))
        return false;
    return std::wstring(L"0123456789\u00B9\u00B2\u00B3").find(stem[3]) != std::wstring::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::wstring perByte;
    for (unsigned char c : bytes)
        perByte.push_back(static_cast<wchar_t>(c));
    // Once unit per byte, so the ASCII cases (and the superscript digits of
    // the ANSI code page) are easy to reach, and once as 16-bit units.
    for (const std::wstring& text : {CWide(perByte), CWide(WideUnits(bytes))}) {
        if (IsRestorableOrigin(text.c_str())) {
            Require(text.size() < QuarantineWidePathLength, "fits the path room");
            const wchar_t drive = text[0] >= L'a' && text[0] <= L'z' ? static_cast<wchar_t>(text[0] - 32) : text[0];
            Require(drive >= L'A' && drive <= L'Z' && text[1] == L':' && text[2] == L'\\',
                    "begins with a drive's root");
            size_t start = 3;
            for (;;) {
                const size_t end = text.find(L'\\', start);
                const std::wstring part =
                    text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
                Require(part != L"..", "climbs no folder up");
                Require(!NamesDevice(part), "names no device");
                for (wchar_t c : part)
                    Require(c != L'/' && c != L':' && !IsControl(c), "no slash, stream or control character");
                if (end == std::wstring::npos)
                    break;
                start = end + 1;
            }
        }

        if (IsPlainFileName(text.c_str())) {
            Require(!text.empty() && text != L"." && text != L".." && !NamesDevice(text), "names an entry");
            for (wchar_t c : text)
                Require(c != L'\\' && c != L'/' && c != L':' && !IsControl(c), "of the folder itself");
        }
    }
    return 0;
}
