/*
 * Tests for the shield panel, driven through a CShieldPanel created inside a hidden popup host.
 * Each test fills temporary folders, calls InspectRoots to list the threats, then sends Delete or
 * Delete all clicks as WM_COMMAND while a MessageBoxAnswers object answers every box and records
 * its text. Delete all runs on a worker, so the tests pump the UI thread until the worker asks its
 * final "plug it into the computer again" box. HeldDeleteAll parks that worker at its first box so
 * a test can empty and refill the list in the meantime. ShortcutWormTest builds a stick whose
 * folders are hidden behind shortcuts, and checks what is listed, what is quarantined and what is
 * shown again.
 */
#include "drives/DrivesRes.h"
#include "framework/Strings.h"
#include "panels/usb/ShieldPanel.h"
#include "panels/usb/ShieldPanelRes.h"
#include "quarantine/QuarantineStore.h"
#include "support/MessageBoxAnswers.h"
#include "support/Shortcut.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Pumps the UI thread's messages until a delete-all worker has asked its last
// box.
bool WaitForDeleteAll(const MessageBoxAnswers& answers)
{
    // The final box is the only sign of a finished worker that these tests use. The bool from
    // PumpMessagesUntil is returned as is, and callers ASSERT on it to catch a worker that never
    // reached that box.
    return PumpMessagesUntil([&] { return answers.WasAsked("plug it into the computer again"); });
}

// Holds a delete-all worker at its first box ("Please wait for a while") until
// released, so that a test can change the panel meanwhile; records the other
// texts asked, all of them on the UI thread.
class HeldDeleteAll {
public:
    // The event is manual-reset and starts unsignalled. Once it is set, every later wait on it
    // passes at once, including a second "Please wait" box.
    HeldDeleteAll()
        : m_release(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          m_answers(IDOK, [this](const std::string& text) {
              // Only the first worker box parks the worker. m_held is set with an interlocked
              // write because the UI thread polls it from WaitUntilHeld. The 20000 ms limit on the
              // wait, whose result is ignored, keeps a test that never releases the worker from
              // hanging forever.
              if (text == PleaseWait) {
                  InterlockedExchange(&m_held, 1);
                  WaitForSingleObject(m_release, 20000);
              }
          })
    {
    }
    ~HeldDeleteAll()
    {
        // Setting the event before closing it frees a worker that is still parked, for example
        // after an ASSERT has ended the test early.
        SetEvent(m_release);
        CloseHandle(m_release);
    }
    // The answers hook captures this and the object owns the event handle, so a copy would share
    // both.
    HeldDeleteAll(const HeldDeleteAll&) = delete;
    HeldDeleteAll& operator=(const HeldDeleteAll&) = delete;
    bool WaitUntilHeld()
    {
        // A compare-exchange of 1 with 1 reads m_held atomically without changing it. Pumping,
        // rather than sleeping, keeps the UI thread handling its messages while it waits.
        return PumpMessagesUntil([this] { return InterlockedCompareExchange(&m_held, 1, 1) == 1; });
    }
    bool ReleaseAndWaitForTheEnd()
    {
        SetEvent(m_release);
        // The worker runs on after the release and asks its remaining boxes, so this returns once
        // its last box has been asked.
        return WaitForDeleteAll(m_answers);
    }
    std::vector<std::string> Asked() const
    {
        std::vector<std::string> asked = m_answers.Texts();
        // Every "Please wait" text is dropped, so tests compare only the questions whose presence
        // depends on the list's state, in the order they were asked.
        asked.erase(std::remove(asked.begin(), asked.end(), PleaseWait), asked.end());
        return asked;
    }

private:
    static constexpr const char* PleaseWait = "Please wait for a while";
    HANDLE m_release;
    // Written by the worker's hook and read by the UI thread.
    volatile LONG m_held = 0;
    // Declared after m_release, so the event already exists when m_answers is built with a hook
    // that uses it.
    MessageBoxAnswers m_answers;
};

// SetUp empties the quarantine folder and TearDown empties it again, so a ".tw" copy left by one
// test cannot satisfy another test's check.
class ShieldPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetQuarantineFolder(m_quarantine));
        RemoveTree(m_quarantine);
        m_host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_panel.Create(m_host));
    }
    void TearDown() override
    {
        RemoveTree(m_quarantine);
        DestroyWindow(m_host);
    }

    // Column 0 holds the path and column 1 the state ("Risky", "Deleted" or "Delete failed"). The
    // 600-char buffer fits the long paths used below.
    std::vector<std::string> Rows(int column) const
    {
        std::vector<std::string> rows;
        HWND list = m_panel.ThreatList();
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            char text[600] = {};
            ListView_GetItemText(list, row, column, text, sizeof text);
            rows.push_back(text);
        }
        return rows;
    }
    std::string Status() const { return m_panel.GetItemText(IDC_SHIELD_STATUS); }
    // Clicks Delete all and answers OK; `atPleaseWait` runs on the worker at its
    // first box. Returns once the worker has ended.
    bool DeleteAllWith(const std::function<void()>& atPleaseWait)
    {
        // The hook only compares the text and otherwise answers IDOK. atPleaseWait runs on the
        // worker thread, so it must not need the UI thread to make progress.
        MessageBoxAnswers answers(IDOK, [&](const std::string& text) {
            if (text == "Please wait for a while")
                atPleaseWait();
        });
        SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(IDC_SHIELD_DELETE_ALL, BN_CLICKED), 0);
        return WaitForDeleteAll(answers);
    }

    char m_quarantine[MAX_PATH] = {};
    HWND m_host = nullptr;
    CShieldPanel m_panel;
};

