/*
 * Tests that drive the scan panel through its buttons and read back what it shows. The fixture
 * empties the quarantine folder, creates a hidden host window and a CScanPanel inside it. A test
 * gives the panel its roots through SetRootSource and presses buttons by sending WM_COMMAND. It
 * pumps messages until the panel reports that the scan or delete-all has ended, then checks the
 * list view's rows, the status text, the buttons' enabled state and the texts MessageBoxAnswers
 * caught. The last plain test checks the walk helpers directly: which folders are entered, how
 * paths are joined, and how search patterns are built.
 */
#include "../HostileNames.h"

#include "drives/DriveWalk.h"
#include "drives/DrivesRes.h"
#include "drives/ThreatRules.h"
#include "framework/Strings.h"
#include "framework/WideText.h"
#include "panels/usb/ScanPanel.h"
#include "panels/usb/ScanPanelRes.h"
#include "quarantine/QuarantineStore.h"
#include "support/MessageBoxAnswers.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

bool Exists(const std::string& path)
{
    // Any attributes at all count, so this is true for a folder as well as a file.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Takes its vector by value, so the caller's rows stay as they were. The walk's order is not
// fixed, so rows are compared only after sorting.
std::vector<std::string> Sorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

class ScanPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Emptied before each test, so a check for a copy such as "run.bat.tw" sees only what this
        // test quarantined.
        ASSERT_TRUE(GetQuarantineFolder(m_quarantine));
        RemoveTree(m_quarantine);
        // The host is a popup that is never shown; it only gives the panel a parent window to be
        // created in.
        m_host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        m_panel.reset(new CScanPanel);
        ASSERT_TRUE(m_panel->Create(m_host));
    }
    void TearDown() override
    {
        // A test may have destroyed and reset the panel itself, so the wait runs only while one is
        // still held.
        if (m_panel) {
            // No scan or delete-all may still be running when the host window is destroyed and the
            // quarantine wiped below.
            EXPECT_TRUE(PumpMessagesUntil([&] { return !m_panel->IsScanning() && !m_panel->IsDeletingAll(); }));
        }
        DestroyWindow(m_host);
        m_panel.reset();
        RemoveTree(m_quarantine);
    }

    void ScanRoots(const std::vector<std::string>& roots)
    {
        // The roots are captured by value, so the list stays valid after the caller's vector is
        // gone; the scan asks the source each time it starts.
        m_panel->SetRootSource([roots] { return roots; });
    }
    // SendMessageA returns only after the panel has handled the click. Any message box the handler
    // opens has therefore already been answered by a MessageBoxAnswers in scope.
    void Press(UINT control) { SendMessageA(*m_panel, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), 0); }
    // Presses Scan and lets the UI thread work until the scan has ended.
    void Scan()
    {
        Press(IDC_SCAN_START);
        ASSERT_TRUE(PumpMessagesUntil([&] { return !m_panel->IsScanning(); })) << "the scan did not end";
    }
    std::vector<std::string> Rows(int column) const
    {
        std::vector<std::string> rows;
        // Column 0 holds the path and column 1 the state, such as "Suspicious", "Deleted" or
        // "Delete failed".
        HWND list = m_panel->FileList();
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            // ANSI text of at most 599 characters; tests with longer or non-ANSI names read the
            // rows through ListTexts instead.
            char text[600] = {};
            ListView_GetItemText(list, row, column, text, sizeof text);
            rows.push_back(text);
        }
        return rows;
    }
    std::string Status() const { return m_panel->GetItemText(IDC_SCAN_STATUS); }
    bool Enabled(UINT control) const { return IsWindowEnabled(m_panel->GetDlgItem(control)) != FALSE; }
    // Enabled state of Scan, Stop, Delete and Delete all.
    std::string Buttons() const
    {
        // One digit per button, in the order Scan, Stop, Delete, Delete all. For example "0100"
        // means only Stop is enabled, as while work runs, and "1111" means the panel is idle.
        std::string state;
        for (UINT control : {IDC_SCAN_START, IDC_SCAN_STOP, IDC_SCAN_DELETE, IDC_SCAN_DELETE_ALL})
            state += Enabled(control) ? '1' : '0';
        return state;
    }

    // Filled by GetQuarantineFolder; copies are found by appending a file name plus ".tw".
    char m_quarantine[MAX_PATH] = {};
    HWND m_host = nullptr;
    // Held by pointer so a test can destroy the panel before TearDown runs.
    std::unique_ptr<CScanPanel> m_panel;
};

