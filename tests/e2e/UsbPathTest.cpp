// The USB path of the real main program, driven from outside like a user
// would: start-up, a device arrival with two prepared drives, Delete all into
// the quarantine, a second start, close and quit, and a picture of each panel.
// Runs inside the prefix that usb-path-test prepares (drives R: and S:, a
// fresh program folder); every wait is bounded so a hang only fails the test.
#include "ProgramTest.h"
#include "Sticks.h"
#include "support/HelperProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const char AskDeleteAll[] = "Do you want to delete all?";
const char PleaseWait[] = "Please wait for a while";
const char PleaseReplug[] = "Please remove your USB disk and plug it into the computer again";

// Controls of the main window and the shield panel.
const int TabShield = 1001;
const int ShieldStatus = 1017;
const int TrayQuit = 1062;
const int ProcessList = 1033;
const int ProcessStatus = 1056;

const UINT TrayIconId = 160;

// What the visible panels are, for failure messages.
std::string DescribePanels(HWND main)
{
    std::string description = std::to_string(PanelsOf(main).size()) + " panels, visible:";
    for (HWND panel : VisiblePanelsOf(main)) {
        char id[32];
        std::snprintf(id, sizeof id, " %p", static_cast<void*>(panel));
        description += id;
        if (IsShieldPanel(panel))
            description += "(shield)";
    }
    return description;
}

bool ShieldIsTheVisiblePanel(HWND main)
{
    const std::vector<HWND> visible = VisiblePanelsOf(main);
    return visible.size() == 1 && IsShieldPanel(visible[0]);
}

std::vector<Row> ReadShieldRows(const RunningProgram& program, HWND main)
{
    HWND shield = ShieldPanelOf(main);
    return shield != nullptr ? ReadRows(program, shield, ShieldList) : std::vector<Row>();
}

std::string ShieldStatusText(HWND main)
{
    HWND shield = ShieldPanelOf(main);
    return shield != nullptr ? TextOf(GetDlgItem(shield, ShieldStatus)) : "<no shield panel>";
}

// Whether the notification area still holds the program's icon: modifying an
// icon that is not there fails.
bool TrayIconExists(HWND main)
{
    NOTIFYICONDATAA data = {};
    data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = main;
    data.uID = TrayIconId;
    data.uFlags = 0;
    return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

class UsbPath : public testing::Test {
protected:
    void SetUp() override
    {
        m_exe = Env("PLUGWARDEN_E2E_PROGRAM");
        ASSERT_FALSE(m_exe.empty()) << "PLUGWARDEN_E2E_PROGRAM must name the copied Plugwarden.exe";
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(m_exe.c_str())) << m_exe;
        m_programFolder = m_exe.substr(0, m_exe.find_last_of('\\') + 1);
        ASSERT_TRUE(WaitForDriveType("R:\\", DRIVE_REMOVABLE)) << "drive R: was not set up: type " << GetDriveTypeA("R:\\");
        ASSERT_TRUE(WaitForDriveType("S:\\", DRIVE_REMOVABLE)) << "drive S: was not set up: type " << GetDriveTypeA("S:\\");
        PrepareDrives();
        // Every Windows installation has the policy key that the autorun
        // question writes to; a fresh prefix does not.
        HKEY policies = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, PoliciesExplorerKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &policies, nullptr));
        RegCloseKey(policies);
    }

    // R: holds a visible autorun.inf, a hidden setup.exe and a visible
    // readme.txt; S: only a folder named AUTORUN.INF.
    void PrepareDrives()
    {
        std::string failure;
        ASSERT_TRUE(PlantAutorunProgram("R:\\", &failure)) << failure;
        ASSERT_EQ(0u, GetFileAttributesA("R:\\autorun.inf") & FILE_ATTRIBUTE_HIDDEN);
        CreateDirectoryA("S:\\AUTORUN.INF", nullptr);
        const DWORD folder = GetFileAttributesA("S:\\AUTORUN.INF");
        ASSERT_TRUE(folder != INVALID_FILE_ATTRIBUTES && (folder & FILE_ATTRIBUTE_DIRECTORY) != 0)
            << "S:\\AUTORUN.INF is not a folder: 0x" << std::hex << folder;
    }

    // Starts the program and waits until its main window exists and start-up
    // has hidden it again.
    HWND StartAndWaitForMainWindow(RunningProgram& program)
    {
        return ::StartAndWaitForMainWindow(program, m_exe);
    }

    std::string m_exe;
    std::string m_programFolder;
    // The tests that do not look at the process shield keep its watcher away.
    ProcessWatcherKeptAway m_watch;
};

