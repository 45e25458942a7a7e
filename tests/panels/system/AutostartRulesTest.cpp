// The autostart manager's pure rules, as tables; built natively under the
// sanitizers as well.
#include "panels/system/AutostartRules.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseLocation, SplitsRootAndKeyPath)
{
    const struct {
        const char* location;
        RegistryRootCode root;
        const char* path;
    } cases[] = {
        {"HKEY_CURRENT_USER\\Software\\Run", RootCurrentUser, "Software\\Run"},
        {"hkey_current_user\\Software\\Run", RootCurrentUser, "Software\\Run"},
        {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", RootLocalMachine,
         "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"},
        {"Hkey_Local_Machine\\x", RootLocalMachine, "x"},
        // One separating character is skipped, whatever it is.
        {"HKEY_CURRENT_USER/Software", RootCurrentUser, "Software"},
        {"HKEY_CURRENT_USER", RootCurrentUser, ""},
        {"HKEY_CURRENT_USER\\", RootCurrentUser, ""},
        {"HKEY_LOCAL_MACHINE", RootLocalMachine, ""},
        {"HKEY_CLASSES_ROOT\\txtfile", RootNone, ""},
        {"HKEY_CURRENT_USE", RootNone, ""},
        {"HKEY_LOCAL", RootNone, ""},
        {"", RootNone, ""},
    };
    for (const auto& c : cases) {
        const ParsedLocation parsed = ParseLocation(c.location);
        EXPECT_EQ(c.root, parsed.root) << c.location;
        EXPECT_EQ(c.path, parsed.path) << c.location;
    }
}

TEST(RegistryDataText, EndsAtTheFirstZeroOrTheLengthRead)
{
    const struct {
        const char* bytes;
        size_t length;
        const char* text;
    } cases[] = {
        {"abc\0", 4, "abc"},
        {"abcdefgh", 3, "abc"}, // no terminator: nothing past the length is read
        {"ABC\0", 4, "ABC"},    // a number 0x00434241 shows its bytes
        {"a\0b\0\0", 5, "a"},   // a multi-string shows its first text
        {"\0abc", 4, ""},
        {"abc", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, RegistryDataText(reinterpret_cast<const unsigned char*>(c.bytes), c.length)) << c.bytes;
    EXPECT_EQ("", RegistryDataText(nullptr, 4));
}

} // namespace