TEST_F(ScanPanelTest, ListsEveryFileTheDeepScanRuleMarksInEveryFolder)
{
    TempFolder drive;
    for (const char* folder : {"docs", "deep", "deep\\er", "deep\\er\\still", "old.dir"})
        ASSERT_TRUE(CreateDirectoryA((drive / folder).c_str(), nullptr));
    const struct {
        const char* name;
        DWORD attributes;
        bool listed;
    } files[] = {
        {"docs\\run.bat", FILE_ATTRIBUTE_NORMAL, true},
        {"docs\\setup.exe", FILE_ATTRIBUTE_NORMAL, false},
        {"docs\\hidden.exe", FILE_ATTRIBUTE_HIDDEN, true},
        {"autorun.inf", FILE_ATTRIBUTE_NORMAL, false},
        {"AUTORUN.INF.hidden.inf", FILE_ATTRIBUTE_HIDDEN, true},
        {"readme.txt", FILE_ATTRIBUTE_NORMAL, false},
        {"deep\\er\\still\\x.vbs", FILE_ATTRIBUTE_NORMAL, true},
        {"deep\\page.htm", FILE_ATTRIBUTE_NORMAL, false},
        {"deep\\page.html", FILE_ATTRIBUTE_HIDDEN, true},
        {"old.dir\\readme", FILE_ATTRIBUTE_NORMAL, false},
    };
    // By the table, a .bat, .vbs or .html file is listed and a .exe only when hidden. A normal
    // autorun.inf is not listed, but a hidden file ending in .inf is. Five rows are marked listed,
    // hence "5 threats found".
    std::vector<std::string> expected;
    for (const auto& file : files) {
        ASSERT_TRUE(WriteTestFile(drive / file.name, "x", file.attributes)) << file.name;
        if (file.listed)
            expected.push_back(drive / file.name);
    }
    ScanRoots({drive.Path()});
    // All four buttons are already enabled before any scan.
    EXPECT_EQ("1111", Buttons());

    MessageBoxAnswers answers;
    Scan();
    EXPECT_EQ(Sorted(expected), Sorted(Rows(0)));
    EXPECT_EQ(std::vector<std::string>(expected.size(), "Suspicious"), Rows(1));
    EXPECT_EQ("5 threats found", Status());
    EXPECT_EQ("1111", Buttons());
    // A scan that finds threats opens no message box.
    EXPECT_TRUE(answers.Texts().empty());
}

TEST_F(ScanPanelTest, DrivesComeInTheirOrderAndAFolderThatCannotBeListedAddsNothing)
{
    TempFolder first, second;
    ASSERT_TRUE(CreateDirectoryA((first / "locked").c_str(), nullptr));
    ASSERT_TRUE(WriteTestFile(first / "locked\\hidden.bat", "x"));
    ASSERT_TRUE(WriteTestFile(first / "a.cmd", "x"));
    ASSERT_TRUE(WriteTestFile(second / "b.js", "x"));
    // Held open without sharing, the folder cannot be listed.
    HANDLE locked = CreateFileA((first / "locked").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, locked);
    // The middle root cannot be read; it adds no rows and stops neither the scan nor the next
    // root.
    ScanRoots({first.Path(), "Q:\\does-not-exist\\", second.Path()});
    MessageBoxAnswers answers;
    Scan();
    // Closed only after the scan, so the folder stays locked for the whole walk.
    CloseHandle(locked);
    // Not sorted: rows keep the order of the roots, and hidden.bat inside the locked folder is
    // missing.
    EXPECT_EQ((std::vector<std::string>{first / "a.cmd", second / "b.js"}), Rows(0));
    EXPECT_EQ("2 threats found", Status());
    EXPECT_TRUE(answers.Texts().empty());
}