// Only the root's autorun.inf and the hidden executable are listed. The plain text file, the
// visible executable and the hidden executable in a subfolder are not listed.
TEST_F(ShieldPanelTest, ListsRootThreatsAsRisky)
{
    TempFolder drive;
    ASSERT_TRUE(WriteTestFile(drive / "autorun.inf", "[autorun]\r\nopen=setup.exe\r\n"));
    ASSERT_TRUE(WriteTestFile(drive / "setup.exe", "MZ", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(WriteTestFile(drive / "readme.txt", "hello"));
    ASSERT_TRUE(WriteTestFile(drive / "visible.exe", "MZ"));
    ASSERT_TRUE(CreateDirectoryA((drive / "docs").c_str(), nullptr));
    ASSERT_TRUE(WriteTestFile(drive / "docs\\hidden.exe", "MZ", FILE_ATTRIBUTE_HIDDEN)); // not in the root

    m_panel.InspectRoots({drive.Path()});
    std::vector<std::string> paths = Rows(0);
    std::sort(paths.begin(), paths.end());
    const std::vector<std::string> expected = {drive / "autorun.inf", drive / "setup.exe"};
    EXPECT_EQ(expected, paths);
    EXPECT_EQ((std::vector<std::string>{"Risky", "Risky"}), Rows(1));
    EXPECT_EQ("2 threats found", Status());
    EXPECT_TRUE(IsWindowEnabled(m_panel.GetDlgItem(IDC_SHIELD_DELETE)));
    EXPECT_TRUE(IsWindowEnabled(m_panel.GetDlgItem(IDC_SHIELD_DELETE_ALL)));
}

TEST_F(ShieldPanelTest, ImmunityFolderIsNoThreat)
{
    TempFolder drive;
    // A folder named AUTORUN.INF produces no row, and the status reads "No threat found".
    ASSERT_TRUE(CreateDirectoryA((drive / "AUTORUN.INF").c_str(), nullptr));
    SetFileAttributesA((drive / "AUTORUN.INF").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    m_panel.InspectRoots({drive.Path()});
    EXPECT_TRUE(Rows(0).empty());
    EXPECT_EQ("No threat found", Status());
}

TEST_F(ShieldPanelTest, DrivesAreListedInTheOrderGivenWithOneSummary)
{
    TempFolder first, second;
    ASSERT_TRUE(WriteTestFile(second / "b.inf", ""));
    ASSERT_TRUE(WriteTestFile(first / "a.inf", ""));
    // Rows follow the order of the roots even though second's file was written first. The root
    // that does not exist adds no row, and a single status line counts the threats of both drives.
    m_panel.InspectRoots({first.Path(), second.Path(), "Q:\\does-not-exist\\"});
    EXPECT_EQ((std::vector<std::string>{first / "a.inf", second / "b.inf"}), Rows(0));
    EXPECT_EQ("2 threats found", Status());
}

TEST_F(ShieldPanelTest, InspectDrivesWithoutLettersDoesNothing)
{
    const BYTE letters[] = {'E'};
    // A count of zero, or a null letter array, makes InspectDrives return false and leaves the
    // status empty.
    EXPECT_FALSE(m_panel.InspectDrives(letters, 0));
    EXPECT_FALSE(m_panel.InspectDrives(nullptr, 1));
    EXPECT_EQ("", Status());
}

TEST_F(ShieldPanelTest, LongNamesAreListedWithTheirRealPath)
{
    // A short root, so that a name near the file system's limit still fits.
    const std::string root = "C:\\pwshield\\";
    // A leftover folder from an earlier run is removed first, so CreateDirectoryA cannot fail
    // because the folder already exists. A 240-char name plus ".inf" under this short root stays
    // within the path limit.
    RemoveTree(root);
    ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
    const std::string path = root + std::string(240, 'n') + ".inf";
    ASSERT_TRUE(WriteTestFile(path, ""));
    m_panel.InspectRoots({root});
    EXPECT_EQ(std::vector<std::string>{path}, Rows(0));
    RemoveTree(root);
}

TEST_F(ShieldPanelTest, DeleteAllCancelledChangesNothing)
{
    TempFolder drive;
    ASSERT_TRUE(WriteTestFile(drive / "autorun.inf", "x"));
    m_panel.InspectRoots({drive.Path()});
    MessageBoxAnswers answers(IDCANCEL);
    // Cancelling the first question ends Delete all at once: only that box is asked, the row stays
    // "Risky" and the file stays.
    SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(IDC_SHIELD_DELETE_ALL, BN_CLICKED), 0);
    EXPECT_EQ(std::vector<std::string>{"Do you want to delete all?"}, answers.Texts());
    EXPECT_EQ(std::vector<std::string>{"Risky"}, Rows(1));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((drive / "autorun.inf").c_str()));
}

TEST_F(ShieldPanelTest, DeleteAllQuarantinesEveryRow)
{
    TempFolder drive;
    ASSERT_TRUE(WriteTestFile(drive / "autorun.inf", "[autorun]"));
    // Hidden and read-only attributes do not stop the file from being quarantined.
    ASSERT_TRUE(WriteTestFile(drive / "setup.exe", "MZ", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(WriteTestFile(drive / "held.inf", "held"));
    m_panel.InspectRoots({drive.Path()});
    ASSERT_EQ(3u, Rows(0).size());
    // A file another handle holds open cannot be quarantined.
    HANDLE held = CreateFileA((drive / "held.inf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    MessageBoxAnswers answers(IDOK);
    SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(IDC_SHIELD_DELETE_ALL, BN_CLICKED), 0);
    ASSERT_TRUE(WaitForDeleteAll(answers));
    CloseHandle(held);

    const std::vector<std::string> asked = {"Do you want to delete all?", "Please wait for a while",
                                            "Please remove your USB disk and plug it into the computer again"};
    EXPECT_EQ(asked, answers.Texts());
    const std::vector<std::string> paths = Rows(0);
    const std::vector<std::string> states = Rows(1);
    for (size_t row = 0; row < paths.size(); ++row) {
        const bool isHeld = paths[row] == drive / "held.inf";
        EXPECT_EQ(isHeld ? "Delete failed" : "Deleted", states[row]) << paths[row];
        EXPECT_EQ(isHeld, GetFileAttributesA(paths[row].c_str()) != INVALID_FILE_ATTRIBUTES) << paths[row];
    }
    // A quarantined file is kept in the quarantine folder under its own name with ".tw" added.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((std::string(m_quarantine) + "setup.exe.tw").c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((std::string(m_quarantine) + "autorun.inf.tw").c_str()));
    EXPECT_TRUE(IsWindowEnabled(m_panel.GetDlgItem(IDC_SHIELD_DELETE_ALL)));
}

TEST_F(ShieldPanelTest, RowsOfAnEmptiedListAreNotUpdatedByALateWorker)
{
    TempFolder drive;
    ASSERT_TRUE(WriteTestFile(drive / "autorun.inf", "x"));
    m_panel.InspectRoots({drive.Path()});
    MessageBoxAnswers answers(IDOK);
    SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(IDC_SHIELD_DELETE_ALL, BN_CLICKED), 0);
    // A new device notification empties and refills the list before the worker reports.
    m_panel.EmptyThreatList();
    TempFolder other;
    ASSERT_TRUE(WriteTestFile(other / "other.inf", "y"));
    m_panel.InspectRoots({other.Path()});
    ASSERT_TRUE(WaitForDeleteAll(answers));
    EXPECT_EQ(std::vector<std::string>{other / "other.inf"}, Rows(0));
    EXPECT_EQ(std::vector<std::string>{"Risky"}, Rows(1));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((drive / "autorun.inf").c_str()));
}

// A new stick arrives while a delete-all of the old list waits: the list is
// emptied and refilled, and the buttons stay off until that worker has ended,
// so nothing can start a second worker meanwhile.
TEST_F(ShieldPanelTest, ButtonsStayOffWhileAWorkerOfAnEarlierListRuns)
{
    TempFolder drive, other;
    ASSERT_TRUE(WriteTestFile(drive / "autorun.inf", "x"));
    ASSERT_TRUE(WriteTestFile(other / "other.inf", "y"));
    m_panel.InspectRoots({drive.Path()});
    HeldDeleteAll held;
    const auto clickDeleteAll = [&] {
        SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(IDC_SHIELD_DELETE_ALL, BN_CLICKED), 0);
    };
    clickDeleteAll();
    ASSERT_TRUE(held.WaitUntilHeld());
    m_panel.EmptyThreatList();
    m_panel.InspectRoots({other.Path()});
    // The button states are captured while the first worker is still parked, and they are checked
    // only after it has been released.
    const bool deleteOn = IsWindowEnabled(m_panel.GetDlgItem(IDC_SHIELD_DELETE)) != FALSE;
    const bool deleteAllOn = IsWindowEnabled(m_panel.GetDlgItem(IDC_SHIELD_DELETE_ALL)) != FALSE;
    // This click happens while the buttons are off. Asked() then holds only one "Do you want to
    // delete all?", and other.inf is neither deleted nor marked.
    clickDeleteAll();
    ASSERT_TRUE(held.ReleaseAndWaitForTheEnd());
    EXPECT_FALSE(deleteOn);
    EXPECT_FALSE(deleteAllOn);
    const std::vector<std::string> asked = {"Do you want to delete all?",
                                            "Please remove your USB disk and plug it into the computer again"};
    EXPECT_EQ(asked, held.Asked());
    EXPECT_EQ(std::vector<std::string>{"Risky"}, Rows(1));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((other / "other.inf").c_str()));
    EXPECT_TRUE(IsWindowEnabled(m_panel.GetDlgItem(IDC_SHIELD_DELETE)));
    EXPECT_TRUE(IsWindowEnabled(m_panel.GetDlgItem(IDC_SHIELD_DELETE_ALL)));
}

