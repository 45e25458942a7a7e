// A stick whose files are named to get past a program that reads names as ANSI
// text, cleaned by the real main program: the shield's rows show the real
// names, Delete all removes every file it can, and no row reads "Deleted" for
// a file that is still there: not for one held open by another program, nor
// for any when the stick is taken away during Delete all.
// Runs inside the prefix that hostile-stick-test prepares (removable W:).
#include "../panels/HostileNames.h"
#include "ProgramTest.h"
#include "support/Files.h"
#include "support/Programs.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char AskDeleteAll[] = "Do you want to delete all?";
const char PleaseWait[] = "Please wait for a while";
const char PleaseReplug[] = "Please remove your USB disk and plug it into the computer again";
const wchar_t Root[] = L"W:\\";

struct WideRow {
    std::wstring threat;
    std::wstring state;
};

// Reads the rows of a list view of another process as wide text: the item
// record and the text buffer live in that process for LVM_GETITEMTEXTW.
std::vector<WideRow> ReadWideRows(HANDLE process, HWND list)
{
    constexpr size_t TextCount = 1024;
    std::vector<WideRow> rows;
    auto* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + TextCount * sizeof(wchar_t),
                                                     MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (remote == nullptr)
        return rows;
    const auto cell = [&](int row, int column, std::wstring* text) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.iSubItem = column;
        item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
        item.cchTextMax = TextCount;
        const wchar_t empty[1] = {};
        DWORD_PTR length = 0;
        wchar_t buffer[TextCount] = {};
        if (!WriteProcessMemory(process, remote, &item, sizeof item, nullptr) ||
            !WriteProcessMemory(process, remote + sizeof(LVITEMW), empty, sizeof empty, nullptr) ||
            !SendMessageTimeoutW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                                 5000, &length) ||
            !ReadProcessMemory(process, remote + sizeof(LVITEMW), buffer, sizeof buffer, nullptr))
            return false;
        *text = std::wstring(buffer, wcsnlen(buffer, TextCount));
        return true;
    };
    DWORD_PTR count = 0;
    if (SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count)) {
        for (DWORD_PTR row = 0; row < count; ++row) {
            WideRow read;
            if (!cell(static_cast<int>(row), 0, &read.threat) || !cell(static_cast<int>(row), 1, &read.state)) {
                rows.clear();
                break;
            }
            rows.push_back(read);
        }
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return rows;
}

std::string Describe(const std::vector<WideRow>& rows)
{
    std::string text;
    for (const WideRow& row : rows)
        text += "\n  " + Printable(row.threat) + " | " + Printable(row.state);
    return text.empty() ? " (no rows)" : text;
}