// A directory link to a folder above it is seen but not entered: every file
// is listed once. The link tree is made from the Linux side by the test's
// set-up (a link made from inside Wine would be an empty promise).
TEST_F(ScanPanelTest, LinksAreNotEntered)
{
    char tree[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableA("PLUGWARDEN_LINK_TREE", tree, sizeof tree), 0u)
        << "PLUGWARDEN_LINK_TREE must name the folder with a link back to itself";
    const std::string root = tree;
    const DWORD link = GetFileAttributesA((root + "sub\\back").c_str());
    // Without a real directory link the test would pass without proving anything, so the
    // attributes are checked first.
    ASSERT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
              link & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        << "sub\\back is no directory link: 0x" << std::hex << link;
    ASSERT_TRUE(WriteTestFile(root + "top.bat", "x"));
    ASSERT_TRUE(WriteTestFile(root + "sub\\inner.vbs", "x"));
    ScanRoots({root});
    Scan();
    // Two rows only: inner.vbs is not listed a second time through sub\back.
    EXPECT_EQ(Sorted({root + "sub\\inner.vbs", root + "top.bat"}), Sorted(Rows(0)));
    EXPECT_EQ("2 threats found", Status());
    // The tree belongs to the set-up, not to a TempFolder, so the files made here are removed by
    // hand.
    DeleteFileA((root + "top.bat").c_str());
    DeleteFileA((root + "sub\\inner.vbs").c_str());
}

// Folders named with a trailing dot or space cannot be listed through
// ordinary paths; malware hides in them. Their files are listed with the
// verbatim path that reaches them, and can be deleted through it.
TEST_F(ScanPanelTest, FoldersEndingInADotOrASpaceAreWalkedVerbatim)
{
    TempFolder drive;
    // Only the "\\?\" form keeps a trailing dot or space; an ordinary path drops it before the
    // file system sees the name.
    const std::string verbatim = "\\\\?\\" + drive.Path();
    for (const char* folder : {"dots.", "space ", "dots.\\inner"})
        ASSERT_TRUE(CreateDirectoryA((verbatim + folder).c_str(), nullptr)) << folder;
    ASSERT_TRUE(WriteTestFile(verbatim + "dots.\\inner\\a.bat", "x"));
    ASSERT_TRUE(WriteTestFile(verbatim + "space \\b.bat", "x"));
    // Without this, the ordinary path would reach the file and the test would not need the
    // verbatim walk at all.
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((drive / "dots.\\inner\\a.bat").c_str()))
        << "ordinary paths reach a folder with a trailing dot here";
    ScanRoots({drive.Path()});
    Scan();
    const std::vector<std::string> expected = {verbatim + "dots.\\inner\\a.bat", verbatim + "space \\b.bat"};
    // ASSERT, since expected[0] is used below.
    ASSERT_EQ(expected, Sorted(Rows(0)));

    MessageBoxAnswers answers;
    Press(IDC_SCAN_DELETE_ALL);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !m_panel->IsDeletingAll(); }));
    EXPECT_EQ((std::vector<std::string>{"Deleted", "Deleted"}), Rows(1));
    EXPECT_FALSE(Exists(expected[0]));
    // The quarantine copy is named after the file alone with ".tw" added, whatever folder it came
    // from.
    EXPECT_TRUE(Exists(std::string(m_quarantine) + "a.bat.tw"));
    // Removed through the verbatim path, since ordinary paths cannot reach these folders.
    RemoveTree(verbatim + "dots.\\inner");
    RemoveTree(verbatim + "dots.");
    RemoveTree(verbatim + "space ");
}