TEST_F(UsbPath, ArrivalListsRootThreatsAndDeleteAllQuarantinesThem)
{
    RunningProgram program(m_exe);
    HWND main = StartAndWaitForMainWindow(program);
    ASSERT_NE(nullptr, main);

    // The inspection runs on the window's thread inside the notification, so
    // the rows are normally there when it returns; the count is polled
    // tightly all the same, without looking at message boxes in between.
    HWND shield = ShieldPanelOf(main);
    ASSERT_NE(nullptr, shield) << "no shield panel (a child dialog with list view " << ShieldList << "); "
                               << DescribePanels(main);
    HWND list = GetDlgItem(shield, ShieldList);
    const double sent = NowMs();
    ASSERT_TRUE(SendDeviceArrival(main, "RS")) << "WM_DEVICECHANGE was not answered within " << StepTimeoutMs << " ms";
    const double returned = NowMs();
    double shown = 0;
    for (;;) {
        DWORD_PTR count = 0;
        SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
        shown = NowMs();
        if (count >= 2 || shown - sent >= StepTimeoutMs)
            break;
        Sleep(1);
    }
    std::vector<Row> rows;
    const bool listed = program.WaitUntil([&] {
        rows = ReadShieldRows(program, main);
        return rows.size() >= 2;
    });

    EXPECT_TRUE(program.WaitUntil([&] { return IsWindowVisible(main) && !IsIconic(main); }))
        << "the main window did not come forward: visible " << IsWindowVisible(main) << ", minimised "
        << IsIconic(main);
    EXPECT_TRUE(ShieldIsTheVisiblePanel(main)) << DescribePanels(main);
    ASSERT_TRUE(listed) << "the shield list did not fill within " << StepTimeoutMs << " ms; " << Describe(rows) << "\n"
                        << DescribePanels(main);
    ASSERT_EQ(2u, rows.size()) << Describe(rows);
    std::set<std::string> threats;
    for (const Row& row : rows) {
        threats.insert(row.threat);
        EXPECT_EQ("Risky", row.state) << Describe(rows);
    }
    EXPECT_EQ((std::set<std::string>{"R:\\autorun.inf", "R:\\setup.exe"}), threats) << Describe(rows);
    EXPECT_EQ("2 threats found", ShieldStatusText(main));

    // The same window's plain round trip, for comparison.
    const int roundTrips = 500;
    const double before = NowMs();
    for (int i = 0; i < roundTrips; ++i) {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    }
    const double roundTrip = (NowMs() - before) / roundTrips;
    const double toRows = shown - sent;
    std::printf("notification-to-rows: %.2f ms; plain round trip: %.4f ms; ratio %.0f (the notification itself "
                "returned after %.2f ms)\n",
                toRows, roundTrip, roundTrip > 0 ? toRows / roundTrip : 0.0, returned - sent);

    std::string autorunBefore;
    std::string setupBefore;
    ASSERT_TRUE(ReadTestFile("R:\\autorun.inf", &autorunBefore));
    ASSERT_TRUE(ReadTestFile("R:\\setup.exe", &setupBefore));

    program.Answer(AskDeleteAll, IDOK);
    program.Answer(PleaseWait, IDOK);
    program.Answer(PleaseReplug, IDOK);
    PressShieldDeleteAll(shield);
    const size_t answeredBefore = program.Answered().size();
    ASSERT_TRUE(program.WaitUntil([&] { return program.Answered().size() >= answeredBefore + 3; }))
        << "Delete all did not ask, wait and ask to re-plug; message boxes answered:" << program.AnsweredList();
    EXPECT_EQ((std::vector<std::string>{AskDeleteAll, PleaseWait, PleaseReplug}),
              std::vector<std::string>(program.Answered().begin() + answeredBefore, program.Answered().end()))
        << "message boxes answered:" << program.AnsweredList();

    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("R:\\autorun.inf")) << "R:\\autorun.inf is still there";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("R:\\setup.exe")) << "R:\\setup.exe is still there";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("R:\\readme.txt")) << "R:\\readme.txt was removed";
    rows = ReadShieldRows(program, main);
    ASSERT_EQ(2u, rows.size()) << Describe(rows);
    for (const Row& row : rows)
        EXPECT_EQ("Deleted", row.state) << Describe(rows);

    const struct {
        const char* origin;
        const char* quarantineName;
        const std::string& content;
    } quarantined[] = {
        {"R:\\autorun.inf", "autorun.inf.tw", autorunBefore},
        {"R:\\setup.exe", "setup.exe.tw", setupBefore},
    };
    for (const auto& file : quarantined) {
        SCOPED_TRACE(file.quarantineName);
        std::string stored;
        const std::string path = m_programFolder + "quarantine\\" + file.quarantineName;
        ASSERT_TRUE(ReadTestFile(path, &stored)) << "no quarantine file " << path;
        const std::string header = std::string(QuarantineSignature) + file.origin + "\r\n";
        ASSERT_GE(stored.size(), header.size()) << Printable(stored);
        EXPECT_EQ(header, stored.substr(0, header.size())) << Printable(stored.substr(0, 64));
        const std::string content = stored.substr(header.size());
        ASSERT_EQ(file.content.size(), content.size());
        // One shift for every byte, and not zero: the copy is scrambled.
        const unsigned char shift =
            static_cast<unsigned char>(static_cast<unsigned char>(content[0]) - static_cast<unsigned char>(file.content[0]));
        EXPECT_NE(0, shift);
        size_t mismatches = 0;
        for (size_t i = 0; i < content.size(); ++i)
            if (static_cast<unsigned char>(static_cast<unsigned char>(file.content[i]) + shift) !=
                static_cast<unsigned char>(content[i]))
                ++mismatches;
        EXPECT_EQ(0u, mismatches) << "bytes not shifted by " << static_cast<int>(shift);
    }
}

