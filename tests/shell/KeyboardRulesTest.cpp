/*
 * Checks the keyboard rules the guard builds on. It judges an arrival broadcast from its raw bytes
 * against a trusted list and the on/off switch. It compares interface names with ASCII letters in
 * either case, and reads and writes the stored list as a run of NUL-terminated names. It adds
 * names without duplicates and builds the name shown in a question. Broadcast lays out test
 * broadcasts byte by byte, so sizes, types and terminators can be set wrong on purpose.
 */
#include "shell/KeyboardRules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Known is the only trusted name below; New is never trusted.
const char Known[] = "\\\\?\\HID#VID_046D&PID_C31C&MI_00#7&2b4c1a&0&0000#{884b96c3-56ef-11d1-bc8c-00a0c91e2ce9}";
const char New[] = "\\\\?\\HID#VID_1337&PID_D00C#8&3f0e9a&0&0000#{884b96c3-56ef-11d1-bc8c-00a0c91e2ce9}";
// A class other than the keyboard's, for a broadcast that must be judged NotKeyboard.
const unsigned char MouseClass[16] = {0x4C, 0xE4, 0x8D, 0x37, 0xEF, 0x56, 0xD1, 0x11,
                                      0xBC, 0x8C, 0x00, 0xA0, 0xC9, 0x1E, 0x2C, 0xE9};

// Writes the low 32 bits of `value` little-endian at `at`; e.g. 0x0102 becomes the bytes 02 01 00
// 00. Higher bits are dropped.
void PutNumber(std::string* bytes, std::size_t at, std::size_t value)
{
    for (int i = 0; i < 4; ++i)
        (*bytes)[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A broadcast laid out as the system sends it, with its size stated as
// `statedSize` (its true size when 0) and its name's terminator included.
std::string Broadcast(const std::string& name, const unsigned char* deviceClass = KeyboardInterfaceClass,
                      unsigned deviceType = InterfaceBroadcastType, std::size_t statedSize = 0)
{
    // Offsets used: the stated size at 0, the device type at 4, the class at 12 for 16 bytes, and
    // the name at InterfaceBroadcastNameOffset.
    std::string bytes(InterfaceBroadcastNameOffset, '\0');
    bytes += name;
    bytes += '\0';
    // Set after the name and its NUL are appended, so the true size counts the terminator.
    PutNumber(&bytes, 0, statedSize != 0 ? statedSize : bytes.size());
    PutNumber(&bytes, 4, deviceType);
    std::memcpy(&bytes[12], deviceClass, 16);
    return bytes;
}

// Lowers ASCII letters only and leaves every other byte as it is.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

TEST(JudgeKeyboardArrival, OnlyAnUnknownKeyboardWithTheGuardOnLocks)
{
    const std::vector<std::string> trusted = {Known};
    const std::string whole = Broadcast(New);
    // States one byte less and is cut to that length, so the NUL is gone and the name runs to the
    // end of the bytes.
    const std::string unterminated =
        Broadcast(New, KeyboardInterfaceClass, InterfaceBroadcastType, whole.size() - 1).substr(0, whole.size() - 1);
    // Device type 2 instead of the interface type.
    const std::string volume = Broadcast(New, KeyboardInterfaceClass, 2);
    const struct {
        const char* what;
        bool guardOn;
        std::string broadcast;
        KeyboardAction action;
        const char* name; // null: left alone
    } cases[] = {
        {"a known keyboard", true, Broadcast(Known), KeyboardAction::Trusted, Known},
        {"a known keyboard in other letter case", true, Broadcast(Lower(Known)), KeyboardAction::Trusted, nullptr},
        {"a new keyboard", true, Broadcast(New), KeyboardAction::Lock, New},
        {"a new keyboard, guard off", false, Broadcast(New), KeyboardAction::GuardOff, New},
        {"a known keyboard, guard off", false, Broadcast(Known), KeyboardAction::Trusted, Known},
        {"a mouse", true, Broadcast(New, MouseClass), KeyboardAction::NotKeyboard, nullptr},
        {"a volume", true, volume, KeyboardAction::NotKeyboard, nullptr},
        {"a known name with more after it", true, Broadcast(std::string(Known) + "x"), KeyboardAction::Lock, nullptr},
        {"a prefix of a known name", true, Broadcast(std::string(Known, 20)), KeyboardAction::Lock, nullptr},
        {"an empty name", true, Broadcast(""), KeyboardAction::NotKeyboard, nullptr},
        {"no terminator within its size", true, unterminated, KeyboardAction::NotKeyboard, nullptr},
        {"a stated size beyond its bytes", true, Broadcast(New, KeyboardInterfaceClass, 5, 4096),
         KeyboardAction::NotKeyboard, nullptr},
        {"a stated size shorter than its header", true, Broadcast(New, KeyboardInterfaceClass, 5, 12),
         KeyboardAction::NotKeyboard, nullptr},
        {"shorter than its header", true, Broadcast(New).substr(0, 20), KeyboardAction::NotKeyboard, nullptr},
        {"nothing", true, std::string(), KeyboardAction::NotKeyboard, nullptr},
    };
    for (const auto& c : cases) {
        std::string name = "untouched";
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.broadcast.data());
        // An empty case passes null with a size of 0.
        EXPECT_EQ(c.action, JudgeKeyboardArrival(c.guardOn, trusted, c.broadcast.empty() ? nullptr : bytes,
                                                 c.broadcast.size(), &name))
            << c.what;
        // A name is checked where one is given. For NotKeyboard without one, the output must be
        // left as it was.
        if (c.name != nullptr) {
            EXPECT_EQ(c.name, name) << c.what;
        } else if (c.action == KeyboardAction::NotKeyboard) {
            EXPECT_EQ("untouched", name) << c.what;
        }
    }
}

TEST(JudgeKeyboardArrival, NamesAreReadOnlyUpToTheStatedSize)
{
    // The name's terminator lies beyond the size the broadcast states.
    std::string bytes = Broadcast(New);
    // E.g. a 120-byte broadcast now states 119, so the NUL in its last byte lies outside what may
    // be read, though the buffer length covers it.
    PutNumber(&bytes, 0, bytes.size() - 1);
    std::string name = "untouched";
    EXPECT_EQ(KeyboardAction::NotKeyboard,
              JudgeKeyboardArrival(true, {}, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &name));
    EXPECT_EQ("untouched", name);
}

// Only A-Z and a-z match across case. Some pairs below differ by 32 but are not letters, so they
// must not match.
TEST(SameInterfaceName, LettersMatchInEitherCaseOtherBytesExactly)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"\\\\?\\HID#VID_1", "\\\\?\\hid#vid_1", true},
        {"ABC", "abc", true},
        {"@", "`", false}, // 0x40 and 0x60 differ by 32 but are no letters
        {"[", "{", false},
        {"\xC4", "\xE4", false}, // bytes beyond ASCII compare exactly
        {"abc", "abcd", false},
        {"", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.same, SameInterfaceName(c.a, c.b)) << c.a << " / " << c.b;
}