// Whatever their names and however deep: folders a program reading ANSI names
// could not list (a Cyrillic name, a Hangul filler), a folder 100 deep, a
// path of more than 300 characters and files of every hostile name are all
// walked; the rows show their real names in their ordinary form, and Delete
// all removes every one.
TEST_F(ScanPanelTest, EveryNameIsWalkedAtAnyDepthAndShownAsItIs)
{
    TempFolder drive;
    const std::wstring root = WideFromAnsi(drive.Path());
    std::vector<std::wstring> expected;
    for (const std::wstring& folder : {std::wstring(L"\u041f\u0430\u043f\u043a\u0430"), std::wstring(L"\u3164")}) {
        ASSERT_TRUE(MakeFolder(root + folder)) << Printable(folder);
        expected.push_back(root + folder + L"\\run.bat");
    }
    const std::wstring deep = MakeDeepFolder(root, 100);
    ASSERT_NE(L"", deep);
    expected.push_back(deep + L"run.bat");
    const std::wstring longFolder = MakeLongFolder(root);
    ASSERT_NE(L"", longFolder);
    expected.push_back(longFolder + std::wstring(100, L'n') + L".vbs");
    for (const HostileName& name : HostileNames(L".bat"))
        expected.push_back(root + name.name);
    for (const std::wstring& path : expected)
        ASSERT_TRUE(MakeFile(path)) << Printable(path);
    // Sorted because rows come in walk order.
    std::sort(expected.begin(), expected.end());

    ScanRoots({drive.Path()});
    Scan();
    // Read as wide text, so names outside the ANSI code page compare exactly.
    std::vector<std::wstring> rows = ListTexts(m_panel->FileList(), 0);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(expected, rows);

    MessageBoxAnswers answers;
    Press(IDC_SCAN_DELETE_ALL);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !m_panel->IsDeletingAll(); }));
    // Read again after Delete all, so each path is paired by row index with the state beside it.
    const std::vector<std::wstring> paths = ListTexts(m_panel->FileList(), 0);
    const std::vector<std::wstring> states = ListTexts(m_panel->FileList(), 1);
    ASSERT_EQ(expected.size(), states.size());
    for (size_t row = 0; row < paths.size(); ++row) {
        EXPECT_EQ(L"Deleted", states[row]) << Printable(paths[row]);
        EXPECT_FALSE(::Exists(paths[row])) << Printable(paths[row]);
    }
    // The deep chain is removed from its top folder.
    RemoveWideTree(root + L"d");
    RemoveWideTree(longFolder);
    for (const std::wstring& folder : {std::wstring(L"\u041f\u0430\u043f\u043a\u0430"), std::wstring(L"\u3164")})
        RemoveWideTree(root + folder);
}

struct FolderCase {
    DWORD attributes;
    bool entered;
};

TEST(DriveWalk, RulesForFoldersNamesAndPatterns)
{
    // Hidden and system folders are entered; a directory that is also a reparse point, such as a
    // link, is not; nor is anything without the directory bit.
    const FolderCase folders[] = {
        {FILE_ATTRIBUTE_DIRECTORY, true},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, false},
        {FILE_ATTRIBUTE_NORMAL, false},
    };
    for (const FolderCase& c : folders)
        EXPECT_EQ(c.entered, IsFolderToEnter(c.attributes)) << std::hex << c.attributes;

    EXPECT_EQ(L"E:\\docs", JoinWalkPath(L"E:\\", L"docs"));
    EXPECT_EQ(L"E:\\\u3164", JoinWalkPath(L"E:\\", L"\u3164"));
    // A name ending in a dot or a space, "..." included, switches the joined path to the "\\?\"
    // form. A parent already in that form, as below, is joined without a second prefix.
    EXPECT_EQ(L"\\\\?\\E:\\dots.", JoinWalkPath(L"E:\\", L"dots."));
    EXPECT_EQ(L"\\\\?\\E:\\space ", JoinWalkPath(L"E:\\", L"space "));
    EXPECT_EQ(L"\\\\?\\E:\\...", JoinWalkPath(L"E:\\", L"..."));
    EXPECT_EQ(L"\\\\?\\E:\\dots.\\a.bat", JoinWalkPath(L"\\\\?\\E:\\dots.\\", L"a.bat"));

    // Ordinary while short, through "\\?\" once long, refused past the limit.
    std::wstring pattern = L"untouched";
    EXPECT_TRUE(MakeSearchPattern(L"E:\\docs\\", &pattern));
    EXPECT_EQ(L"E:\\docs\\*", pattern);
    const std::wstring deep = L"E:\\" + std::wstring(300, L'd') + L"\\";
    EXPECT_TRUE(MakeSearchPattern(deep, &pattern));
    EXPECT_EQ(L"\\\\?\\" + deep + L"*", pattern);
    // Here the pattern reaches exactly the limit: 4 characters of "\\?\" plus 3 of "E:\" plus
    // WalkPatternLimit - 8 d's plus the "*" makes WalkPatternLimit - 8 + 8.
    const std::wstring longest = L"E:\\" + std::wstring(WalkPatternLimit - 8, L'd');
    EXPECT_TRUE(MakeSearchPattern(longest, &pattern));
    EXPECT_EQ(WalkPatternLimit, pattern.size());
    // One character more is refused, and the pattern keeps the value of the previous call, as the
    // next line checks.
    EXPECT_FALSE(MakeSearchPattern(longest + L"d", &pattern));
    EXPECT_EQ(L"\\\\?\\" + longest + L"*", pattern);
}