// The stick is pulled out while Delete all runs (the drive letter's folder
// taken away once the worker has begun): no row may read "Deleted", since
// every file is still on the stick.
TEST_F(ShieldPanelTest, StickPulledDuringDeleteAllLeavesNoRowDeleted)
{
    // An outside fixture provides a drive-letter root whose contents live in the given folder.
    // Renaming that folder makes the root's files unreachable, which is how this test pulls the
    // stick.
    const char* letterRoot = std::getenv("PLUGWARDEN_PULLED_STICK_ROOT");
    const char* folder = std::getenv("PLUGWARDEN_PULLED_STICK_FOLDER");
    ASSERT_NE(nullptr, letterRoot) << "the pulled-stick fixture sets PLUGWARDEN_PULLED_STICK_ROOT";
    ASSERT_NE(nullptr, folder);
    const std::string root = letterRoot;
    const std::string pulled = std::string(folder) + "-pulled";
    // The folder is restored in case an earlier run left it renamed. The result is ignored because
    // usually there is nothing to move.
    MoveFileA(pulled.c_str(), folder); // left behind by an earlier run
    for (const char* name : {"autorun.inf", "setup.exe"})
        ASSERT_TRUE(WriteTestFile(root + name, "x", FILE_ATTRIBUTE_HIDDEN)) << name;
    m_panel.InspectRoots({root});
    ASSERT_EQ(2u, Rows(0).size());
    bool moved = false;
    // The folder is moved while the worker is parked at its first box, so every delete comes after
    // the stick is gone.
    ASSERT_TRUE(DeleteAllWith([&] { moved = MoveFileA(folder, pulled.c_str()) != FALSE; }));
    // The folder is moved back before any ASSERT below can end the test, so the stick is restored
    // for later runs.
    const bool backAgain = MoveFileA(pulled.c_str(), folder) != FALSE;
    ASSERT_TRUE(moved);
    EXPECT_TRUE(backAgain);
    EXPECT_EQ((std::vector<std::string>{"Delete failed", "Delete failed"}), Rows(1));
    for (const std::string& path : Rows(0))
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str())) << path;
}

