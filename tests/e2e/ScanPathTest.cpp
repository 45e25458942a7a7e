// The drive scan and the quarantine panel of the real main program, driven
// from outside like a user would: Stop during a long walk, a whole scan, Delete
// all, then Refresh, Restore twice and Empty in the quarantine panel.
// Runs inside the prefix that scan-path-test prepares: removable drive T:
// with a bulk tree and a link back to its root made from the Linux side, and a
// fresh program folder. The prefix's Desktop is a folder of its own.
#include "ProgramTest.h"
#include "panels/usb/ScanPanelRes.h"
#include "quarantine/QuarantinePanelRes.h"
#include "shell/ShellRes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Each text must match the box's static text exactly, because DrivenProgram looks answers up by
// the whole text.
const char AskDeleteAll[] = "Do you want to delete all?";
const char PleaseWait[] = "Please wait for a while";
const char AskEmpty[] = "Do you want to delete all quarantined files thoroughly?";
const char EmptyCompleted[] = "Empty completed";
const char RestoreSucceeded[] = "Restore succeeded";
const char RestoreToDesktop[] = "Restore the file to desktop";
// Far above StepTimeoutMs, because a whole scan walks over 50,000 bulk files.
const DWORD ScanTimeoutMs = 120000;

// What the script put on T: besides the few files below: BulkFolders folders
// of BulkFiles files each, every hundredth a visible ".vbs".
constexpr int BulkFolders = 500;
constexpr int BulkFiles = 100;
// 500 × 100 / 100 = 500, one per folder, which matches ExpectedThreats adding file s000 of each
// bulk folder.
constexpr int BulkThreats = BulkFolders * BulkFiles / 100;

// One file SetUp writes on T:; threat marks whether a whole scan must list it.
struct DriveFile {
    const char* path;
    DWORD attributes;
    bool threat;
};

// Threats at several depths, harmless files beside them, two threats of one
// name; "locked" is held open while the scans run, so it cannot be listed.
const DriveFile DriveFiles[] = {
    {"T:\\docs\\run.bat", FILE_ATTRIBUTE_NORMAL, true},
    {"T:\\docs\\setup.exe", FILE_ATTRIBUTE_NORMAL, false},
    {"T:\\docs\\old\\hidden.exe", FILE_ATTRIBUTE_HIDDEN, true},
    {"T:\\autorun.inf", FILE_ATTRIBUTE_NORMAL, false},
    {"T:\\readme.txt", FILE_ATTRIBUTE_NORMAL, false},
    {"T:\\a\\b\\page.htm", FILE_ATTRIBUTE_NORMAL, false},
    {"T:\\a\\b\\c\\d\\deep.vbs", FILE_ATTRIBUTE_NORMAL, true},
    {"T:\\one\\setup.bat", FILE_ATTRIBUTE_NORMAL, true},
    {"T:\\two\\setup.bat", FILE_ATTRIBUTE_NORMAL, true},
    {"T:\\nest\\n.cmd", FILE_ATTRIBUTE_HIDDEN, true},
    {"T:\\locked\\inside.bat", FILE_ATTRIBUTE_NORMAL, false},
};
// Made by the script: a folder ordinary paths cannot list.
const char HiddenFolderThreat[] = "\\\\?\\T:\\hide.\\payload.vbs";