TEST_F(ScanPanelTest, NoDriveKeepsTheRowsAndSaysSo)
{
    TempFolder drive;
    ASSERT_TRUE(WriteTestFile(drive / "a.bat", "x"));
    ScanRoots({drive.Path()});
    Scan();
    ASSERT_EQ(1u, Rows(0).size());

    // An empty root list stands for no drive present.
    ScanRoots({});
    std::string buttonsWhileAsked;
    MessageBoxAnswers answers(IDOK, [&](const std::string&) { buttonsWhileAsked = Buttons(); });
    Scan();
    EXPECT_EQ(std::vector<std::string>{"USB drive not found"}, answers.Texts());
    // While the box is up, only Stop is enabled.
    EXPECT_EQ("0100", buttonsWhileAsked);
    // The rows of the earlier scan stay, although the status says nothing was found.
    EXPECT_EQ(std::vector<std::string>{drive / "a.bat"}, Rows(0));
    EXPECT_EQ("No threat found", Status());
    EXPECT_EQ("1111", Buttons());
}

// Stop pressed before the worker got going ends the scan before the walk:
// the worker never sets the running state itself.
TEST_F(ScanPanelTest, StopRightAfterScanIsNotLost)
{
    TempFolder drive;
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(WriteTestFile(drive / ("f" + std::to_string(i) + ".bat"), "x"));
    // The worker asks for the roots only once Stop was pressed.
    HANDLE stopped = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const std::string root = drive.Path();
    m_panel->SetRootSource([stopped, root] {
        WaitForSingleObject(stopped, 5000);
        return std::vector<std::string>{root};
    });
    Press(IDC_SCAN_START);
    // Taken before Stop, while the worker still waits for its roots.
    EXPECT_EQ("0100", Buttons());
    Press(IDC_SCAN_STOP);
    SetEvent(stopped);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !m_panel->IsScanning(); }));
    CloseHandle(stopped);
    // No rows means the walk never started, even though the roots arrived after Stop.
    EXPECT_TRUE(Rows(0).empty());
    EXPECT_EQ("No threat found", Status());
    EXPECT_EQ("1111", Buttons());
}