TEST_F(ShieldPanelTest, DeleteOneRow)
{
    TempFolder drive;
    ASSERT_TRUE(WriteTestFile(drive / "autorun.inf", "x"));
    ASSERT_TRUE(WriteTestFile(drive / "gone.inf", "y"));
    m_panel.InspectRoots({drive.Path()});
    HWND list = m_panel.ThreatList();
    const std::vector<std::string> paths = Rows(0);
    // The panel decides the row order. With two rows, the other file's row is 1 - goneRow.
    const auto goneRow = static_cast<int>(paths[0] == drive / "gone.inf" ? 0 : 1);
    {
        MessageBoxAnswers answers(IDOK);
        SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(IDC_SHIELD_DELETE, BN_CLICKED), 0);
        // With no row selected, the only box is "Please select a file".
        EXPECT_EQ(std::vector<std::string>{"Please select a file"}, answers.Texts());
    }
    // A file that vanished counts as deleted, without a quarantine copy.
    ASSERT_TRUE(DeleteFileA((drive / "gone.inf").c_str()));
    ListView_SetItemState(list, goneRow, LVIS_SELECTED, LVIS_SELECTED);
    {
        MessageBoxAnswers answers(IDOK);
        SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(IDC_SHIELD_DELETE, BN_CLICKED), 0);
        // A file that is already gone gets only the question, with no "Please wait" box. The
        // existing file below gets both boxes.
        EXPECT_EQ(std::vector<std::string>{"Delete: " + (drive / "gone.inf") + "?"}, answers.Texts());
    }
    EXPECT_EQ("Deleted", Rows(1)[goneRow]);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((std::string(m_quarantine) + "gone.inf.tw").c_str()));

    // The first row is deselected, so only the autorun.inf row is selected for the second delete.
    ListView_SetItemState(list, goneRow, 0, LVIS_SELECTED);
    ListView_SetItemState(list, 1 - goneRow, LVIS_SELECTED, LVIS_SELECTED);
    {
        MessageBoxAnswers answers(IDOK);
        SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(IDC_SHIELD_DELETE, BN_CLICKED), 0);
        const std::vector<std::string> asked = {"Delete: " + (drive / "autorun.inf") + "?", "Please wait for a while"};
        EXPECT_EQ(asked, answers.Texts());
    }
    EXPECT_EQ("Deleted", Rows(1)[1 - goneRow]);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((drive / "autorun.inf").c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((std::string(m_quarantine) + "autorun.inf.tw").c_str()));
}