// The stick's threats: a hidden program of each hostile name, and an
// autorun.inf as every such stick has.
std::vector<std::wstring> PlantThreats()
{
    std::vector<std::wstring> paths;
    for (const HostileName& name : HostileNames(L".exe"))
        paths.push_back(Root + name.name);
    paths.push_back(std::wstring(Root) + L"autorun.inf");
    for (const std::wstring& path : paths)
        if (!MakeFile(path, FILE_ATTRIBUTE_HIDDEN, "MZ"))
            ADD_FAILURE() << "cannot plant " << Printable(path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Sends a device arrival for W: and waits until the shield lists `count` rows.
std::vector<WideRow> ListedAfterArrival(RunningProgram& program, HWND main, HWND shield, size_t count)
{
    std::vector<WideRow> rows;
    if (!SendDeviceArrival(main, "W"))
        ADD_FAILURE() << "the device arrival was not taken";
    if (!program.WaitUntil([&] {
            rows = ReadWideRows(program.Process(), GetDlgItem(shield, ShieldList));
            return rows.size() >= count;
        }))
        ADD_FAILURE() << "the shield did not list the stick:" << Describe(rows);
    return rows;
}

std::vector<std::wstring> Threats(const std::vector<WideRow>& rows)
{
    std::vector<std::wstring> threats;
    for (const WideRow& row : rows)
        threats.push_back(row.threat);
    std::sort(threats.begin(), threats.end());
    return threats;
}

TEST(HostileStick, RowsShowTheRealNamesAndEveryStateIsTrue)
{
    const std::string exe = Env("PLUGWARDEN_E2E_PROGRAM");
    ASSERT_FALSE(exe.empty()) << "PLUGWARDEN_E2E_PROGRAM must name the copied Plugwarden.exe";
    const std::string folder = Env("PLUGWARDEN_E2E_STICK_FOLDER");
    ASSERT_FALSE(folder.empty()) << "PLUGWARDEN_E2E_STICK_FOLDER must name the folder behind W:";
    const std::string pulled = folder + "-pulled";
    const ProcessWatcherKeptAway watchAway;
    ASSERT_TRUE(WaitForDriveType("W:\\", DRIVE_REMOVABLE)) << "drive W: was not set up: type " << GetDriveTypeA("W:\\");

    std::vector<std::wstring> planted = PlantThreats();
    // Another program holds one open without sharing: it cannot be deleted.
    const std::wstring held = planted.front();
    HANDLE holder = HoldOpen(held);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder) << Printable(held);

    RunningProgram program(exe);
    HWND main = StartAndWaitForMainWindow(program, exe);
    ASSERT_NE(nullptr, main);
    HWND shield = ShieldPanelOf(main);
    ASSERT_NE(nullptr, shield);
    std::vector<WideRow> rows = ListedAfterArrival(program, main, shield, planted.size());
    EXPECT_EQ(planted, Threats(rows)) << Describe(rows);
    for (const WideRow& row : rows)
        EXPECT_EQ(L"Risky", row.state) << Describe(rows);
    const std::string shots = Env("PLUGWARDEN_E2E_SHOTS");
    if (!shots.empty()) {
        RestoreAndSettle(main);
        EXPECT_TRUE(CaptureWindow(main, shots + "\\shield-hostile-names.bmp")) << "screen capture failed";
    }

    program.Answer(AskDeleteAll, IDOK);
    program.Answer(PleaseWait, IDOK);
    program.Answer(PleaseReplug, IDOK);
    size_t answeredBefore = program.Answered().size();
    PressShieldDeleteAll(shield);
    ASSERT_TRUE(program.WaitUntil([&] { return program.Answered().size() >= answeredBefore + 3; }))
        << "answered:" << program.AnsweredList();
    CloseHandle(holder);
    rows = ReadWideRows(program.Process(), GetDlgItem(shield, ShieldList));
    ASSERT_EQ(planted.size(), rows.size()) << Describe(rows);
    for (const WideRow& row : rows) {
        const bool isHeld = row.threat == held;
        EXPECT_EQ(isHeld ? L"Delete failed" : L"Deleted", row.state) << Describe(rows);
        EXPECT_EQ(isHeld, Exists(row.threat)) << Printable(row.threat);
    }

    // The stick again, taken away while Delete all waits at its first box:
    // every file is still on it, so no row may read "Deleted".
    DeleteFileW(held.c_str());
    planted = PlantThreats();
    rows = ListedAfterArrival(program, main, shield, planted.size());
    ASSERT_EQ(planted, Threats(rows)) << Describe(rows);
    answeredBefore = program.Answered().size();
    PressShieldDeleteAll(shield);
    // The boxes are watched here without answering, so that "Please wait"
    // stays up while the stick goes.
    const bool waiting = WaitUntil(
        [&] {
            bool shown = false;
            for (const MessageBoxSeen& box : MessageBoxesOf(program.Id())) {
                if (box.text == AskDeleteAll)
                    PressButton(box.window, IDOK);
                shown = shown || box.text == PleaseWait;
            }
            return shown;
        },
        StepTimeoutMs);
    ASSERT_TRUE(waiting) << "Delete all did not begin";
    const bool taken = MoveFileA(folder.c_str(), pulled.c_str()) != FALSE;
    ASSERT_TRUE(taken) << "the stick's folder could not be taken away: error " << GetLastError();
    const bool answered = program.WaitUntil([&] {
        return std::count(program.Answered().begin() + static_cast<std::ptrdiff_t>(answeredBefore),
                          program.Answered().end(), std::string(PleaseReplug)) > 0;
    });
    rows = ReadWideRows(program.Process(), GetDlgItem(shield, ShieldList));
    const bool back = MoveFileA(pulled.c_str(), folder.c_str()) != FALSE;
    ASSERT_TRUE(answered) << "answered:" << program.AnsweredList();
    ASSERT_TRUE(back);
    ASSERT_EQ(planted.size(), rows.size()) << Describe(rows);
    for (const WideRow& row : rows) {
        EXPECT_EQ(L"Delete failed", row.state) << Describe(rows);
        EXPECT_TRUE(Exists(row.threat)) << Printable(row.threat);
    }
}

} // namespace