// The value reads back as the same names; an empty list is written as two NULs.
TEST(KeyboardList, StoredValueReadsBackAndOddValuesKeepTheirNames)
{
    const std::vector<std::string> names = {Known, New};
    const std::string value = KeyboardListValue(names);
    EXPECT_EQ(names, ParseKeyboardList(value.data(), value.size()));
    EXPECT_EQ(std::string(2, '\0'), KeyboardListValue({}));

    using Names = std::vector<std::string>;
    const struct {
        std::string value;
        Names names;
    } cases[] = {
        {std::string("a\0b\0\0", 5), {"a", "b"}},
        {std::string("a\0b", 3), {"a", "b"}},                 // no terminator at the end
        {std::string("\0\0a\0\0\0b\0\0", 9), {"a", "b"}},     // empty names skipped
        {std::string("a\0A\0a\0", 6), {"a"}},                 // the same name once
        {std::string("\0\0", 2), {}},
        {std::string(), {}},
    };
    // Parsing tolerates a missing final NUL, skips empty names and keeps only the first of names
    // that match in either case.
    for (const auto& c : cases)
        EXPECT_EQ(c.names, ParseKeyboardList(c.value.data(), c.value.size())) << c.value.size();
}

// AddKeyboard refuses a name already present in another case, an empty name, and a name with an
// embedded NUL. It appends a new name at the end.
TEST(KeyboardList, AddKeepsOneEntryPerName)
{
    std::vector<std::string> names = {Known};
    EXPECT_FALSE(AddKeyboard(&names, Lower(Known)));
    EXPECT_FALSE(AddKeyboard(&names, ""));
    EXPECT_FALSE(AddKeyboard(&names, std::string("a\0b", 3)));
    EXPECT_TRUE(AddKeyboard(&names, New));
    EXPECT_EQ((std::vector<std::string>{Known, New}), names);
}

TEST(KeyboardDisplayName, FriendlyNameFirstNeverALineOfTheDevicesOwn)
{
    // One character over the limit, so it cannot be shown whole.
    const std::string longName(MaxShownDeviceText + 1, 'k');
    // The friendly name wins unless it is empty or too long; then the interface name is shown.
    // Each control byte (CR, LF, tab, DEL) becomes '?'. An overlong interface name is cut to
    // MaxShownDeviceText characters plus "...".
    const struct {
        std::string friendly;
        std::string interfaceName;
        std::string shown;
    } cases[] = {
        {"HID Keyboard Device", New, "HID Keyboard Device"},
        {"", New, New},
        {longName, New, New},
        {"Keyboard\r\n\r\nPress OK to go on", New, "Keyboard????Press OK to go on"},
        {"Tab\there\x7F", New, "Tab?here?"},
        {"", longName, std::string(MaxShownDeviceText, 'k') + "..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, KeyboardDisplayName(c.friendly, c.interfaceName)) << c.friendly;
}

} // namespace
