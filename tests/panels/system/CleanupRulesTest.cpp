// The disk cleanup's rules on path texts: free of windows.h, so they run in
// the native build under the sanitizers too.
#include "panels/system/CleanupRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(IsSweepableFolder, NeverARootTheProfileTheSystemOrWhatHoldsThem)
{
    const std::vector<std::string> kept = {"C:\\users\\root\\", "C:\\windows\\", "C:\\windows\\system32\\"};
    const struct {
        const char* folder;
        bool sweepable;
    } cases[] = {
        {"C:\\users\\root\\Temp\\", true},
        {"C:\\users\\root\\AppData\\Local\\Microsoft\\Windows\\INetCookies\\", true},
        {"C:\\windows\\temp\\", true},
        {"D:\\scratch\\", true},
        {"C:\\usersx\\", true},
        {"\\\\server\\share\\temp\\", true},
        {"C:\\users\\root\\", false},   // the profile: TMP and TEMP unset
        {"c:\\USERS\\ROOT\\", false},   // whatever the case
        {"C:\\users\\", false},         // holds the profile
        {"C:\\windows\\", false},
        {"C:\\windows\\system32\\", false},
        {"C:\\", false},
        {"d:\\", false},
        {"\\\\server\\share\\", false},
        {"\\\\server\\", false},
        {"\\\\?\\C:\\Temp\\", false},
        {"C:\\Temp\\..\\users\\", false},
        {"C:\\Temp", false}, // not normalized
        {"Temp\\", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.sweepable, IsSweepableFolder(c.folder, kept)) << c.folder;
}

TEST(PlainFinalPath, DriveAndSharePathsOnly)
{
    const struct {
        const char* reported;
        const char* plain;
    } cases[] = {
        {"\\\\?\\C:\\users\\root\\Temp", "C:\\users\\root\\Temp"},
        {"\\\\?\\z:\\", "z:\\"},
        {"\\\\?\\UNC\\server\\share\\temp", "\\\\server\\share\\temp"},
        {"\\\\?\\unc\\server\\share", "\\\\server\\share"},
        {"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\Temp", ""},
        {"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\Temp", ""},
        {"C:\\users\\root\\Temp", ""},
        {"\\\\?\\", ""},
        {"\\\\?\\1:\\x", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.plain, PlainFinalPath(c.reported)) << c.reported;
}

TEST(IsWithinFolder, TheFolderAndWhatLiesBelowItNothingBeside)
{
    const struct {
        const char* path;
        const char* folder;
        bool within;
        bool below;
    } cases[] = {
        {"C:\\users\\root\\Temp\\a.tmp", "C:\\users\\root\\Temp", true, true},
        {"C:\\users\\root\\Temp\\a.tmp", "C:\\users\\root\\Temp\\", true, true},
        {"c:\\USERS\\root\\temp\\sub\\a.tmp", "C:\\users\\root\\Temp", true, true},
        {"C:\\users\\root\\Temp", "C:\\users\\root\\Temp\\", true, false},
        {"C:\\users\\root\\Temp\\", "C:\\users\\root\\Temp", true, false},
        {"C:\\users\\root\\Temp2\\a.tmp", "C:\\users\\root\\Temp", false, false}, // a sibling with a longer name
        {"C:\\users\\root\\Tem", "C:\\users\\root\\Temp", false, false},
        {"C:\\users\\root\\Documents\\a.doc", "C:\\users\\root\\Temp", false, false},
        {"C:\\users\\root\\Temp\\..\\Documents\\a.doc", "C:\\users\\root\\Temp", false, false},
        {"C:\\users\\root\\Temp\\.\\a.tmp", "C:\\users\\root\\Temp", false, false},
        {"C:\\users\\root\\Temp\\..", "C:\\users\\root\\Temp", false, false},
        {"C:\\users\\root\\Temp\\\\", "C:\\users\\root\\Temp", false, false},
        {"C:\\x", "C:\\", true, true},
        {"", "C:\\users\\root\\Temp", false, false},
        {"C:\\users\\root\\Temp\\a", "", false, false},
        // Only ASCII letters fold: other bytes must be equal.
        {"C:\\users\\\xC9mile\\Temp\\a", "C:\\users\\\xE9mile\\Temp", false, false},
        {"C:\\users\\[x]\\Temp\\a", "C:\\users\\{x}\\Temp", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.within, IsWithinFolder(c.path, c.folder)) << c.path << " in " << c.folder;
        EXPECT_EQ(c.below, IsBelowFolder(c.path, c.folder)) << c.path << " below " << c.folder;
    }
}

TEST(IsInSweepPlace, OnlyInsideOneOfThePlaces)
{
    const std::vector<std::string> places = {"C:\\users\\root\\AppData\\Local\\Temp", "C:\\windows\\Temp"};
    const struct {
        const char* folder;
        bool swept;
    } cases[] = {
        {"C:\\users\\root\\AppData\\Local\\Temp", true},
        {"C:\\users\\root\\AppData\\Local\\Temp\\setup-1\\", true},
        {"C:\\windows\\temp\\", true},
        {"C:\\ProgramData\\", false},
        {"C:\\Program Files (x86)\\", false},
        {"C:\\users\\root\\AppData\\Local\\", false},
        {"C:\\users\\root\\Documents\\", false},
        {"C:\\windows\\", false},
        {"C:\\users\\root\\AppData\\Local\\Temp\\..\\..\\", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.swept, IsInSweepPlace(c.folder, places)) << c.folder;
    EXPECT_FALSE(IsInSweepPlace("C:\\users\\root\\AppData\\Local\\Temp\\", {}));
}

} // namespace
