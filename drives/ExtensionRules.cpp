#include "drives/ExtensionRules.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const Extensions[ExtLast] = {
    ".exe", ".com", ".dll", ".html", ".bat", ".inf", ".pif", ".reg", ".lnk",
    ".scr", ".asp", ".js", ".vbs", ".wsf", ".wsh", ".aspx", ".htt", ".htm",
    ".htx", ".jsp", ".jse", ".ws", ".wsc", ".vb", ".vbe", ".cmd", ".hta",
};

// At most this many characters from the last dot are compared.
constexpr size_t ExtensionCopyLength = 9;

int SignedByte(char c)
{
    const int value = static_cast<unsigned char>(c);
    return value >= 0x80 ? value - 0x100 : value;
}

bool SameUnitNoCase(char a, char b)
{
    const int x = SignedByte(a);
    const int y = SignedByte(b);
    return x == y || x == y - 32 || x == y + 32;
}

// Wide text: the byte rule for two ASCII units, equality for the rest, so
// that no other character ever matches an ASCII one (U+0085 is not 'e').
bool SameUnitNoCase(wchar_t a, wchar_t b)
{
    const auto x = static_cast<unsigned long>(a);
    const auto y = static_cast<unsigned long>(b);
    if (x == y)
        return true;
    return x < 0x80 && y < 0x80 && (x + 32 == y || y + 32 == x);
}

size_t TextLength(const char* text, size_t limit)
{
    return strnlen(text, limit);
}

size_t TextLength(const wchar_t* text, size_t limit)
{
    size_t length = 0;
    while (length < limit && text[length] != L'\0')
        ++length;
    return length;
}

template <typename Char>
bool SameTextNoCaseOf(const Char* a, const Char* b, size_t length)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (TextLength(a, length + 1) != length || TextLength(b, length + 1) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (!SameUnitNoCase(a[i], b[i]))
            return false;
    return true;
}

template <typename Char>
ExtensionCode ClassifyPathTextOf(const Char* path, size_t length, FileAttributes attributes)
{
    if (attributes == AttributesUnknown || (attributes & AttributeDirectory) != 0)
        return ExtNone;
    // The last dot of the whole path, not looking at the very first character.
    size_t dot = 0;
    for (size_t i = length; i-- > 1;) {
        if (path[i] == Char('.')) {
            dot = i;
            break;
        }
    }
    if (dot == 0)
        return ExtNone;
    Char extension[ExtensionCopyLength + 1] = {};
    const size_t tail = length - dot;
    std::copy(path + dot, path + dot + (tail < ExtensionCopyLength ? tail : ExtensionCopyLength), extension);
    // A character 0 in the copy ends it. Every name of a root is classified,
    // so each candidate is compared in place, giving up at its first
    // difference, rather than copied and measured first.
    const size_t extensionLength = TextLength(extension, ExtensionCopyLength);
    for (int code = ExtExe; code <= ExtLast; ++code) {
        const char* candidate = Extensions[code - 1];
        size_t i = 0;
        while (i < extensionLength && candidate[i] != '\0' && SameUnitNoCase(extension[i], Char(candidate[i])))
            ++i;
        if (i == extensionLength && candidate[i] == '\0')
            return static_cast<ExtensionCode>(code);
    }
    return ExtNone;
}

bool HasAttribute(FileAttributes attributes, FileAttributes attribute)
{
    return attributes != AttributesUnknown && (attributes & attribute) != 0;
}

} // namespace

bool SameTextNoCase(const char* a, const char* b, size_t length)
{
    return SameTextNoCaseOf(a, b, length);
}

bool SameTextNoCase(const wchar_t* a, const wchar_t* b, size_t length)
{
    return SameTextNoCaseOf(a, b, length);
}

ExtensionCode ClassifyPathText(const char* path, size_t length, FileAttributes attributes)
{
    return ClassifyPathTextOf(path, length, attributes);
}

ExtensionCode ClassifyPathText(const wchar_t* path, size_t length, FileAttributes attributes)
{
    return ClassifyPathTextOf(path, length, attributes);
}

ExtensionCode ClassifyPathText(const std::wstring& path, FileAttributes attributes)
{
    return ClassifyPathTextOf(path.c_str(), path.size(), attributes);
}

bool IsRootThreat(ExtensionCode code, FileAttributes attributes)
{
    if (code == ExtInf)
        return true;
    return code != ExtNone && HasAttribute(attributes, AttributeHidden) &&
           !HasAttribute(attributes, AttributeDirectory);
}

bool IsDeepScanThreat(ExtensionCode code, FileAttributes attributes)
{
    switch (code) {
    case ExtNone:
        return false;
    case ExtExe:
    case ExtDll:
    case ExtHtml:
    case ExtInf:
    case ExtAspx:
    case ExtHtm:
        return HasAttribute(attributes, AttributeHidden);
    default:
        return true;
    }
}