TEST_F(UsbPath, SecondStartRestoresTheFirstCopyAndEnds)
{
    RunningProgram first(m_exe);
    HWND main = StartAndWaitForMainWindow(first);
    ASSERT_NE(nullptr, main);
    // Hidden as in the notification area, also while start-up leaves it shown.
    ShowWindowAsync(main, SW_HIDE);
    ASSERT_TRUE(first.WaitUntil([&] { return !IsWindowVisible(main); }, 5000)) << "the main window could not be hidden";

    RunningProgram second(m_exe);
    ASSERT_TRUE(second.Started()) << "CreateProcess failed: " << GetLastError();
    const double started = NowMs();
    const DWORD secondCopyTimeoutMs = 10000;
    const bool ended = second.WaitForExit(secondCopyTimeoutMs);
    const double lasted = NowMs() - started;
    ASSERT_TRUE(ended) << "the second copy still runs after " << secondCopyTimeoutMs << " ms; its windows: "
                       << TopLevelWindowsOf(second.Id()).size();
    std::printf("second copy ended after %.0f ms\n", lasted);
    EXPECT_TRUE(first.WaitUntil([&] { return IsWindowVisible(main) && !IsIconic(main); }))
        << "the first copy's main window was not restored";
    EXPECT_TRUE(first.Alive());
}

TEST_F(UsbPath, CloseHidesTheWindowAndQuitEndsTheProgram)
{
    RunningProgram program(m_exe);
    HWND main = StartAndWaitForMainWindow(program);
    ASSERT_NE(nullptr, main);
    EXPECT_TRUE(TrayIconExists(main)) << "no notification-area icon after start-up";

    RestoreAndSettle(main);
    ASSERT_TRUE(program.WaitUntil([&] { return IsWindowVisible(main) != FALSE; })) << "the window did not restore";
    PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(program.WaitUntil([&] { return !IsWindowVisible(main); })) << "the close command did not hide the window";
    Sleep(500);
    EXPECT_TRUE(program.Alive()) << "the close command ended the program";
    EXPECT_TRUE(IsWindow(main)) << "the close command destroyed the main window";
    EXPECT_TRUE(TrayIconExists(main)) << "the notification-area icon went away on close";

    PostMessageA(main, WM_COMMAND, MAKEWPARAM(TrayQuit, 0), 0);
    ASSERT_TRUE(program.WaitForExit(StepTimeoutMs)) << "Quit (command " << TrayQuit << ") did not end the program";
    DWORD exitCode = STILL_ACTIVE;
    GetExitCodeProcess(program.Process(), &exitCode);
    std::printf("exit code after Quit: %lu\n", exitCode);
    EXPECT_FALSE(TrayIconExists(main)) << "the notification-area icon outlived the program";
}

bool IsProcessPanel(HWND panel)
{
    HWND list = GetDlgItem(panel, ProcessList);
    return list != nullptr && ClassOf(list) == WC_LISTVIEWA;
}

