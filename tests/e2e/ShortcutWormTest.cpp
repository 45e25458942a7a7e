// A stick as a shortcut worm leaves it, cleaned by the real main program and
// its files given back: the user's folders hidden (hidden + system), a folder
// named with a no-break space, shortcuts named after the folders that run a
// hidden script, an ordinary shortcut and the drive's own system folder.
// Runs inside the prefix that shortcut-worm-test prepares (removable V:).
#include "ProgramTest.h"
#include "Sticks.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const char AskDeleteAll[] = "Do you want to delete all?";
const char PleaseWait[] = "Please wait for a while";
const char PleaseReplug[] = "Please remove your USB disk and plug it into the computer again";
const char AskShowHidden[] = "Shortcuts on this drive were hiding your files. Do you want to show the hidden files again?";
const int ShieldList = 1015;
const int ShieldDeleteAll = 1016;
const DWORD HiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

HWND ShieldPanelOf(HWND main)
{
    for (HWND panel : PanelsOf(main)) {
        HWND list = GetDlgItem(panel, ShieldList);
        if (list != nullptr && ClassOf(list) == WC_LISTVIEWA)
            return panel;
    }
    return nullptr;
}

std::vector<Row> ReadShieldRows(const RunningProgram& program, HWND shield)
{
    return ReadRows(program, shield, ShieldList);
}

// The root's entries and their attributes, by wide name.
std::map<std::wstring, DWORD> RootEntries()
{
    std::map<std::wstring, DWORD> entries;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(L"V:\\*", &found);
    if (find == INVALID_HANDLE_VALUE)
        return entries;
    do
        if (std::wstring(found.cFileName) != L"." && std::wstring(found.cFileName) != L"..")
            entries[found.cFileName] = found.dwFileAttributes;
    while (FindNextFileW(find, &found));
    FindClose(find);
    return entries;
}

std::string Narrow(const std::wstring& text)
{
    char narrow[MAX_PATH] = {};
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow, MAX_PATH, nullptr, nullptr);
    return narrow;
}

TEST(ShortcutWorm, ShieldDeletesTheShortcutsAndShowsTheFilesAgain)
{
    const std::string exe = Env("PLUGWARDEN_E2E_PROGRAM");
    ASSERT_FALSE(exe.empty()) << "PLUGWARDEN_E2E_PROGRAM must name the copied Plugwarden.exe";
    const ProcessWatchSetting watchAway(ProcessWatchNever);
    ASSERT_TRUE(WaitForDriveType("V:\\", DRIVE_REMOVABLE)) << "drive V: was not set up: type " << GetDriveTypeA("V:\\");

    std::map<std::string, std::string> files;
    std::string failure;
    ASSERT_TRUE(PlantShortcutWorm("V:\\", &files, &failure)) << failure;
    const std::map<std::wstring, DWORD> before = RootEntries();
    ASSERT_EQ(HiddenSystem, before.at(L"Photos") & HiddenSystem) << "hidden + system did not stick on V:";

    RunningProgram program(exe);
    HWND main = StartAndWaitForMainWindow(program, exe);
    ASSERT_NE(nullptr, main);
    HWND shield = ShieldPanelOf(main);
    ASSERT_NE(nullptr, shield);
    ASSERT_TRUE(SendDeviceArrival(main, "V"));
    std::vector<Row> rows;
    ASSERT_TRUE(program.WaitUntil([&] {
        rows = ReadShieldRows(program, shield);
        return rows.size() >= 3;
    })) << Describe(rows);
    std::set<std::string> threats;
    for (const Row& row : rows) {
        threats.insert(row.threat);
        EXPECT_EQ("Risky", row.state) << Describe(rows);
    }
    EXPECT_EQ((std::set<std::string>{"V:\\Photos.lnk", "V:\\Work.lnk", "V:\\x.vbe"}), threats) << Describe(rows);
    const std::string shots = Env("PLUGWARDEN_E2E_SHOTS");
    if (!shots.empty()) {
        RestoreAndSettle(main);
        EXPECT_TRUE(CaptureWindow(main, shots + "\\shield-shortcut-worm.bmp")) << "screen capture failed";
    }

    program.Answer(AskDeleteAll, IDOK);
    program.Answer(PleaseWait, IDOK);
    program.Answer(AskShowHidden, IDOK);
    program.Answer(PleaseReplug, IDOK);
    const size_t answeredBefore = program.Answered().size();
    PostMessageA(shield, WM_COMMAND, MAKEWPARAM(ShieldDeleteAll, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(shield, ShieldDeleteAll)));
    ASSERT_TRUE(program.WaitUntil([&] { return program.Answered().size() >= answeredBefore + 4; }))
        << "answered:" << program.AnsweredList();
    EXPECT_EQ((std::vector<std::string>{AskDeleteAll, PleaseWait, AskShowHidden, PleaseReplug}),
              std::vector<std::string>(program.Answered().begin() + answeredBefore, program.Answered().end()));

    // The threats are gone; the folders are visible, the blank one renamed;
    // nothing else changed its attributes and every file is as it was.
    std::map<std::wstring, DWORD> after = RootEntries();
    for (const wchar_t* gone : {L"Photos.lnk", L"Work.lnk", L"x.vbe", L"\u00A0"})
        EXPECT_EQ(0u, after.count(gone)) << Narrow(gone);
    for (const wchar_t* shown : {L"Photos", L"Work"}) {
        ASSERT_EQ(1u, after.count(shown)) << Narrow(shown);
        EXPECT_EQ(before.at(shown) & ~HiddenSystem, after.at(shown)) << Narrow(shown);
        after.erase(shown);
    }
    ASSERT_EQ(1u, after.count(L"Recovered files"));
    EXPECT_EQ(before.at(L"\u00A0") & ~HiddenSystem, after.at(L"Recovered files"));
    after.erase(L"Recovered files");
    std::map<std::wstring, DWORD> untouched = before;
    for (const wchar_t* name : {L"Photos.lnk", L"Work.lnk", L"x.vbe", L"\u00A0", L"Photos", L"Work"})
        untouched.erase(name);
    EXPECT_EQ(untouched, after);
    for (const auto& file : files) {
        std::string path = file.first;
        if (path.compare(0, 4, "V:\\\xA0") == 0)
            path = "V:\\Recovered files" + path.substr(4);
        std::string content;
        EXPECT_TRUE(ReadTestFile(path, &content)) << path;
        EXPECT_EQ(file.second, content) << path;
    }
}

} // namespace