// A device notification handled inside the question empties and refills the
// list: the confirmed file is deleted, and the row that now has its number
// (an untouched file on another drive) keeps its state.
TEST_F(ShieldPanelTest, DeleteOneRowWhoseListIsRefilledDuringTheQuestion)
{
    TempFolder drive, other;
    ASSERT_TRUE(WriteTestFile(drive / "autorun.inf", "x"));
    ASSERT_TRUE(WriteTestFile(other / "other.inf", "y"));
    m_panel.InspectRoots({drive.Path()});
    ListView_SetItemState(m_panel.ThreatList(), 0, LVIS_SELECTED, LVIS_SELECTED);
    bool refilled = false;
    // The refilled flag makes only the first box, the question, replace the list. Without it,
    // every later box would empty and refill the list again.
    MessageBoxAnswers answers(IDOK, [&](const std::string&) {
        if (!refilled) {
            refilled = true;
            m_panel.EmptyThreatList();
            m_panel.InspectRoots({other.Path()});
        }
    });
    SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(IDC_SHIELD_DELETE, BN_CLICKED), 0);
    const std::vector<std::string> asked = answers.Texts();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ("Delete: " + (drive / "autorun.inf") + "?", asked[0]);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((drive / "autorun.inf").c_str()));
    // Row 0 now belongs to other.inf, which must stay "Risky" and keep its file even though the
    // confirmed row number was 0.
    EXPECT_EQ(std::vector<std::string>{other / "other.inf"}, Rows(0));
    EXPECT_EQ(std::vector<std::string>{"Risky"}, Rows(1));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((other / "other.inf").c_str()));
}

