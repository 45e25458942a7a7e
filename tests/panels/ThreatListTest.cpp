// What a deleted row of the shared threat list shows: "Deleted" only for a
// file that is surely gone, whatever the quarantine reported, and whatever the
// file's name.
#include "HostileNames.h"

#include "drives/DrivesRes.h"
#include "framework/Strings.h"
#include "framework/WideText.h"
#include "panels/ThreatListPanel.h"
#include "quarantine/QuarantineStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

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

std::string ReadWholeFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(LongPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(cannot be opened)";
    std::string content(4096, '\0');
    DWORD read = 0;
    ReadFile(file, &content[0], static_cast<DWORD>(content.size()), &read, nullptr);
    CloseHandle(file);
    content.resize(read);
    return content;
}

enum class Before { Plain, Vanished, HeldOpen, FolderVanished, DriveAbsent };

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
        {"drive pulled out", Before::DriveAbsent, IDS_STATE_DELETE_FAILED, false},
    };
    for (const auto& c : cases) {
        TempFolder drive;
        std::string path = drive / "threat.inf";
        HANDLE held = INVALID_HANDLE_VALUE;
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
        case Before::DriveAbsent:
            ASSERT_NE("", AbsentRoot());
            path = AbsentRoot() + "threat.inf";
            break;
        }
        EXPECT_EQ(c.state, DeleteListedThreat(WideFromAnsi(path))) << c.name;
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_EQ(c.stays, GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) << c.name;
    }
    char quarantine[MAX_PATH] = {};
    ASSERT_TRUE(GetQuarantineFolder(quarantine));
    RemoveTree(quarantine);
}

struct NamedPath {
    std::string label;
    std::wstring path;
};

// Every name a stick may hold goes through a row's delete: the file is gone,
// its copy in the quarantine names it as it was and restores it byte for
// byte, and the quarantine empties. A file held open stays, and says so.
TEST(DeleteListedThreat, EveryNameGoesIntoTheQuarantineAndComesBack)
{
    std::wstring quarantine;
    ASSERT_TRUE(GetQuarantineFolder(&quarantine));
    RemoveWideTree(quarantine);
    ASSERT_TRUE(GetQuarantineFolder(&quarantine));
    TempFolder drive;
    const std::wstring root = WideFromAnsi(drive.Path());
    std::vector<NamedPath> paths;
    for (const HostileName& name : HostileNames(L".exe"))
        paths.push_back({name.label, root + name.name});
    const std::wstring deep = MakeDeepFolder(root, 100);
    ASSERT_NE(L"", deep);
    paths.push_back({"a folder 100 deep", deep + L"run.bat"});
    const std::wstring longFolder = MakeLongFolder(root);
    ASSERT_NE(L"", longFolder);
    paths.push_back({"a path of more than 300 characters", longFolder + std::wstring(100, L'n') + L".inf"});
    ASSERT_GT(paths.back().path.size(), 300u);
    // Made from the Linux side by the test's set-up: inside the prefix a name
    // that differs only in case opens the file already there.
    const char* twins = std::getenv("PLUGWARDEN_CASE_TWINS");
    ASSERT_NE(nullptr, twins) << "the case-twins fixture sets PLUGWARDEN_CASE_TWINS";
    paths.push_back({"case twin, upper", WideFromAnsi(twins) + L"Twin.bat"});
    paths.push_back({"case twin, lower", WideFromAnsi(twins) + L"twin.bat"});
    for (const NamedPath& c : paths) {
        if (c.label.compare(0, 9, "case twin") != 0) {
            ASSERT_TRUE(MakeFile(c.path, FILE_ATTRIBUTE_HIDDEN, c.label)) << c.label;
        }
    }
    for (const NamedPath& c : paths)
        ASSERT_EQ(c.label, ReadWholeFile(c.path)) << c.label;

    for (const NamedPath& c : paths)
        EXPECT_EQ(static_cast<UINT>(IDS_STATE_DELETED), DeleteListedThreat(c.path)) << c.label;
    // Looked at once all are done: until then a case twin answers the other's name.
    for (const NamedPath& c : paths)
        EXPECT_FALSE(Exists(c.path)) << c.label;
    const std::vector<WideQuarantineEntry> kept = ListQuarantine(quarantine);
    std::vector<std::wstring> copies;
    for (const NamedPath& c : paths) {
        const WideQuarantineEntry* copy = nullptr;
        for (const WideQuarantineEntry& entry : kept)
            if (entry.origin == c.path)
                copy = &entry;
        ASSERT_NE(nullptr, copy) << c.label << ": no copy names " << Printable(c.path);
        EXPECT_EQ(1, RestoreQuarantined(copy->path, std::wstring())) << c.label;
        EXPECT_EQ(c.label, ReadWholeFile(c.path)) << c.label;
        copies.push_back(copy->path);
        // Out of the way again, so that a case twin's own restore is not refused.
        DeleteFileW(LongPathForm(c.path).c_str());
    }
    EXPECT_TRUE(EmptyQuarantine(copies));
    EXPECT_TRUE(ListQuarantine(quarantine).empty());

    // Held open without sharing: neither quarantined nor said to be.
    const std::wstring held = paths.front().path;
    ASSERT_TRUE(MakeFile(held, FILE_ATTRIBUTE_HIDDEN, paths.front().label));
    HANDLE holder = HoldOpen(held);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    EXPECT_EQ(static_cast<UINT>(IDS_STATE_DELETE_FAILED), DeleteListedThreat(held));
    CloseHandle(holder);
    EXPECT_EQ(paths.front().label, ReadWholeFile(held));
    for (const NamedPath& c : paths)
        DeleteFileW(LongPathForm(c.path).c_str());
    RemoveWideTree(root + L"d");
    RemoveWideTree(longFolder);
    RemoveWideTree(quarantine);
}

} // namespace
