// SameTextNoCase on two texts from a stick: symmetric, true for a text with
// itself, the byte rule exactly, and never a read past length + 1 bytes; the
// wide form the same with its unit rule, and on ASCII texts as the bytes.
#include "FuzzInput.h"

#include "drives/ExtensionRules.h"

#include <cstring>
#include <memory>

namespace {

// Bytes are compared as signed values, so the high bytes 0xE1 and 0xC1 differ by -31 - (-63) = 32,
// just as 'a' (97) and 'A' (65) do.
int SignedByte(char c)
{
    return static_cast<signed char>(c);
}

// A buffer of exactly the bytes the rule may read: length + 1 of them, or
// fewer when the text ends before.
std::unique_ptr<char[]> Bounded(const std::string& bytes, size_t length, size_t* room)
{
    *room = bytes.size() > length ? length + 1 : bytes.size() + 1;
    std::unique_ptr<char[]> buffer(new char[*room]);
    std::memcpy(buffer.get(), bytes.data(), *room <= bytes.size() ? *room : bytes.size());
    if (*room > bytes.size())
        buffer[bytes.size()] = '\0';
    return buffer;
}

bool Expected(const char* a, size_t roomA, const char* b, size_t roomB, size_t length)
{
    // strnlen stops at the room, so this check never reads past the buffer; a match needs both
    // texts to be exactly length bytes, since a longer text yields length + 1 here.
    if (strnlen(a, roomA) != length || strnlen(b, roomB) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const int difference = SignedByte(a[i]) - SignedByte(b[i]);
        if (difference != 0 && difference != 32 && difference != -32)
            return false;
    }
    return true;
}

std::unique_ptr<wchar_t[]> BoundedWide(const std::wstring& units, size_t length, size_t* room)
{
    *room = units.size() > length ? length + 1 : units.size() + 1;
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[*room]);
    // Units past the text are zero, so a short text ends inside the buffer just as the byte form
    // does.
    for (size_t i = 0; i < *room; ++i)
        buffer[i] = i < units.size() ? units[i] : L'\0';
    return buffer;
}

size_t WideLength(const wchar_t* text, size_t room)
{
    size_t length = 0;
    while (length < room && text[length] != L'\0')
        ++length;
    return length;
}

bool ExpectedWide(const wchar_t* a, size_t roomA, const wchar_t* b, size_t roomB, size_t length)
{
    if (WideLength(a, roomA) != length || WideLength(b, roomB) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const long x = static_cast<long>(a[i]);
        const long y = static_cast<long>(b[i]);
        const bool ascii = x < 0x80 && y < 0x80;
        // Units that differ by 32 fold together only when both are below 0x80; any other pair must
        // be equal.
        if (x != y && !(ascii && (x - y == 32 || y - x == 32)))
            return false;
    }
    return true;
}

void CheckWide(const std::string& bytesA, const std::string& bytesB, size_t length)
{
    size_t roomA = 0;
    size_t roomB = 0;
    const auto a = BoundedWide(WideUnits(bytesA), length, &roomA);
    const auto b = BoundedWide(WideUnits(bytesB), length, &roomB);
    const bool same = SameTextNoCase(a.get(), b.get(), length);
    Require(same == SameTextNoCase(b.get(), a.get(), length), "symmetric, wide");
    Require(same == ExpectedWide(a.get(), roomA, b.get(), roomB, length), "the unit rule");
    if (WideLength(a.get(), roomA) == length)
        Require(SameTextNoCase(a.get(), a.get(), length), "a wide text matches itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks a length from 0 to 63, and the rest splits at a zero byte into the two
    // texts.
    const size_t length = data[0] % 64;
    const std::vector<std::string> texts = SplitAtZero(data + 1, size - 1, 2);
    size_t roomA = 0;
    size_t roomB = 0;
    const auto a = Bounded(texts[0], length, &roomA);
    const auto b = Bounded(texts[1], length, &roomB);

    const bool same = SameTextNoCase(a.get(), b.get(), length);
    Require(same == SameTextNoCase(b.get(), a.get(), length), "symmetric");
    Require(same == Expected(a.get(), roomA, b.get(), roomB, length), "the byte rule");
    // Only a text of exactly length bytes is required to match itself.
    if (strnlen(a.get(), roomA) == length)
        Require(SameTextNoCase(a.get(), a.get(), length), "a text matches itself");
    CheckWide(texts[0], texts[1], length);
    // ASCII texts widened one unit per byte must get the same verdict from the wide form as the
    // bytes got.
    if (IsAsciiText(texts[0]) && IsAsciiText(texts[1])) {
        const std::wstring wideA(texts[0].begin(), texts[0].end());
        const std::wstring wideB(texts[1].begin(), texts[1].end());
        size_t roomWideA = 0;
        size_t roomWideB = 0;
        const auto boundedA = BoundedWide(wideA, length, &roomWideA);
        const auto boundedB = BoundedWide(wideB, length, &roomWideB);
        Require(same == SameTextNoCase(boundedA.get(), boundedB.get(), length), "ASCII: wide agrees with bytes");
    }
    return 0;
}
