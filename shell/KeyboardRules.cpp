/*
 * Parses the bytes of a device-interface broadcast and the stored multi-string list of trusted
 * keyboards, and turns an arrival into a KeyboardAction. JudgeKeyboardArrival reads the broadcast,
 * compares its class bytes with KeyboardInterfaceClass, then looks the name up in the trusted list
 * with SameInterfaceName, which ignores the case of A-Z only. ParseKeyboardList and
 * KeyboardListValue convert between the stored value and a list of names. Reading a list goes
 * through AddKeyboard, so empty names and duplicates are dropped. No function keeps state between
 * calls.
 */
#include "shell/KeyboardRules.h"

#include <cstring>

// {884B96C3-56EF-11D1-BC8C-00A0C91E2CE9}, in the byte order of its structure:
// the first three fields little-endian.
const unsigned char KeyboardInterfaceClass[16] = {0xC3, 0x96, 0x4B, 0x88, 0xEF, 0x56, 0xD1, 0x11,
                                                  0xBC, 0x8C, 0x00, 0xA0, 0xC9, 0x1E, 0x2C, 0xE9};

namespace {

// Assembles a little-endian 32-bit number byte by byte, so the result does not depend on the
// host's byte order; the caller must have four bytes readable.
std::size_t ReadNumber(const unsigned char* data)
{
    return static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8 |
           static_cast<std::size_t>(data[2]) << 16 | static_cast<std::size_t>(data[3]) << 24;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytes below 0x20 and 0x7F become '?', while bytes from 0x80 up stay as they are; for example
// "A\nB" becomes "A?B".
std::string Shown(const std::string& text)
{
    std::string shown = text;
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return shown;
}

} // namespace

bool ReadInterfaceBroadcast(const unsigned char* data, std::size_t length, InterfaceBroadcast* broadcast)
{
    // The fixed header plus at least one name byte must be readable before the stated size at
    // offset 0 is trusted.
    if (data == nullptr || length < InterfaceBroadcastNameOffset + 1)
        return false;
    const std::size_t size = ReadNumber(data);
    // Every later read stays within the stated size, so a size larger than `length` is refused;
    // the device type at offset 4 must match.
    if (size > length || size < InterfaceBroadcastNameOffset + 1 || ReadNumber(data + 4) != InterfaceBroadcastType)
        return false;
    const char* name = reinterpret_cast<const char*>(data + InterfaceBroadcastNameOffset);
    // For example, a stated size of 40 leaves 12 bytes for the name; a name with no zero among
    // them, or a zero as its first byte, is refused.
    const std::size_t room = size - InterfaceBroadcastNameOffset;
    const void* end = std::memchr(name, 0, room);
    if (end == nullptr || end == name)
        return false;
    // `broadcast` is written only here, after every check has passed, so a failed read leaves it
    // as it was.
    std::memcpy(broadcast->classGuid, data + 12, sizeof broadcast->classGuid);
    broadcast->name.assign(name, static_cast<const char*>(end));
    return true;
}

bool SameInterfaceName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

bool IsTrustedKeyboard(const std::vector<std::string>& trusted, const std::string& name)
{
    for (const std::string& known : trusted)
        if (SameInterfaceName(known, name))
            return true;
    return false;
}

KeyboardAction JudgeKeyboardArrival(bool guardOn, const std::vector<std::string>& trusted,
                                    const unsigned char* broadcast, std::size_t length, std::string* name)
{
    InterfaceBroadcast arrived;
    // The short-circuit means the class bytes are compared only after a successful read.
    if (!ReadInterfaceBroadcast(broadcast, length, &arrived) ||
        std::memcmp(arrived.classGuid, KeyboardInterfaceClass, sizeof KeyboardInterfaceClass) != 0)
        return KeyboardAction::NotKeyboard;
    *name = arrived.name;
    if (IsTrustedKeyboard(trusted, arrived.name))
        return KeyboardAction::Trusted;
    return guardOn ? KeyboardAction::Lock : KeyboardAction::GuardOff;
}

std::vector<std::string> ParseKeyboardList(const char* data, std::size_t length)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    // `i` reaches `length` itself so that a last name without a terminator is still added. For
    // example, "ab\0\0cd" of 6 bytes adds "ab", skips the empty name at index 3 and adds "cd" at i
    // == 6.
    for (std::size_t i = 0; i <= length; ++i) {
        if (i < length && data[i] != '\0')
            continue;
        if (i > start)
            AddKeyboard(&names, std::string(data + start, i - start));
        start = i + 1;
    }
    return names;
}

std::string KeyboardListValue(const std::vector<std::string>& names)
{
    if (names.empty())
        return std::string(2, '\0'); // as the system writes an empty list
    std::string value;
    for (const std::string& name : names) {
        value += name;
        value += '\0';
    }
    value += '\0';
    return value;
}

bool AddKeyboard(std::vector<std::string>* names, const std::string& name)
{
    // A name holding a zero byte would split into two names once stored, so it is refused along
    // with empty names; the duplicate check ignores case.
    if (name.empty() || name.find('\0') != std::string::npos || IsTrustedKeyboard(*names, name))
        return false;
    names->push_back(name);
    return true;
}

std::string KeyboardDisplayName(const std::string& friendlyName, const std::string& interfaceName)
{
    // A friendly name longer than the limit falls back to the interface name rather than being
    // cut. The dots are appended after Shown, so they are never replaced.
    if (!friendlyName.empty() && friendlyName.size() <= MaxShownDeviceText)
        return Shown(friendlyName);
    if (interfaceName.size() <= MaxShownDeviceText)
        return Shown(interfaceName);
    // Cut with a visible mark, so that it never reads as another device's name.
    return Shown(interfaceName.substr(0, MaxShownDeviceText)) + "...";
}