TEST_F(ShieldPanelTest, DeleteAllTurnsTheButtonsOffBeforeItsWorkerStarts)
{
    TempFolder drive;
    ASSERT_TRUE(WriteTestFile(drive / "autorun.inf", "x"));
    m_panel.InspectRoots({drive.Path()});
    bool enabledWhileWaiting = true;
    // The worker's first box: the buttons must be off by now.
    ASSERT_TRUE(DeleteAllWith(
        [&] { enabledWhileWaiting = IsWindowEnabled(m_panel.GetDlgItem(IDC_SHIELD_DELETE_ALL)) != FALSE; }));
    // The button is off while the worker runs and back on after it ends.
    EXPECT_FALSE(enabledWhileWaiting);
    EXPECT_TRUE(IsWindowEnabled(m_panel.GetDlgItem(IDC_SHIELD_DELETE_ALL)));
}

TEST_F(ShieldPanelTest, DeleteOnAnEmptyListSaysNoThreat)
{
    // Both commands on an empty list ask only "No threat found". The command id is printed on
    // failure.
    for (UINT command : {IDC_SHIELD_DELETE, IDC_SHIELD_DELETE_ALL}) {
        MessageBoxAnswers answers(IDOK);
        SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
        EXPECT_EQ(std::vector<std::string>{"No threat found"}, answers.Texts()) << command;
    }
}

// A stick as a shortcut worm leaves it: the user's folders hidden, shortcuts
// of the same names in their place, a hidden script, a blank-named folder.
class ShortcutWormTest : public ShieldPanelTest {
protected:
    // Photos and Work are hidden and system, with same-named shortcuts standing in for them.
    // System Volume Information and AUTORUN.INF are hidden and system but have no shortcut.
    // "Recovered files" already exists, so the blank-named folder has to be recovered under
    // another name. Editor.lnk and Broken.lnk have no hidden folder of their names.
    void SetUp() override
    {
        ShieldPanelTest::SetUp();
        const DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        for (const char* folder : {"Photos", "Work", "System Volume Information", "AUTORUN.INF", "Recovered files"})
            ASSERT_TRUE(CreateDirectoryA((m_drive / folder).c_str(), nullptr));
        for (const char* folder : {"Photos", "Work", "System Volume Information", "AUTORUN.INF"})
            ASSERT_TRUE(SetFileAttributesA((m_drive / folder).c_str(), hiddenSystem));
        ASSERT_TRUE(WriteTestFile(m_drive / "Photos\\beach.jpg", "jpeg"));
        // A no-break space; under the ANSI code page it is the byte 0xA0.
        ASSERT_TRUE(CreateDirectoryW((WideFromAnsi(m_drive.Path()) + L"\u00A0").c_str(), nullptr));
        ASSERT_TRUE(WriteTestFile(m_drive / "\xA0\\letter.txt", "dear"));
        ASSERT_TRUE(WriteTestFile(m_drive / "x.vbe", "#@~^", hiddenSystem));
        ASSERT_TRUE(WriteTestFile(m_drive / "notes.txt", "mine", FILE_ATTRIBUTE_HIDDEN));
        ASSERT_TRUE(MakeShortcut(m_drive / "Photos.lnk", "C:\\windows\\system32\\cmd.exe",
                                 "/c start wscript /e:VBScript ..\\x.vbe & start Photos"));
        // Unreadable, but named after a hidden folder.
        ASSERT_TRUE(WriteTestFile(m_drive / "Work.lnk", "not a shortcut"));
        ASSERT_TRUE(MakeShortcut(m_drive / "Editor.lnk", "Z:\\bin\\editor.exe"));
        ASSERT_TRUE(WriteTestFile(m_drive / "Broken.lnk", "not a shortcut"));
    }
    DWORD Attributes(const std::string& name) const { return GetFileAttributesA((m_drive / name).c_str()); }
    // Answers every box; returns the texts asked once the worker is done.
    std::vector<std::string> DeleteAll(int showAnswer)
    {
        // The answer depends on the box. Only the box mentioning "hidden files" gets showAnswer,
        // and every other box gets IDOK.
        MessageBoxAnswers answers([showAnswer](const std::string& text) {
            return text.find("hidden files") != std::string::npos ? showAnswer : IDOK;
        });
        SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(IDC_SHIELD_DELETE_ALL, BN_CLICKED), 0);
        EXPECT_TRUE(WaitForDeleteAll(answers));
        return answers.Texts();
    }

    TempFolder m_drive;
};

