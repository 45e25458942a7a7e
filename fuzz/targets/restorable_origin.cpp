// The rules for a forged origin and a desktop name, on wide text as a header
// gives it: what they accept is a drive path that climbs no folder up, and a
// name of one folder entry.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Once unit per byte, so the ASCII cases are easy to reach, and once as
    // 16-bit units.
    for (const std::wstring& text : {CWide(std::wstring(bytes.begin(), bytes.end())), CWide(WideUnits(bytes))}) {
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
                for (wchar_t c : part)
                    Require(c != L'/' && !IsControl(c), "no slash or control character");
                if (end == std::wstring::npos)
                    break;
                start = end + 1;
            }
        }

        if (IsPlainFileName(text.c_str())) {
            Require(!text.empty() && text != L"." && text != L"..", "names an entry");
            for (wchar_t c : text)
                Require(c != L'\\' && c != L'/' && !IsControl(c), "of the folder itself");
        }
    }
    return 0;
}
