#include "quarantine/QuarantineRules.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr char QuarantineExtension[] = ".tw";

bool HasText(const char* text)
{
    return text != nullptr && text[0] != '\0';
}

// True when `text` fits a buffer of `room` bytes with its terminator.
bool Fits(const char* text, size_t room)
{
    return strnlen(text, room) < room;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Whether a path part names a device rather than a file: the platform takes
// the part up to its first dot, trailing spaces dropped, in any case, for a
// device wherever it stands ("E:\\docs\\nul.txt" is NUL). The superscript
// digits are the single bytes of the ANSI code page.
bool IsDeviceName(const char* part, size_t length)
{
    size_t stem = 0;
    while (stem < length && part[stem] != '.')
        ++stem;
    while (stem > 0 && part[stem - 1] == ' ')
        --stem;
    char lower[8] = {};
    if (stem < 3 || stem >= sizeof lower)
        return false;
    for (size_t i = 0; i < stem; ++i)
        lower[i] = LowerAscii(part[i]);
    for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$"})
        if (std::strcmp(lower, device) == 0)
            return true;
    if (stem != 4 || (std::strncmp(lower, "com", 3) != 0 && std::strncmp(lower, "lpt", 3) != 0))
        return false;
    const unsigned char digit = static_cast<unsigned char>(lower[3]);
    return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

// A name part a restore may create: no separator, colon (a stream of another
// file) or control character, not a device, and not "..".
bool IsFilePart(const char* part, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const char c = part[i];
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return !(length == 2 && part[0] == '.' && part[1] == '.') && !IsDeviceName(part, length);
}

} // namespace

size_t MakeQuarantineHeader(const char* origin, unsigned char* header)
{
    if (!HasText(origin) || !Fits(origin, QuarantinePathLength))
        return 0;
    // The header ends at the first CR LF, and a lone line end makes it no
    // header: such an origin would be read back cut short, or not at all.
    const size_t originLength = std::strlen(origin);
    if (std::memchr(origin, '\r', originLength) != nullptr || std::memchr(origin, '\n', originLength) != nullptr)
        return 0;
    std::memcpy(header, QuarantineSignature, QuarantineSignatureLength);
    std::memcpy(header + QuarantineSignatureLength, origin, originLength);
    std::memcpy(header + QuarantineSignatureLength + originLength, "\r\n", 2);
    return QuarantineSignatureLength + originLength + 2;
}

bool ParseQuarantineHeader(const unsigned char* data, size_t length, size_t* originLength)
{
    if (length < QuarantineSignatureLength || std::memcmp(data, QuarantineSignature, QuarantineSignatureLength) != 0)
        return false;
    for (size_t i = QuarantineSignatureLength; i < length; ++i) {
        if (data[i] == '\n')
            return false;
        if (data[i] == '\r') {
            const size_t origin = i - QuarantineSignatureLength;
            if (origin >= QuarantinePathLength || i + 1 >= length || data[i + 1] != '\n')
                return false;
            *originLength = origin;
            return true;
        }
    }
    return false;
}

// Sixteen bytes per step where SSE2 is there, else eight, with the low seven
// bits of each byte added without a carry into the next and the top bit then
// the exclusive or of the two top bits and that carry.
void ShiftBytes(unsigned char* data, size_t length, unsigned char add)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i addend16 = _mm_set1_epi8(static_cast<char>(add));
    for (; i + sizeof(__m128i) <= length; i += sizeof(__m128i)) {
        __m128i* block = reinterpret_cast<__m128i*>(data + i);
        _mm_storeu_si128(block, _mm_add_epi8(_mm_loadu_si128(block), addend16));
    }
#endif
    constexpr uint64_t Low = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t High = 0x8080808080808080ull;
    const uint64_t addend = add * 0x0101010101010101ull;
    for (; i + sizeof(uint64_t) <= length; i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        word = ((word & Low) + (addend & Low)) ^ ((word ^ addend) & High);
        std::memcpy(data + i, &word, sizeof word);
    }
    for (; i < length; ++i)
        data[i] = static_cast<unsigned char>(data[i] + add);
}

bool IsRestorableOrigin(const char* origin)
{
    if (origin == nullptr || !Fits(origin, QuarantinePathLength))
        return false;
    const char drive = static_cast<char>(origin[0] & ~0x20);
    if (drive < 'A' || drive > 'Z' || origin[1] != ':' || origin[2] != '\\')
        return false;
    for (const char* part = origin + 3;;) {
        const char* end = std::strchr(part, '\\');
        if (end == nullptr)
            end = part + std::strlen(part);
        if (!IsFilePart(part, static_cast<size_t>(end - part)))
            return false;
        if (*end == '\0')
            return true;
        part = end + 1;
    }
}

bool IsPlainFileName(const char* name)
{
    if (!HasText(name) || std::strcmp(name, ".") == 0)
        return false;
    return IsFilePart(name, std::strlen(name));
}

bool GetFileNamePart(const char* path, char* name)
{
    if (path == nullptr || name == nullptr)
        return false;
    const char* lastBackslash = std::strrchr(path, '\\');
    if (lastBackslash == nullptr || !Fits(lastBackslash + 1, QuarantinePathLength))
        return false;
    std::strcpy(name, lastBackslash + 1);
    return true;
}

bool MakeDesktopTarget(const char* desktopFolder, const char* origin, char* target)
{
    char name[QuarantinePathLength];
    if (!HasText(desktopFolder) || target == nullptr || !GetFileNamePart(origin, name) || !IsPlainFileName(name))
        return false;
    const size_t folderLength = std::strlen(desktopFolder);
    const char* separator = desktopFolder[folderLength - 1] == '\\' ? "" : "\\";
    char made[QuarantinePathLength];
    const int length = std::snprintf(made, sizeof made, "%s%s%s", desktopFolder, separator, name);
    if (length < 0 || static_cast<size_t>(length) >= sizeof made)
        return false;
    std::strcpy(target, made);
    return true;
}

bool MakeQuarantinePath(const char* folder, const char* name, unsigned number, char* path)
{
    if (folder == nullptr || name == nullptr || path == nullptr || number == 0)
        return false;
    char made[QuarantinePathLength];
    const int length = number == 1
                           ? std::snprintf(made, sizeof made, "%s%s%s", folder, name, QuarantineExtension)
                           : std::snprintf(made, sizeof made, "%s%s(%u)%s", folder, name, number, QuarantineExtension);
    if (length < 0 || static_cast<size_t>(length) >= sizeof made)
        return false;
    std::strcpy(path, made);
    return true;
}
