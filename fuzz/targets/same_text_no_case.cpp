// SameTextNoCase on two texts from a stick: symmetric, true for a text with
// itself, the byte rule exactly, and never a read past length + 1 bytes.
#include "FuzzInput.h"

#include "drives/ExtensionRules.h"

#include <cstring>
#include <memory>

namespace {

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
    if (strnlen(a, roomA) != length || strnlen(b, roomB) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const int difference = SignedByte(a[i]) - SignedByte(b[i]);
        if (difference != 0 && difference != 32 && difference != -32)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t length = data[0] % 64;
    const std::vector<std::string> texts = SplitAtZero(data + 1, size - 1, 2);
    size_t roomA = 0;
    size_t roomB = 0;
    const auto a = Bounded(texts[0], length, &roomA);
    const auto b = Bounded(texts[1], length, &roomB);

    const bool same = SameTextNoCase(a.get(), b.get(), length);
    Require(same == SameTextNoCase(b.get(), a.get(), length), "symmetric");
    Require(same == Expected(a.get(), roomA, b.get(), roomB, length), "the byte rule");
    if (strnlen(a.get(), roomA) == length)
        Require(SameTextNoCase(a.get(), a.get(), length), "a text matches itself");
    return 0;
}