TEST_F(ShortcutWormTest, ListsTheHidingShortcutsAndTheScript)
{
    m_panel.InspectRoots({m_drive.Path()});
    std::vector<std::string> paths = Rows(0);
    std::sort(paths.begin(), paths.end());
    // A shortcut nothing can be read from is listed too: nothing shows what it starts.
    const std::vector<std::string> expected = {m_drive / "Broken.lnk", m_drive / "Photos.lnk", m_drive / "Work.lnk",
                                               m_drive / "x.vbe"};
    EXPECT_EQ(expected, paths);
    EXPECT_EQ((std::vector<std::string>{"Risky", "Risky", "Risky", "Risky"}), Rows(1));
}

TEST_F(ShortcutWormTest, DeleteAllThenShowTheFilesAgain)
{
    m_panel.InspectRoots({m_drive.Path()});
    const std::vector<std::string> asked = {
        "Do you want to delete all?", "Please wait for a while",
        "Shortcuts on this drive were hiding your files. Do you want to show the hidden files again?",
        "Please remove your USB disk and plug it into the computer again"};
    EXPECT_EQ(asked, DeleteAll(IDOK));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, Attributes("Photos.lnk"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, Attributes("x.vbe"));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((std::string(m_quarantine) + "Photos.lnk.tw").c_str()));
    const DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    // Masking with hidden, system and directory must leave only the directory bit, so each of
    // these folders is shown. "Recovered files (2)" is where the blank-named folder went, as
    // letter.txt inside it confirms.
    for (const char* shown : {"Photos", "Work", "Recovered files", "Recovered files (2)"})
        EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, Attributes(shown) & (hiddenSystem | FILE_ATTRIBUTE_DIRECTORY)) << shown;
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, Attributes("\xA0"));
    std::string content;
    EXPECT_TRUE(ReadTestFile(m_drive / "Recovered files (2)\\letter.txt", &content));
    EXPECT_EQ("dear", content);
    EXPECT_TRUE(ReadTestFile(m_drive / "Photos\\beach.jpg", &content));
    EXPECT_EQ("jpeg", content);
    // Hidden system folders that no shortcut stood for keep both attributes.
    for (const char* kept : {"System Volume Information", "AUTORUN.INF"})
        EXPECT_EQ(hiddenSystem, Attributes(kept) & hiddenSystem) << kept;
    // Hidden by its owner, not by the worm.
    EXPECT_NE(0u, Attributes("notes.txt") & FILE_ATTRIBUTE_HIDDEN);
    // A shortcut to a plain program is not listed, so it is not deleted.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, Attributes("Editor.lnk"));
}

// The stick is listed again while a delete-all of its earlier list waits: that
// worker's end belongs to the earlier list, so nobody is asked to show files
// of a list that was not deleted.
TEST_F(ShortcutWormTest, EndOfAWorkerOfAnEarlierListAsksNothing)
{
    m_panel.InspectRoots({m_drive.Path()});
    HeldDeleteAll held;
    SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(IDC_SHIELD_DELETE_ALL, BN_CLICKED), 0);
    ASSERT_TRUE(held.WaitUntilHeld());
    m_panel.EmptyThreatList();
    // The same stick is listed again while the earlier worker is parked.
    m_panel.InspectRoots({m_drive.Path()});
    ASSERT_TRUE(held.ReleaseAndWaitForTheEnd());
    const std::vector<std::string> asked = {"Do you want to delete all?",
                                            "Please remove your USB disk and plug it into the computer again"};
    // After the release, that worker asks no "hidden files" question, and Photos stays hidden and
    // system.
    EXPECT_EQ(asked, held.Asked());
    const DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(hiddenSystem, Attributes("Photos") & hiddenSystem);
}