bool Exists(const std::string& path)
{
    // Any attributes count, so folders exist by this test too.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string BulkThreat(int folder, int file)
{
    char path[64];
    // Folder 7, file 0 gives "T:\bulk\f007\s000.vbs"; 64 bytes is room for three-digit numbers.
    std::snprintf(path, sizeof path, "T:\\bulk\\f%03d\\s%03d.vbs", folder, file);
    return path;
}

// The paths a whole scan must list: the hidden-folder payload, the six DriveFiles marked as
// threats and one file per bulk folder, so 1 + 6 + 500 = 507.
std::set<std::string> ExpectedThreats()
{
    std::set<std::string> threats = {HiddenFolderThreat};
    for (const DriveFile& file : DriveFiles)
        if (file.threat)
            threats.insert(file.path);
    for (int folder = 0; folder < BulkFolders; ++folder)
        threats.insert(BulkThreat(folder, 0));
    return threats;
}

bool Enabled(HWND panel, int control)
{
    return IsWindowEnabled(GetDlgItem(panel, control)) != FALSE;
}

// Sends a command whose handler returns at once (Scan, Stop, Refresh), so the
// panel's state has changed when this returns.
bool SendCommand(HWND panel, int id)
{
    DWORD_PTR result = 0;
    // True whenever the message was delivered and handled within 5 s; the handler's result is not
    // checked.
    return SendMessageTimeoutA(panel, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                               reinterpret_cast<LPARAM>(GetDlgItem(panel, id)), SMTO_ABORTIFHUNG, 5000, &result) != 0;
}

std::string Summary(size_t rows)
{
    // Must match the status text exactly: 0 gives "No threat found", 507 gives "507 threats
    // found".
    return rows == 0 ? "No threat found" : std::to_string(rows) + " threats found";
}

class ScanPath : public testing::Test {
protected:
    void SetUp() override
    {
        m_exe = Env("PLUGWARDEN_E2E_PROGRAM");
        m_shots = Env("PLUGWARDEN_E2E_SHOTS");
        // An empty m_shots is allowed and turns every Capture into nothing.
        ASSERT_FALSE(m_exe.empty()) << "PLUGWARDEN_E2E_PROGRAM must name the copied Plugwarden.exe";
        char desktop[MAX_PATH] = {};
        ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE));
        m_desktop = desktop;
        // Keeps the trailing backslash, so "quarantine\\" can be appended directly.
        m_programFolder = m_exe.substr(0, m_exe.find_last_of('\\') + 1);
        ASSERT_TRUE(WaitForDriveType("T:\\", DRIVE_REMOVABLE)) << "drive T: was not set up: type "
                                                               << GetDriveTypeA("T:\\");
        // The multiset comparison below fails if the walk follows this link back to the root and
        // lists a file twice.
        ASSERT_TRUE(Exists("T:\\nest\\loop"))
            << "the script made no link T:\\nest\\loop";
        // The result is ignored, so folders that already exist are fine.
        for (const char* folder : {"T:\\docs", "T:\\docs\\old", "T:\\a", "T:\\a\\b", "T:\\a\\b\\c", "T:\\a\\b\\c\\d",
                                   "T:\\one", "T:\\two", "T:\\nest", "T:\\locked"})
            CreateDirectoryA(folder, nullptr);
        for (const DriveFile& file : DriveFiles)
            ASSERT_TRUE(WriteTestFile(file.path, std::string("content of ") + file.path, file.attributes)) << file.path;
        ASSERT_TRUE(Exists(HiddenFolderThreat)) << "the script made no " << HiddenFolderThreat;
        // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA open a folder; share mode 0 refuses
        // other opens while the handle lives.
        m_locked = CreateFileA("T:\\locked", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                               nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, m_locked) << "cannot hold T:\\locked open: " << GetLastError();

        HKEY policies = nullptr;
        // Creates the policies key, or opens it when it exists, before the program starts.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, PoliciesExplorerKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &policies, nullptr));
        RegCloseKey(policies);
    }
    void TearDown() override
    {
        if (m_locked != INVALID_HANDLE_VALUE)
            CloseHandle(m_locked);
    }

    void Capture(HWND main, const char* name)
    {
        if (m_shots.empty())
            return;
        // The capture copies screen pixels, so the window is first restored and left to paint.
        RestoreAndSettle(main);
        EXPECT_TRUE(CaptureWindow(main, m_shots + "\\" + name + ".bmp")) << "screen capture failed";
    }

    std::string m_exe;
    std::string m_desktop;
    ProcessWatcherKeptAway m_watchAway;
    std::string m_shots;
    std::string m_programFolder;
    HANDLE m_locked = INVALID_HANDLE_VALUE;
};