TEST_F(UsbPath, APlantedProgramBringsTheProcessShieldForward)
{
    const std::string shots = Env("PLUGWARDEN_E2E_SHOTS");
    // The first pass at once, then one every 300 ms.
    ASSERT_TRUE(m_watch.Set("0,300"));
    RunningProgram program(m_exe);
    ASSERT_TRUE(program.Started());
    HWND main = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (main = program.MainWindow()) != nullptr; }))
        << "no main window; message boxes answered:" << program.AnsweredList();
    HWND panel = nullptr;
    for (HWND child : PanelsOf(main))
        if (IsProcessPanel(child))
            panel = child;
    ASSERT_NE(nullptr, panel) << DescribePanels(main);
    HWND listWindow = GetDlgItem(panel, ProcessList);
    RemoteListView list(program.Process(), listWindow);

    // The first pass lists what it finds (under Wine the system folder's own
    // services); whether its call to come forward lands before or after
    // start-up hides the window depends on when start-up ends, so the window
    // is hidden here once that is over.
    std::vector<Row> rows;
    ASSERT_TRUE(program.WaitUntil([&] { return list.Read(&rows) && !rows.empty(); })) << Describe(rows);
    const auto plantedRows = [](const std::vector<Row>& listed) {
        return std::count_if(listed.begin(), listed.end(),
                             [](const Row& row) { return row.threat == "svchost.exe" && row.state == "Suspicious"; });
    };
    const auto before = plantedRows(rows);
    program.WaitUntil([] { return false; }, 1000);
    ShowWindowAsync(main, SW_HIDE);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindowVisible(main); }, 5000));

    // A program without version information named like a program of the
    // system folder, started from elsewhere.
    TempFolder folder;
    HelperProcess planted(false, folder / "svchost.exe");
    ASSERT_TRUE(planted.Started());
    const bool forward = program.WaitUntil([&] {
        const std::vector<HWND> visible = VisiblePanelsOf(main);
        return visible.size() == 1 && visible[0] == panel && IsWindowVisible(main) && !IsIconic(main);
    });
    ASSERT_TRUE(forward) << "the window did not come forward on the process shield; visible " << IsWindowVisible(main)
                         << "; " << DescribePanels(main);
    // Listed beside the system folder's own svchost.exe, if that one is listed too.
    EXPECT_TRUE(program.WaitUntil([&] { return list.Read(&rows) && plantedRows(rows) == before + 1; })) << Describe(rows);
    for (const Row& row : rows)
        EXPECT_TRUE(row.state == "Risky" || row.state == "Suspicious") << Describe(rows);
    EXPECT_EQ("Your computer is at risk!", TextOf(GetDlgItem(panel, ProcessStatus)));
    RestoreAndSettle(main);
    if (!shots.empty()) {
        EXPECT_TRUE(CaptureWindow(main, shots + "\\process-shield-findings.bmp"));
    }
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(TrayQuit, 0), 0);
    EXPECT_TRUE(program.WaitForExit(StepTimeoutMs));
}

TEST_F(UsbPath, EachTabShowsItsOwnPanel)
{
    const std::string shots = Env("PLUGWARDEN_E2E_SHOTS");
    ASSERT_FALSE(shots.empty()) << "PLUGWARDEN_E2E_SHOTS must name the folder for the pictures";
    RunningProgram program(m_exe);
    HWND main = StartAndWaitForMainWindow(program);
    ASSERT_NE(nullptr, main);
    RestoreAndSettle(main);
    ASSERT_TRUE(program.WaitUntil([&] { return IsWindowVisible(main) != FALSE; })) << "the window did not restore";

    // Left to right on screen; files are named by panel number.
    const struct {
        int tab;
        const char* file;
    } tabs[] = {
        {1000, "panel-1-information"}, {1001, "panel-2-shield"}, {1006, "panel-3-scan"},
        {1010, "panel-5-process"},     {1011, "panel-8-quarantine"}, {1008, "panel-4-tools"},
        {1007, "panel-7-repair"},      {1009, "panel-6-autostart"},
    };
    std::set<HWND> shown;
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.file);
        HWND button = GetDlgItem(main, tab.tab);
        EXPECT_NE(nullptr, button) << "no tab button " << tab.tab;
        // Sent, not posted: the panel shown before the click (the shield, when
        // start-up found USB drives) must not pass for the tab's own.
        DWORD_PTR result = 0;
        SendMessageTimeoutA(main, WM_COMMAND, MAKEWPARAM(tab.tab, BN_CLICKED), reinterpret_cast<LPARAM>(button),
                            SMTO_NORMAL, StepTimeoutMs, &result);
        std::vector<HWND> visible;
        const bool one = program.WaitUntil([&] {
            visible = VisiblePanelsOf(main);
            return visible.size() == 1 && shown.count(visible[0]) == 0;
        }, 5000);
        EXPECT_TRUE(one) << "tab " << tab.tab << " did not show a panel of its own; " << DescribePanels(main);
        if (one) {
            shown.insert(visible[0]);
            EXPECT_EQ(tab.tab == TabShield, IsShieldPanel(visible[0])) << "tab " << tab.tab << " and the shield panel";
        }
        RestoreAndSettle(main);
        EXPECT_TRUE(CaptureWindow(main, shots + "\\" + tab.file + ".bmp")) << "screen capture failed";
    }
    EXPECT_EQ(8u, shown.size());
}

} // namespace
