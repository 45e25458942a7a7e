// What the fuzz targets share: the fuzzer's bytes cut into the texts a rule
// takes, and a check that ends the run when an invariant does not hold (the
// fuzzer then keeps the input as a finding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline void Require(bool holds, const char* invariant)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", invariant);
        std::abort();
    }
}

// The bytes cut at every zero byte, as a C text would end there: at most
// `count` parts, the last one taking the rest (zero bytes included).
inline std::vector<std::string> SplitAtZero(const uint8_t* data, size_t size, size_t count)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i < size && parts.size() + 1 < count; ++i) {
        if (data[i] == 0) {
            parts.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
            start = i + 1;
        }
    }
    parts.emplace_back(reinterpret_cast<const char*>(data) + start, size - start);
    while (parts.size() < count)
        parts.emplace_back();
    return parts;
}

// The text up to its first zero byte, as the platform's calls would see it.
inline std::string CText(const std::string& text)
{
    return std::string(text.c_str());
}

inline char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string UpperAscii(std::string text)
{
    for (char& c : text)
        c = UpperAscii(c);
    return text;
}

// The bytes as 16-bit little-endian code units, as the platform's wide calls
// hand a name over (an odd last byte is left out).
inline std::wstring WideUnits(const std::string& bytes)
{
    std::wstring units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    return units;
}

inline bool IsAsciiText(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

inline std::wstring UpperAscii(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}
