// What a deleted row of the shared threat list shows: "Deleted" only for a
// file that is surely gone, whatever the quarantine reported.
#include "drives/DrivesRes.h"
#include "panels/ThreatListPanel.h"
#include "quarantine/QuarantineStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// A drive letter no drive has: its root cannot be read, as after a stick was
// pulled out.
std::string AbsentRoot()
{
    const DWORD present = GetLogicalDrives();
    for (char letter = 'Z'; letter >= 'D'; --letter)
        if ((present & (1UL << (letter - 'A'))) == 0)
            return std::string(1, letter) + ":\\";
    return std::string();
}

enum class Before { Plain, Vanished, HeldOpen, TooLongForAnsiCalls, FolderVanished, DriveAbsent };

TEST(DeleteListedThreat, DeletedOnlyWhenTheFileIsSurelyGone)
{
    const struct {
        const char* name;
        Before before;
        UINT state;
        bool stays; // the file is still there afterwards
    } cases[] = {
        {"plain file", Before::Plain, IDS_STATE_DELETED, false},
        {"vanished before", Before::Vanished, IDS_STATE_DELETED, false},
        {"folder vanished before", Before::FolderVanished, IDS_STATE_DELETED, false},
        {"held open without sharing", Before::HeldOpen, IDS_STATE_DELETE_FAILED, true},
        {"path longer than the ANSI calls take", Before::TooLongForAnsiCalls, IDS_STATE_DELETE_FAILED, true},
        {"drive pulled out", Before::DriveAbsent, IDS_STATE_DELETE_FAILED, false},
    };
    for (const auto& c : cases) {
        TempFolder drive;
        std::string path = drive / "threat.inf";
        HANDLE held = INVALID_HANDLE_VALUE;
        std::wstring longPath;
        switch (c.before) {
        case Before::Plain:
        case Before::HeldOpen:
            ASSERT_TRUE(WriteTestFile(path, "x", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY)) << c.name;
            if (c.before == Before::HeldOpen)
                held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            break;
        case Before::Vanished:
            break;
        case Before::FolderVanished:
            path = drive / "gone\\threat.inf";
            break;
        case Before::TooLongForAnsiCalls: {
            const std::string folder = drive / std::string(200, 'f');
            path = folder + "\\" + std::string(100, 'n') + ".inf";
            ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Wide(folder)).c_str(), nullptr)) << c.name;
            longPath = L"\\\\?\\" + Wide(path);
            HANDLE file = CreateFileW(longPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, file) << c.name;
            CloseHandle(file);
            break;
        }
        case Before::DriveAbsent:
            ASSERT_NE("", AbsentRoot());
            path = AbsentRoot() + "threat.inf";
            break;
        }
        EXPECT_EQ(c.state, DeleteListedThreat(path)) << c.name;
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        const bool stays = longPath.empty() ? GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES
                                            : GetFileAttributesW(longPath.c_str()) != INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(c.stays, stays) << c.name;
        if (!longPath.empty()) {
            DeleteFileW(longPath.c_str());
            RemoveDirectoryW((L"\\\\?\\" + Wide(drive / std::string(200, 'f'))).c_str());
        }
    }
    char quarantine[MAX_PATH] = {};
    ASSERT_TRUE(GetQuarantineFolder(quarantine));
    RemoveTree(quarantine);
}

} // namespace
