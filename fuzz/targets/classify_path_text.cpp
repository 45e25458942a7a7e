// The extension classification of a path text from a stick, with any
// attributes, in bytes and in wide units: a code in range, nothing read past
// the text, the same code in either letter case, a classified text that ends
// in its extension, and for an ASCII text the same code in both forms.
#include "FuzzInput.h"

#include "drives/ExtensionRules.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const char* const Extensions[ExtLast] = {
    ".exe", ".com", ".dll", ".html", ".bat", ".inf", ".pif", ".reg", ".lnk",
    ".scr", ".asp", ".js", ".vbs", ".wsf", ".wsh", ".aspx", ".htt", ".htm",
    ".htx", ".jsp", ".jse", ".ws", ".wsc", ".vb", ".vbe", ".cmd", ".hta",
};

ExtensionCode Classify(const std::string& path, FileAttributes attributes)
{
    // Exactly the text's bytes, no terminator: the length is all the rule gets.
    std::unique_ptr<char[]> buffer(new char[path.size() + 1]);
    std::memcpy(buffer.get(), path.data(), path.size());
    return ClassifyPathText(buffer.get(), path.size(), attributes);
}

ExtensionCode Classify(const std::wstring& path, FileAttributes attributes)
{
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[path.size() + 1]);
    std::copy(path.begin(), path.end(), buffer.get());
    return ClassifyPathText(buffer.get(), path.size(), attributes);
}

void CheckWide(const std::wstring& path, FileAttributes attributes)
{
    const ExtensionCode code = Classify(path, attributes);
    Require(code >= ExtNone && code <= ExtLast, "a wide code in range");
    Require(code == Classify(UpperAscii(path), attributes), "either letter case, wide");
    if (code != ExtNone && path.find(L'\0') == std::wstring::npos) {
        const char* extension = Extensions[code - 1];
        const std::wstring wanted(extension, extension + std::strlen(extension));
        Require(path.size() > wanted.size() &&
                    SameTextNoCase(path.c_str() + path.size() - wanted.size(), wanted.c_str(), wanted.size()),
                "the wide text ends in its extension");
        Require(path.find(L'.', path.size() - wanted.size() + 1) == std::wstring::npos, "after the last dot, wide");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    FileAttributes attributes = 0;
    std::memcpy(&attributes, data, sizeof attributes);
    const std::string path(reinterpret_cast<const char*>(data) + 4, size - 4);

    const ExtensionCode code = Classify(path, attributes);
    Require(code >= ExtNone && code <= ExtLast, "a code in range");
    if (attributes == AttributesUnknown || (attributes & AttributeDirectory) != 0)
        Require(code == ExtNone, "folders and unreadable entries are not classified");
    Require(code == Classify(UpperAscii(path), attributes), "either letter case");
    if (code != ExtNone && path.find('\0') == std::string::npos) {
        const char* extension = Extensions[code - 1];
        const size_t length = std::strlen(extension);
        Require(path.size() > length && SameTextNoCase(path.c_str() + path.size() - length, extension, length),
                "the text ends in its extension");
        Require(path.find('.', path.size() - length + 1) == std::string::npos, "after the last dot");
    }
    CheckWide(WideUnits(path), attributes);
    if (IsAsciiText(path))
        Require(code == Classify(std::wstring(path.begin(), path.end()), attributes), "ASCII: wide agrees with bytes");
    if (IsRootThreat(code, attributes) || IsDeepScanThreat(code, attributes))
        Require(code != ExtNone, "only a classified file is a threat");
    return 0;
}
