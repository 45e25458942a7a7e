/*
 * Builds and reads the quarantine file header, scrambles content by a byte shift, and checks the
 * paths and names a restore may write to. MakeQuarantineHeader picks the plain form for short
 * ASCII origins and the marked UTF-8 form for any other. The header-struct ParseQuarantineHeader
 * tells the forms apart by the byte after the signature, and hands plain headers to the
 * length-only overload. IsRestorableOrigin and IsPlainFileName share IsFilePart, and
 * MakeDesktopTarget applies IsPlainFileName to the origin's last part.
 */
#include "quarantine/QuarantineRules.h"

#include "framework/WideText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>

namespace {

// Appended by MakeQuarantinePath without its terminator.
constexpr char QuarantineExtension[] = ".tw";

bool HasText(const char* text)
{
    return text != nullptr && text[0] != '\0';
}

// True when `text` fits a buffer of `room` bytes with its terminator.
bool Fits(const char* text, size_t room)
{
    // strnlen reads at most `room` bytes, so an unterminated text is never read past the buffer.
    // E.g. with room 256, 255 characters fit and 256 do not.
    return strnlen(text, room) < room;
}

bool HasText(const wchar_t* text)
{
    return text != nullptr && text[0] != L'\0';
}

bool Fits(const wchar_t* text, size_t room)
{
    // Stops at the first zero or after `room` units, the wide match of strnlen above.
    for (size_t i = 0; i < room; ++i)
        if (text[i] == L'\0')
            return true;
    return false;
}

bool IsPlainForm(const std::wstring& origin)
{
    // The plain form is bounded by the old 256-byte buffer and allows only ASCII, whose bytes read
    // the same in any code page.
    if (origin.size() >= QuarantinePathLength)
        return false;
    for (wchar_t c : origin)
        if (static_cast<unsigned long>(c) >= 0x80)
            return false;
    return true;
}

bool IsControl(wchar_t c)
{
    return static_cast<unsigned long>(c) < 0x20 || c == 0x7F;
}

wchar_t LowerAscii(wchar_t c)
{
    // Only ASCII letters are folded, so device names match in any case without depending on the
    // locale.
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
}

// Whether a path part names a device rather than a file: the platform takes
// the part up to its first dot, trailing spaces dropped, in any case, for a
// device wherever it stands ("E:\\docs\\nul.txt" is NUL). The superscript
// digits are those of the ANSI code page (bytes B9, B2, B3), here as the
// characters they are.
bool IsDeviceName(const wchar_t* part, size_t length)
{
    size_t stem = 0;
    while (stem < length && part[stem] != L'.')
        ++stem;
    // E.g. "nul  .txt" leaves a stem of 3 units, "nul".
    while (stem > 0 && part[stem - 1] == L' ')
        --stem;
    wchar_t lower[8] = {};
    // Stems under 3 or over 7 units name no device: the longest, conout$, has 7, and lower must
    // keep a zero after the stem for wcscmp.
    if (stem < 3 || stem >= sizeof lower / sizeof lower[0])
        return false;
    for (size_t i = 0; i < stem; ++i)
        lower[i] = LowerAscii(part[i]);
    for (const wchar_t* device : {L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$"})
        if (std::wcscmp(lower, device) == 0)
            return true;
    // COMn and LPTn have exactly four units: "com1" goes on to the digit check, while "com10" has
    // a stem of 5 and is no device.
    if (stem != 4 || (std::wcsncmp(lower, L"com", 3) != 0 && std::wcsncmp(lower, L"lpt", 3) != 0))
        return false;
    const wchar_t digit = lower[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

// A name part a restore may create: no separator, colon (a stream of another
// file) or control character, not a device, and not "..".
bool IsFilePart(const wchar_t* part, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const wchar_t c = part[i];
        if (c == L'\\' || c == L'/' || c == L':' || IsControl(c))
            return false;
    }
    // A lone "." passes as a path part; IsPlainFileName refuses it for a desktop name.
    return !(length == 2 && part[0] == L'.' && part[1] == L'.') && !IsDeviceName(part, length);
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
    // `header` must hold QuarantineHeaderMaxLength bytes. E.g. origin "E:\a.exe" (8 bytes) gives 8
    // + 8 + 2 = 18 bytes.
    std::memcpy(header, QuarantineSignature, QuarantineSignatureLength);
    std::memcpy(header + QuarantineSignatureLength, origin, originLength);
    std::memcpy(header + QuarantineSignatureLength + originLength, "\r\n", 2);
    return QuarantineSignatureLength + originLength + 2;
}

std::string MakeQuarantineHeader(const std::wstring& origin)
{
    // The explicit length 3 makes the search include a zero unit, which would cut the origin short
    // once it is read as a C string.
    if (origin.empty() || origin.size() >= QuarantineWidePathLength ||
        origin.find_first_of(std::wstring(L"\r\n\0", 3)) != std::wstring::npos)
        return std::string();
    if (IsPlainForm(origin)) {
        // Every unit here is below 0x80, so each narrows to the same byte.
        const std::string bytes(origin.begin(), origin.end());
        unsigned char header[QuarantineHeaderMaxLength];
        // CR and LF were refused above, and the origin is non-empty and fits, so the length is
        // never 0 here.
        const size_t length = MakeQuarantineHeader(bytes.c_str(), header);
        return std::string(reinterpret_cast<const char*>(header), length);
    }
    std::string utf8;
    if (!Utf8FromWide(origin, &utf8))
        return std::string();
    std::string header(QuarantineSignature, QuarantineSignatureLength);
    // The zero marker follows the signature. E.g. an origin with one non-ASCII letter is written
    // as signature, 0x00, its UTF-8 bytes, CR LF.
    header += static_cast<char>(QuarantineUtf8Marker);
    header += utf8;
    header += "\r\n";
    return header;
}

bool ParseQuarantineHeader(const unsigned char* data, size_t length, QuarantineHeader* header)
{
    if (header == nullptr || length <= QuarantineSignatureLength ||
        std::memcmp(data, QuarantineSignature, QuarantineSignatureLength) != 0)
        return false;
    QuarantineHeader parsed;
    // Any byte but the zero marker means the plain form, which the length-only overload checks.
    if (data[QuarantineSignatureLength] != QuarantineUtf8Marker) {
        size_t originLength = 0;
        if (!ParseQuarantineHeader(data, length, &originLength))
            return false;
        const char* origin = reinterpret_cast<const char*>(data + QuarantineSignatureLength);
        // strnlen stops at a zero byte inside the origin, so plainOrigin keeps only what precedes
        // it, while length still counts the whole line.
        parsed.plainOrigin.assign(origin, strnlen(origin, originLength));
        parsed.length = QuarantineSignatureLength + originLength + 2;
        *header = parsed;
        return true;
    }
    const size_t start = QuarantineSignatureLength + 1;
    // The line must end in CR LF, with no bare LF or zero byte before it. E.g. signature, 0x00,
    // "E:\x", CR, LF gives length 8 + 1 + 4 + 2 = 15.
    for (size_t i = start; i < length; ++i) {
        if (data[i] == '\n' || data[i] == '\0')
            return false;
        if (data[i] == '\r') {
            // An empty marked origin (CR right after the marker) is refused, as is a CR not
            // followed by LF.
            if (i == start || i + 1 >= length || data[i + 1] != '\n')
                return false;
            const std::string utf8(reinterpret_cast<const char*>(data + start), i - start);
            if (!WideFromUtf8(utf8, &parsed.origin) || parsed.origin.size() >= QuarantineWidePathLength)
                return false;
            parsed.marked = true;
            parsed.length = i + 2;
            *header = parsed;
            return true;
        }
    }
    return false;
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
            // The plain form allows at most 255 origin bytes. E.g. a CR at index 8 + 255 gives
            // 255, which is accepted; one byte later it is refused.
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
    // Unaligned loads and stores, so `data` needs no alignment; _mm_add_epi8 wraps each byte on
    // its own.
    for (; i + sizeof(__m128i) <= length; i += sizeof(__m128i)) {
        __m128i* block = reinterpret_cast<__m128i*>(data + i);
        _mm_storeu_si128(block, _mm_add_epi8(_mm_loadu_si128(block), addend16));
    }
#endif
    constexpr uint64_t Low = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t High = 0x8080808080808080ull;
    // `add` copied into each of the eight bytes, e.g. 0x81 gives 0x8181818181818181.
    const uint64_t addend = add * 0x0101010101010101ull;
    for (; i + sizeof(uint64_t) <= length; i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        // E.g. byte 0x41 plus 0x81: the low bits give 0x41 + 0x01 = 0x42, the top bits 0 xor 1 set
        // 0x80, giving 0xC2, which is 0x41 + 0x81 modulo 256.
        word = ((word & Low) + (addend & Low)) ^ ((word ^ addend) & High);
        std::memcpy(data + i, &word, sizeof word);
    }
    // The last bytes, fewer than eight, one at a time.
    for (; i < length; ++i)
        data[i] = static_cast<unsigned char>(data[i] + add);
}

bool IsRestorableOrigin(const wchar_t* origin)
{
    if (origin == nullptr || !Fits(origin, QuarantineWidePathLength))
        return false;
    // Clearing bit 0x20 folds a lower-case drive letter to upper, so "e:\" and "E:\" both pass.
    const wchar_t drive = static_cast<wchar_t>(origin[0] & ~0x20);
    if (drive < L'A' || drive > L'Z' || origin[1] != L':' || origin[2] != L'\\')
        return false;
    // Walks each part between backslashes, starting after "X:\"; the last part ends at the
    // terminator.
    for (const wchar_t* part = origin + 3;;) {
        const wchar_t* end = std::wcschr(part, L'\\');
        if (end == nullptr)
            end = part + std::wcslen(part);
        if (!IsFilePart(part, static_cast<size_t>(end - part)))
            return false;
        if (*end == L'\0')
            return true;
        part = end + 1;
    }
}

bool IsPlainFileName(const wchar_t* name)
{
    if (!HasText(name) || std::wcscmp(name, L".") == 0)
        return false;
    return IsFilePart(name, std::wcslen(name));
}

bool GetFileNamePart(const wchar_t* path, wchar_t* name)
{
    if (path == nullptr || name == nullptr)
        return false;
    const wchar_t* lastBackslash = std::wcsrchr(path, L'\\');
    // The name must fit QuarantinePathLength units with its terminator, the size of the caller's
    // buffer.
    if (lastBackslash == nullptr || !Fits(lastBackslash + 1, QuarantinePathLength))
        return false;
    std::wcscpy(name, lastBackslash + 1);
    return true;
}

bool MakeDesktopTarget(const std::wstring& desktopFolder, const wchar_t* origin, std::wstring* target)
{
    wchar_t name[QuarantinePathLength];
    if (desktopFolder.empty() || target == nullptr || !GetFileNamePart(origin, name) || !IsPlainFileName(name))
        return false;
    std::wstring made = desktopFolder;
    // desktopFolder was checked non-empty above. E.g. "C:\Users\Desk" and origin "E:\a\run.exe"
    // give "C:\Users\Desk\run.exe".
    if (made.back() != L'\\')
        made += L'\\';
    made += name;
    // A zero inside the folder text would cut the target short once it is passed as a C string.
    if (made.size() >= QuarantineWidePathLength || made.find(L'\0') != std::wstring::npos)
        return false;
    *target = made;
    return true;
}

bool MakeQuarantinePath(const std::wstring& folder, const std::wstring& name, unsigned number, std::wstring* path)
{
    if (path == nullptr || number == 0)
        return false;
    std::wstring made = folder + name;
    // E.g. folder "D:\q\", name "run.exe" and number 3 give "D:\q\run.exe(3).tw".
    if (number > 1)
        made += L"(" + std::to_wstring(number) + L")";
    made.append(QuarantineExtension, QuarantineExtension + sizeof QuarantineExtension - 1);
    if (made.size() >= QuarantineWidePathLength)
        return false;
    *path = made;
    return true;
}
