/*
 * Loads string-table texts of any length, formats printf-style text into std::string, and converts
 * between the ANSI code page and wide text. FormatText and FormatResString share one helper that
 * measures the text with a copied va_list before writing it; FormatResString uses a loaded
 * resource as the format.
 */
#include "framework/Strings.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

std::string LoadResString(UINT id, HINSTANCE module)
{
    if (module == nullptr)
        module = GetModuleHandleA(nullptr);
    // LoadStringA truncates silently; a result that fills the buffer may have
    // been cut, so grow until the text is shorter than the room given.
    std::vector<char> buffer(256);
    for (;;) {
        const int copied = LoadStringA(module, id, buffer.data(), static_cast<int>(buffer.size()));
        // Zero means there is no such entry, so the result is an empty string.
        if (copied <= 0)
            return std::string();
        // Example: with 256 characters of room, a 100-character text returns 100 and is kept. A
        // text that fills the buffer returns 255, so the buffer doubles to 512 and the load is
        // repeated.
        if (static_cast<size_t>(copied) < buffer.size() - 1)
            return std::string(buffer.data(), static_cast<size_t>(copied));
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string FormatArguments(const char* format, va_list args)
{
    va_list count;
    // The measuring pass consumes a copy, leaving args unused for the writing pass.
    va_copy(count, args);
    const int length = std::vsnprintf(nullptr, 0, format, count);
    va_end(count);
    std::string text;
    if (length > 0) {
        // One extra byte holds vsnprintf's terminator and is trimmed afterwards. A length of zero,
        // or a negative result on a format error, gives an empty string.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(&text[0], text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    return text;
}
#pragma GCC diagnostic pop

} // namespace

std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatArguments(format, args);
    va_end(args);
    return text;
}

std::string FormatResString(UINT id, ...)
{
    const std::string format = LoadResString(id);
    va_list args;
    va_start(args, id);
    std::string text = FormatArguments(format.c_str(), args);
    va_end(args);
    return text;
}

std::wstring WideFromAnsi(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // The first call, without a buffer, measures the result. Because the length is passed
    // explicitly, the count covers only the given characters and no terminator.
    const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (count <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], count);
    return wide;
}

std::string AnsiFromWide(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int length =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string ansi(static_cast<size_t>(length), '\0');
    // The same measure-then-convert pattern is used; characters the code page lacks become the
    // default character.
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &ansi[0], length, nullptr, nullptr);
    return ansi;
}