// The list view is watched for the first rows of the scan; Stop is pressed
// right then, while the worker waits for the UI thread to take them.
LRESULT CALLBACK StopOnFirstRows(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR panel)
{
    // Only a count above zero, that is rows being added, triggers Stop. The panel's handle comes
    // through the subclass data, and Stop is sent while the list is still handling that message.
    if (message == LVM_SETITEMCOUNT && wParam > 0) {
        SendMessageA(reinterpret_cast<HWND>(panel), WM_COMMAND, MAKEWPARAM(IDC_SCAN_STOP, BN_CLICKED), 0);
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

TEST_F(ScanPanelTest, StopDuringTheWalkKeepsTheRowsFoundAndCountsThem)
{
    TempFolder drive;
    constexpr int Folders = 2;
    constexpr int PerFolder = 300;
    for (int f = 0; f < Folders; ++f) {
        const std::string folder = drive / ("f" + std::to_string(f) + "\\");
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        for (int i = 0; i < PerFolder; ++i)
            ASSERT_TRUE(WriteTestFile(folder + std::to_string(i) + ".vbs", ""));
    }
    ScanRoots({drive.Path()});
    ASSERT_TRUE(SetWindowSubclass(m_panel->FileList(), StopOnFirstRows, 1, reinterpret_cast<DWORD_PTR>(HWND(*m_panel))));
    Scan();
    RemoveWindowSubclass(m_panel->FileList(), StopOnFirstRows, 1);

    const size_t rows = Rows(0).size();
    // Stopped right after the first batch, so between one row and one batch of rows remain out of
    // 600 files.
    EXPECT_GE(rows, 1u);
    EXPECT_LE(rows, CScanPanel::RowBatchCount);
    // The status counts the rows kept, not the files the walk would have found.
    EXPECT_EQ(std::to_string(rows) + " threats found", Status());
    EXPECT_EQ("1111", Buttons());
    // No search stayed open on a folder the walk left: each can be opened
    // without sharing, as a safe removal's volume lock needs.
    for (const std::string& folder : {drive.Path(), drive / "f0", drive / "f1"}) {
        HANDLE exclusive = CreateFileA(folder.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, exclusive) << folder << ": error " << GetLastError();
        if (exclusive != INVALID_HANDLE_VALUE)
            CloseHandle(exclusive);
    }
}

LRESULT CALLBACK CountRowReports(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR reports)
{
    // The counter lives in the test and comes through the subclass data.
    if (message == LVM_SETITEMCOUNT && wParam > 0)
        ++*reinterpret_cast<int*>(reports);
    return DefSubclassProc(list, message, wParam, lParam);
}

// Rows reach the list in batches: a drive full of threats does not send one
// message per row.
TEST_F(ScanPanelTest, RowsArriveInBatches)
{
    TempFolder drive;
    constexpr int Threats = 600;
    for (int i = 0; i < Threats; ++i)
        ASSERT_TRUE(WriteTestFile(drive / (std::to_string(i) + ".js"), ""));
    ScanRoots({drive.Path()});
    int reports = 0;
    ASSERT_TRUE(SetWindowSubclass(m_panel->FileList(), CountRowReports, 2, reinterpret_cast<DWORD_PTR>(&reports)));
    // Unsigned subtraction gives the right span even if the tick count wraps during the scan.
    const DWORD start = GetTickCount();
    Scan();
    const DWORD elapsed = GetTickCount() - start;
    RemoveWindowSubclass(m_panel->FileList(), CountRowReports, 2);
    EXPECT_EQ(static_cast<size_t>(Threats), Rows(0).size());
    // Full batches, and at most one more per delay that passed.
    const int most = Threats / static_cast<int>(CScanPanel::RowBatchCount) + 2 +
                     static_cast<int>(elapsed / CScanPanel::RowBatchDelayMs);
    EXPECT_LE(reports, most) << "in " << elapsed << " ms";
}

// A second Scan while one runs is refused: one worker, each file listed once.
TEST_F(ScanPanelTest, SecondScanWhileOneRunsIsRefused)
{
    TempFolder drive;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(WriteTestFile(drive / ("f" + std::to_string(i) + ".js"), "x"));
    ScanRoots({drive.Path()});
    Press(IDC_SCAN_START);
    // Read right after the first press, while that scan is still running.
    const DWORD worker = m_panel->ScanThreadId();
    Press(IDC_SCAN_START);
    // The second press started no worker, so the same thread remains.
    EXPECT_EQ(worker, m_panel->ScanThreadId());
    ASSERT_TRUE(PumpMessagesUntil([&] { return !m_panel->IsScanning(); }));
    const std::vector<std::string> rows = Rows(0);
    EXPECT_EQ(20u, rows.size());
    // A set of the rows is as large as the list only if no path appears twice.
    EXPECT_EQ(rows.size(), std::set<std::string>(rows.begin(), rows.end()).size());
}

TEST_F(ScanPanelTest, DeleteAllQuarantinesWhatTheUserConfirmed)
{
    TempFolder drive;
    ASSERT_TRUE(CreateDirectoryA((drive / "sub").c_str(), nullptr));
    // Read-only, yet it is still moved into the quarantine.
    ASSERT_TRUE(WriteTestFile(drive / "sub\\run.bat", "echo", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(WriteTestFile(drive / "held.vbs", "held"));
    ASSERT_TRUE(WriteTestFile(drive / "gone.js", "gone"));
    ScanRoots({drive.Path()});
    Scan();
    ASSERT_EQ(3u, Rows(0).size());
    {
        MessageBoxAnswers cancel(IDCANCEL);
        Press(IDC_SCAN_DELETE_ALL);
        EXPECT_EQ(std::vector<std::string>{"Do you want to delete all?"}, cancel.Texts());
        // Cancel leaves every row "Suspicious" and starts no deletion.
        EXPECT_FALSE(m_panel->IsDeletingAll());
        EXPECT_EQ(std::vector<std::string>(3, "Suspicious"), Rows(1));
    }
    HANDLE held = CreateFileA((drive / "held.vbs").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    // Listed but already gone: its row still ends "Deleted", and no copy of it reaches the
    // quarantine.
    ASSERT_TRUE(DeleteFileA((drive / "gone.js").c_str()));

    std::string buttonsWhileWaiting;
    MessageBoxAnswers answers(IDOK, [&](const std::string& text) {
        // Only the state while "Please wait for a while" is up is kept; the confirmation box
        // before it is ignored.
        if (text == "Please wait for a while")
            buttonsWhileWaiting = Buttons();
    });
    Press(IDC_SCAN_DELETE_ALL);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !m_panel->IsDeletingAll(); }));
    // Held until delete-all ends, so held.vbs fails and stays.
    CloseHandle(held);

    EXPECT_EQ((std::vector<std::string>{"Do you want to delete all?", "Please wait for a while"}), answers.Texts());
    EXPECT_EQ("0100", buttonsWhileWaiting);
    EXPECT_EQ("1111", Buttons());
    const std::vector<std::string> paths = Rows(0);
    const std::vector<std::string> states = Rows(1);
    for (size_t row = 0; row < paths.size(); ++row)
        EXPECT_EQ(paths[row] == drive / "held.vbs" ? "Delete failed" : "Deleted", states[row]) << paths[row];
    EXPECT_FALSE(Exists(drive / "sub\\run.bat"));
    EXPECT_TRUE(Exists(drive / "held.vbs"));
    EXPECT_TRUE(Exists(std::string(m_quarantine) + "run.bat.tw"));
    EXPECT_FALSE(Exists(std::string(m_quarantine) + "gone.js.tw"));
}

TEST_F(ScanPanelTest, DeleteOneRow)
{
    // With an empty list, both delete buttons only report "No threat found".
    for (UINT command : {IDC_SCAN_DELETE, IDC_SCAN_DELETE_ALL}) {
        MessageBoxAnswers answers;
        Press(command);
        EXPECT_EQ(std::vector<std::string>{"No threat found"}, answers.Texts()) << command;
    }
    TempFolder drive;
    ASSERT_TRUE(WriteTestFile(drive / "run.bat", "x", FILE_ATTRIBUTE_HIDDEN));
    ScanRoots({drive.Path()});
    Scan();
    {
        MessageBoxAnswers answers;
        Press(IDC_SCAN_DELETE);
        // Rows exist, but Delete needs one selected.
        EXPECT_EQ(std::vector<std::string>{"Please select a file"}, answers.Texts());
    }
    ListView_SetItemState(m_panel->FileList(), 0, LVIS_SELECTED, LVIS_SELECTED);
    std::string buttonsWhileAsked;
    {
        // The lambda runs for every box and keeps the last one, so the state recorded is the one
        // while "Please wait for a while" is shown.
        MessageBoxAnswers answers(IDOK, [&](const std::string&) { buttonsWhileAsked = Buttons(); });
        Press(IDC_SCAN_DELETE);
        EXPECT_EQ((std::vector<std::string>{"Delete: " + (drive / "run.bat") + "?", "Please wait for a while"}),
                  answers.Texts());
    }
    EXPECT_EQ('0', buttonsWhileAsked[0]) << "Scan stays disabled while a row is deleted";
    EXPECT_EQ("Deleted", Rows(1)[0]);
    EXPECT_FALSE(Exists(drive / "run.bat"));
    EXPECT_TRUE(Exists(std::string(m_quarantine) + "run.bat.tw"));
    EXPECT_EQ("1111", Buttons());
}

// The worker holds its own job and the window handle, never the panel: the
// panel may go while it walks.
TEST_F(ScanPanelTest, PanelMayGoWhileAScanRuns)
{
    TempFolder drive;
    // 400 files in 20 folders, so the walk is still running when the panel is destroyed.
    for (int f = 0; f < 20; ++f) {
        const std::string folder = drive / ("f" + std::to_string(f) + "\\");
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(WriteTestFile(folder + std::to_string(i) + ".bat", ""));
    }
    ScanRoots({drive.Path()});
    Press(IDC_SCAN_START);
    // Opened before the panel goes, while its thread id can still be read; if the thread has
    // already ended, the handle is null and the wait is skipped.
    HANDLE worker = OpenThread(SYNCHRONIZE, FALSE, m_panel->ScanThreadId());
    DestroyWindow(*m_panel);
    // With the pointer reset, TearDown skips its wait for the panel.
    m_panel.reset();
    if (worker != nullptr) {
        // The worker must still end on its own, within 20 seconds, once the window and panel are
        // gone.
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker, 20000));
        CloseHandle(worker);
    }
}

} // namespace