TEST_F(ScanPath, ScanStopDeleteAllRestoreAndEmpty)
{
    // RunningProgram's destructor fails the test for each unexpected box; it is declared first, so
    // it is destroyed after the views and vectors below.
    RunningProgram program(m_exe);
    HWND main = StartAndWaitForMainWindow(program, m_exe);
    ASSERT_NE(nullptr, main);
    RestoreAndSettle(main);
    // The tab click is posted; the panel is then found by its animation control, since panels
    // reuse control ids.
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_TAB_SCAN, BN_CLICKED), 0);
    HWND scan = PanelWith(main, IDC_SCAN_ANIMATION, ANIMATE_CLASSA);
    ASSERT_NE(nullptr, scan) << "no scan panel (a child dialog with animation " << IDC_SCAN_ANIMATION << ")";
    // WaitUntil answers boxes while it polls, so a box shown on the tab switch cannot stall the
    // wait.
    ASSERT_TRUE(program.WaitUntil([&] { return IsWindowVisible(scan) != FALSE; })) << "the scan tab shows no scan panel";
    HWND list = GetDlgItem(scan, IDC_SCAN_LIST);
    const std::set<std::string> expected = ExpectedThreats();

    // Stop during a long walk: the rows found so far stay, and the status
    // counts exactly them.
    {
        SCOPED_TRACE("Stop during the walk");
        ASSERT_TRUE(SendCommand(scan, IDC_SCAN_START));
        DWORD_PTR count = 0;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < ScanTimeoutMs) {
            SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
            // Breaks at the first listed row, or if Scan is already enabled again because the scan
            // ended; Stop is sent either way.
            if (count > 0 || Enabled(scan, IDC_SCAN_START))
                break;
            Sleep(2);
        }
        ASSERT_TRUE(SendCommand(scan, IDC_SCAN_STOP));
        // Scan becomes enabled again when the scan has ended; this marks the end for every scan
        // here.
        ASSERT_TRUE(program.WaitUntil([&] { return Enabled(scan, IDC_SCAN_START); }, ScanTimeoutMs))
            << "the scan did not end after Stop";
        const std::vector<Row> rows = ReadRows(program, scan, IDC_SCAN_LIST);
        EXPECT_GT(rows.size(), 0u);
        // Fewer than all 507 rows shows Stop cut the walk short.
        EXPECT_LT(rows.size(), expected.size()) << "the walk was over before Stop";
        EXPECT_EQ(Summary(rows.size()), TextOf(GetDlgItem(scan, IDC_SCAN_STATUS)));
        // Every partial row must still be a real threat path.
        for (const Row& row : rows)
            EXPECT_EQ(1u, expected.count(row.threat)) << row.threat;
        std::printf("Stop: %lu of %lu rows found before it\n", static_cast<unsigned long>(rows.size()),
                    static_cast<unsigned long>(expected.size()));
    }

    // A whole scan lists exactly the deep-scan rule's files, once each.
    std::vector<Row> rows;
    {
        SCOPED_TRACE("whole scan");
        const double started = NowMs();
        ASSERT_TRUE(SendCommand(scan, IDC_SCAN_START));
        ASSERT_TRUE(program.WaitUntil([&] { return Enabled(scan, IDC_SCAN_START); }, ScanTimeoutMs))
            << "the scan did not end";
        std::printf("whole scan of T: (%d bulk files and a few more): %.0f ms\n", BulkFolders * BulkFiles,
                    NowMs() - started);
        rows = ReadRows(program, scan, IDC_SCAN_LIST);
        std::multiset<std::string> listed;
        for (const Row& row : rows) {
            listed.insert(row.threat);
            EXPECT_EQ("Suspicious", row.state) << row.threat;
        }
        // A multiset, so a path listed twice (for instance through the loop link) fails the
        // comparison.
        EXPECT_EQ(std::multiset<std::string>(expected.begin(), expected.end()), listed);
        EXPECT_EQ(Summary(expected.size()), TextOf(GetDlgItem(scan, IDC_SCAN_STATUS)));
        Capture(main, "panel-3-scan-found");
    }

    // Delete all moves every listed file into the quarantine.
    {
        SCOPED_TRACE("Delete all");
        // Answers are registered before the click because the boxes appear while the click is
        // handled.
        program.Answer(AskDeleteAll, IDOK);
        program.Answer(PleaseWait, IDOK);
        // The count before the click, so the waits below count only new answers.
        const size_t answered = program.Answered().size();
        PressButton(scan, IDC_SCAN_DELETE_ALL);
        // Two new answers: the question and the please-wait box.
        ASSERT_TRUE(program.WaitUntil([&] { return program.Answered().size() >= answered + 2; }))
            << "Delete all did not ask and wait; answered:" << program.AnsweredList();
        // Delete all becomes enabled again when the deletion has ended.
        ASSERT_TRUE(program.WaitUntil([&] { return Enabled(scan, IDC_SCAN_DELETE_ALL); }, ScanTimeoutMs))
            << "Delete all did not end; answered:" << program.AnsweredList();
        rows = ReadRows(program, scan, IDC_SCAN_LIST);
        // The rows stay listed; only their state changes.
        ASSERT_EQ(expected.size(), rows.size());
        for (const Row& row : rows) {
            EXPECT_EQ("Deleted", row.state) << row.threat;
            EXPECT_FALSE(Exists(row.threat)) << row.threat;
        }
        // A harmless file and the file in the held-open folder must both still be there.
        EXPECT_TRUE(Exists("T:\\docs\\setup.exe"));
        EXPECT_TRUE(Exists("T:\\locked\\inside.bat"));
    }

    // The quarantine panel lists each origin after Refresh.
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_TAB_QUARANTINE, BN_CLICKED), 0);
    // Found by list view class, because another panel's control may share this id.
    HWND quarantine = PanelWith(main, IDC_QUARANTINE_LIST, WC_LISTVIEWA);
    ASSERT_NE(nullptr, quarantine);
    ASSERT_TRUE(program.WaitUntil([&] { return IsWindowVisible(quarantine) != FALSE; }));
    ASSERT_TRUE(SendCommand(quarantine, IDC_QUARANTINE_REFRESH));
    std::vector<Row> entries;
    // entries is reassigned on each poll, so the failure message shows the last count read.
    ASSERT_TRUE(program.WaitUntil([&] {
        entries = ReadRows(program, quarantine, IDC_QUARANTINE_LIST);
        return entries.size() >= expected.size();
    })) << "the quarantine lists " << entries.size() << " files after Refresh";
    {
        SCOPED_TRACE("quarantine list");
        std::multiset<std::string> origins;
        std::set<std::string> files;
        for (const Row& entry : entries) {
            // Here column 0 is the origin and column 1 is the quarantine file, stored in Row's
            // threat and state fields.
            origins.insert(entry.threat);
            files.insert(entry.state);
            // find returning 0 means the path starts with the program folder's quarantine
            // subfolder.
            EXPECT_EQ(0u, entry.state.find(m_programFolder + "quarantine\\")) << entry.state;
        }
        EXPECT_EQ(std::multiset<std::string>(expected.begin(), expected.end()), origins);
        // Equal counts mean no two rows share a quarantine file.
        EXPECT_EQ(entries.size(), files.size()) << "two rows name one quarantine file";
        Capture(main, "panel-8-quarantine-listed");
    }

    // Restore: first to the origin, then, the origin taken, to the desktop.
    const std::string origin = "T:\\docs\\run.bat";
    const auto row = std::find_if(entries.begin(), entries.end(), [&](const Row& r) { return r.threat == origin; });
    ASSERT_NE(entries.end(), row);
    RemoteListView view(program.Process(), GetDlgItem(quarantine, IDC_QUARANTINE_LIST));
    // ReadRows reads rows in list order, so the index in entries is the list position to select.
    ASSERT_TRUE(view.Select(static_cast<int>(row - entries.begin())));
    program.Answer("Restore " + origin + "?", IDOK);
    program.Answer(RestoreSucceeded, IDOK);
    program.Answer(RestoreToDesktop, IDOK);
    const std::string onDesktop = m_desktop + "\\run.bat";
    // Removes any older copy, so finding the file later proves this run restored it.
    DeleteFileA(onDesktop.c_str());
    // The first press restores to the origin, which Delete all emptied; the second finds the
    // origin taken and restores to the desktop.
    for (const char* outcome : {RestoreSucceeded, RestoreToDesktop}) {
        SCOPED_TRACE(outcome);
        const size_t answered = program.Answered().size();
        PressButton(quarantine, IDC_QUARANTINE_RESTORE);
        ASSERT_TRUE(program.WaitUntil([&] { return program.Answered().size() >= answered + 2; }))
            << "answered:" << program.AnsweredList();
        // The answer after the "Restore ...?" question is the outcome box.
        EXPECT_EQ(outcome, program.Answered()[answered + 1]);
    }
    std::string content;
    EXPECT_TRUE(ReadTestFile(origin, &content));
    EXPECT_EQ(std::string("content of ") + origin, content);
    EXPECT_TRUE(ReadTestFile(onDesktop, &content)) << "nothing restored to " << onDesktop;
    EXPECT_EQ(std::string("content of ") + origin, content);

    // Empty leaves an empty list.
    program.Answer(AskEmpty, IDOK);
    program.Answer(EmptyCompleted, IDOK);
    const size_t answered = program.Answered().size();
    PressButton(quarantine, IDC_QUARANTINE_EMPTY);
    // Three answers: AskEmpty, PleaseWait (still registered from Delete all) and EmptyCompleted.
    ASSERT_TRUE(program.WaitUntil([&] { return program.Answered().size() >= answered + 3; }, ScanTimeoutMs))
        << "answered:" << program.AnsweredList();
    // The exact order of the three boxes is checked, not just their presence.
    EXPECT_EQ((std::vector<std::string>{AskEmpty, PleaseWait, EmptyCompleted}),
              std::vector<std::string>(program.Answered().begin() + answered, program.Answered().end()));
    EXPECT_TRUE(program.WaitUntil([&] { return ReadRows(program, quarantine, IDC_QUARANTINE_LIST).empty(); }));
    // Removes the restored desktop copy, which would otherwise be left behind.
    DeleteFileA(onDesktop.c_str());
}

} // namespace
