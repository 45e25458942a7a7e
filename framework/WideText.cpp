/*
 * Converts between wide text and UTF-8 by hand, one code point at a time, so a lone surrogate
 * passes through in its three-byte form instead of being replaced. Also adds and strips the
 * long-path prefixes. Both converters build into a local string and assign the output only after
 * the whole input has been accepted.
 */
#include "framework/WideText.h"

namespace {

constexpr unsigned long HighSurrogateFirst = 0xD800;
constexpr unsigned long LowSurrogateFirst = 0xDC00;
constexpr unsigned long SurrogateEnd = 0xE000;
constexpr unsigned long LastCodePoint = 0x10FFFF;

const wchar_t LongPrefix[] = L"\\\\?\\";
const wchar_t LongUncPrefix[] = L"\\\\?\\UNC\\";

bool IsHigh(unsigned long unit)
{
    return unit >= HighSurrogateFirst && unit < LowSurrogateFirst;
}

bool IsLow(unsigned long unit)
{
    return unit >= LowSurrogateFirst && unit < SurrogateEnd;
}

// Writes `value` in its shortest UTF-8 form; callers pass at most 0x10FFFF, so four bytes are the
// most. For example, 0xE9 takes the second branch and gives 0xC3 0xA9.
void Append(unsigned long value, std::string* out)
{
    if (value < 0x80) {
        out->push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        out->push_back(static_cast<char>(0xC0 | value >> 6));
        out->push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | value >> 12));
        out->push_back(static_cast<char>(0x80 | (value >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | value >> 18));
        out->push_back(static_cast<char>(0x80 | (value >> 12 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (value >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

// With 16-bit units, a value from 0x10000 up becomes a pair. 0x1F600 minus 0x10000 is 0xF600,
// which gives 0xD83D and 0xDE00.
void AppendCodePoint(unsigned long value, std::wstring* out)
{
    if (value >= 0x10000 && sizeof(wchar_t) == 2) {
        value -= 0x10000;
        out->push_back(static_cast<wchar_t>(HighSurrogateFirst + (value >> 10)));
        out->push_back(static_cast<wchar_t>(LowSurrogateFirst + (value & 0x3FF)));
    } else {
        out->push_back(static_cast<wchar_t>(value));
    }
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    // Compares the text's first prefix-length characters with the whole prefix, so a text shorter
    // than the prefix never matches.
    return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

} // namespace

bool Utf8FromWide(const std::wstring& text, std::string* utf8)
{
    if (utf8 == nullptr)
        return false;
    std::string made;
    made.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned long unit = static_cast<unsigned long>(text[i]);
        // Where wchar_t is a signed 32-bit type, a negative unit widens to a huge unsigned value.
        // The mask keeps only its 32 bits for the range check.
        if (sizeof(wchar_t) == 4)
            unit &= 0xFFFFFFFFul;
        if (unit > LastCodePoint)
            return false;
        // With 32-bit units (not this platform's) every unit stands alone.
        if (sizeof(wchar_t) == 2 && IsHigh(unit) && i + 1 < text.size() && IsLow(static_cast<unsigned long>(text[i + 1]))) {
            // Joins a high unit and the low unit after it: 0xD83D, 0xDE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600. A high unit with no low unit after it is written alone.
            unit = 0x10000 + ((unit - HighSurrogateFirst) << 10) +
                   (static_cast<unsigned long>(text[i + 1]) - LowSurrogateFirst);
            // Skips the low unit that was just consumed.
            ++i;
        }
        Append(unit, &made);
    }
    *utf8 = made;
    return true;
}

bool WideFromUtf8(const std::string& utf8, std::wstring* text)
{
    if (text == nullptr)
        return false;
    std::wstring made;
    made.reserve(utf8.size());
    bool lastWasHigh = false;
    // Each pass reads one whole sequence from its lead byte, then advances by that sequence's
    // length.
    for (size_t i = 0; i < utf8.size();) {
        const unsigned long lead = static_cast<unsigned char>(utf8[i]);
        size_t length = 0;
        unsigned long value = 0;
        unsigned long least = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
            value = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            value = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
            value = lead & 0x07;
            least = 0x10000;
        } else {
            // Refused as leads: continuation bytes 0x80 to 0xBF, 0xC0 and 0xC1 (which could only
            // start overlong two-byte forms), and bytes from 0xF5 up (beyond U+10FFFF).
            return false;
        }
        // A sequence cut off by the end of the text is refused; the subtraction cannot wrap
        // because i is below the size.
        if (utf8.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned long next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = value << 6 | (next & 0x3F);
        }
        // `least` catches overlong forms: E0 80 80 decodes to 0, but a three-byte form needs at
        // least 0x800.
        if (value < least || value > LastCodePoint)
            return false;
        // A pair written as two lone halves has a shorter form: only that one is read.
        if (sizeof(wchar_t) == 2 && lastWasHigh && IsLow(value))
            return false;
        // Remembers a high surrogate decoded alone, so that a low one on the next pass is refused.
        lastWasHigh = IsHigh(value);
        AppendCodePoint(value, &made);
        i += length;
    }
    *text = made;
    return true;
}

std::wstring LongPathForm(const std::wstring& path)
{
    // A path in the UNC long form also starts with the plain prefix, so one test covers both
    // forms.
    if (path.size() < OrdinaryPathLimit || StartsWith(path, LongPrefix))
        return path;
    // Only an absolute drive path such as "C:\dir" takes the plain prefix; "C:dir", which is
    // relative to the drive's current folder, does not.
    const bool drive = path.size() > 2 && path[1] == L':' && path[2] == L'\\' &&
                       ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    if (drive)
        return LongPrefix + path;
    // Drops the two leading backslashes: "\\srv\s\f" becomes "\\?\UNC\srv\s\f".
    if (StartsWith(path, L"\\\\"))
        return LongUncPrefix + path.substr(2);
    return path;
}

std::wstring OrdinaryPathForm(const std::wstring& path)
{
    // The UNC form is tested first because it also begins with the plain prefix. Otherwise only
    // four characters would be stripped.
    if (StartsWith(path, LongUncPrefix))
        return L"\\\\" + path.substr(std::char_traits<wchar_t>::length(LongUncPrefix));
    if (StartsWith(path, LongPrefix))
        return path.substr(std::char_traits<wchar_t>::length(LongPrefix));
    return path;
}