TEST_F(ShortcutWormTest, CancelLeavesTheFilesHidden)
{
    m_panel.InspectRoots({m_drive.Path()});
    // Cancel answers only the show-files question. The delete still happens, so Photos.lnk is
    // gone.
    DeleteAll(IDCANCEL);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, Attributes("Photos.lnk"));
    const DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(hiddenSystem, Attributes("Photos") & hiddenSystem);
    // The blank-named folder stays in place, and no "Recovered files (2)" is made.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, Attributes("\xA0"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, Attributes("Recovered files (2)"));
}

TEST_F(ShortcutWormTest, PathsStillListedStayHidden)
{
    // Work is still listed, given here in lower case. It stays hidden while Photos is shown, so
    // the listed-path match ignores case.
    ShowHiddenRootEntries(WideFromAnsi(m_drive.Path()), {L"Photos", L"Work"}, {WideFromAnsi(m_drive / "work")});
    const DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(hiddenSystem, Attributes("Work") & hiddenSystem);
    EXPECT_EQ(0u, Attributes("Photos") & hiddenSystem);
}

// One row at a time: the question comes when the last shortcut that stood in
// for hidden entries is deleted, and shows what the shortcuts stood for, hidden
// alone or hidden and system, and nothing else hidden.
TEST_F(ShortcutWormTest, DeletingTheLastHidingShortcutAloneOffersTheFiles)
{
    // Work is hidden without the system attribute, so the question below must show both forms.
    ASSERT_TRUE(SetFileAttributesA((m_drive / "Work").c_str(), FILE_ATTRIBUTE_HIDDEN));
    m_panel.InspectRoots({m_drive.Path()});
    MessageBoxAnswers answers;
    const auto deleteRow = [&](const std::string& name) {
        const std::vector<std::string> paths = Rows(0);
        const auto at = std::find(paths.begin(), paths.end(), m_drive / name);
        ASSERT_NE(paths.end(), at) << name;
        // The row is selected and focused before Delete is clicked.
        ListView_SetItemState(m_panel.ThreatList(), static_cast<int>(at - paths.begin()), LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(IDC_SHIELD_DELETE, BN_CLICKED), 0);
    };
    deleteRow("Work.lnk");
    // Deleting Work.lnk alone asks no question, because Photos.lnk still stands in for a hidden
    // folder, and Work stays hidden.
    EXPECT_FALSE(answers.WasAsked("hidden files")) << "Photos.lnk is still there";
    EXPECT_NE(0u, Attributes("Work") & FILE_ATTRIBUTE_HIDDEN);
    // The earlier texts are cleared, so the check below sees only the boxes from the second
    // delete.
    answers.Clear();
    deleteRow("Photos.lnk");
    const std::vector<std::string> asked = answers.Texts();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ("Shortcuts on this drive were hiding your files. Do you want to show the hidden files again?",
              asked.back());
    const DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(0u, Attributes("Photos") & hiddenSystem);
    EXPECT_EQ(0u, Attributes("Work") & hiddenSystem);
    EXPECT_NE(0u, Attributes("notes.txt") & FILE_ATTRIBUTE_HIDDEN) << "hidden by its owner";
    EXPECT_EQ(hiddenSystem, Attributes("x.vbe") & hiddenSystem) << "a threat is never shown";
}

TEST_F(ShieldPanelTest, NoQuestionWithoutHidingShortcuts)
{
    TempFolder drive;
    ASSERT_TRUE(WriteTestFile(drive / "autorun.inf", "x"));
    ASSERT_TRUE(CreateDirectoryA((drive / "Photos").c_str(), nullptr));
    ASSERT_TRUE(SetFileAttributesA((drive / "Photos").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    // Listed for what it starts, but it stood in for nothing hidden.
    ASSERT_TRUE(MakeShortcut(drive / "Shell.lnk", "C:\\windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe"));
    m_panel.InspectRoots({drive.Path()});
    // autorun.inf and Shell.lnk make the two rows.
    ASSERT_EQ(2u, Rows(0).size());
    MessageBoxAnswers answers(IDOK);
    SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(IDC_SHIELD_DELETE_ALL, BN_CLICKED), 0);
    ASSERT_TRUE(WaitForDeleteAll(answers));
    // Three boxes are asked: the confirmation, the wait box and the final box. No show-files
    // question is asked, and Photos stays hidden.
    EXPECT_EQ(3u, answers.Texts().size());
    EXPECT_NE(0u, GetFileAttributesA((drive / "Photos").c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

} // namespace
