/*
 * Exercises the autostart panel through its list view and its delete and refresh buttons. Each
 * test seeds values with registry guards, calls RefreshAutostartList, then reads the three columns
 * of every row (name, command, location) back through Rows, FindRow and Command. A delete is a
 * selected row plus a BN_CLICKED WM_COMMAND sent to the panel. MessageBoxAnswers supplies the
 * answer, records every text shown, and can run a callback while the question is open to change
 * the registry under the panel. Machine values are written in the 64-bit view, and one test swaps
 * in its own value enumerator to inject errors.
 */
#include "panels/system/AutostartPanel.h"
#include "panels/system/AutostartPanelRes.h"
#include "support/MessageBoxAnswers.h"
#include "support/RegistryGuard.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

// Used under both roots; the location column then reads as the root's name, a backslash and this
// path.
const char RunPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// This key need not exist, so the tests that use it create it first with a RegistryKeyGuard.
const char PolicyRunPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run";
// Of this key and the Winlogon key below, only certain named values are listed, so other values
// placed there must stay out of the list.
const char WindowsPath[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
const char WinlogonPath[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

// Builds the location text expected in the third column; for example, UserLocation(RunPath) gives
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run.
std::string UserLocation(const std::string& path)
{
    return "HKEY_CURRENT_USER\\" + path;
}

std::string MachineLocation(const std::string& path)
{
    return "HKEY_LOCAL_MACHINE\\" + path;
}

// Asserts exactly two machine views, the native path first and the Wow6432Node one second, so the
// test holds only where the 32-bit view exists; PathInView puts Wow6432Node right after Software
// for the second view.
TEST(MachineRegistryViews, BothViewsOnSixtyFourBitWindows)
{
    const std::vector<RegistryView> views = MachineRegistryViews();
    ASSERT_EQ(2u, views.size());
    EXPECT_EQ("Software\\Microsoft\\Windows\\CurrentVersion\\Run", PathInView(RunPath, views[0]));
    EXPECT_EQ("Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", PathInView(RunPath, views[1]));
}

// One list row's cells, in column order: name, command, location.
struct Row {
    std::string name, command, location;
};

class AutostartPanelTest : public testing::Test {
protected:
    // The host is a STATIC popup made without WS_VISIBLE, so nothing appears on screen;
    // ASSERT_TRUE in SetUp stops the test before its body when the panel cannot be created.
    void SetUp() override
    {
        m_host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_panel.Create(m_host));
    }
    void TearDown() override { DestroyWindow(m_host); }

    // Reads every row anew on each call, so the result always reflects the latest rebuild. Each
    // cell goes into a zero-filled 2048-byte buffer, which holds the 407-character command of the
    // long-value test and makes an empty cell read as an empty string.
    std::vector<Row> Rows() const
    {
        std::vector<Row> rows;
        HWND list = m_panel.AutostartList();
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            std::string cells[3];
            for (int column = 0; column < 3; ++column) {
                char text[2048] = {};
                ListView_GetItemText(list, row, column, text, sizeof text);
                cells[column] = text;
            }
            rows.push_back({cells[0], cells[1], cells[2]});
        }
        return rows;
    }
    // Matches name and location together because one value name can be listed under several keys,
    // as PwSame is under both roots; returns the first match's index, or -1.
    int FindRow(const std::string& name, const std::string& location) const
    {
        const std::vector<Row> rows = Rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].name == name && rows[i].location == location)
                return static_cast<int>(i);
        }
        return -1;
    }
    // Returns the text "(not listed)" when no row matches, so a failed EXPECT_EQ on a command
    // prints a readable value instead of indexing with -1.
    std::string Command(const std::string& name, const std::string& location) const
    {
        const int row = FindRow(name, location);
        return row < 0 ? "(not listed)" : Rows()[row].command;
    }
    // Sets both the selected and the focused state, so the panel's delete sees this row as the
    // current selection.
    void Select(int row) const
    {
        ListView_SetItemState(m_panel.AutostartList(), row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    }
    // SendMessageA is synchronous: by the time it returns, the panel has shown its questions,
    // MessageBoxAnswers has answered them, and any delete and rebuild is done.
    void ClickDelete() const
    {
        SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(IDC_AUTOSTART_DELETE, BN_CLICKED), 0);
    }

    HWND m_host = nullptr;
    CAutostartPanel m_panel;
};

TEST_F(AutostartPanelTest, ListsEveryValueOfTheRunKeysMachineFirst)
{
    // The machine copy goes to the 64-bit view so the panel's native machine view lists it. The
    // same name and data under both roots checks that both rows appear and that the machine's
    // comes first.
    RegistryValueGuard machine(HKEY_LOCAL_MACHINE, RunPath, "PwSame", KEY_WOW64_64KEY);
    RegistryValueGuard user(HKEY_CURRENT_USER, RunPath, "PwSame");
    RegistryValueGuard number(HKEY_CURRENT_USER, RunPath, "PwNumber");
    // An empty name is the key's default value, which the panel lists with an empty name cell.
    RegistryValueGuard unnamed(HKEY_CURRENT_USER, RunPath, "");
    ASSERT_TRUE(machine.SetText("C:\\same.exe"));
    ASSERT_TRUE(user.SetText("C:\\same.exe"));
    // Stored as a number rather than as text; the check below expects the number's bytes to be
    // shown as text, ending at its zero byte.
    ASSERT_TRUE(number.SetNumber(0x00434241));
    ASSERT_TRUE(unnamed.SetText("C:\\default.exe"));
    m_panel.RefreshAutostartList();

    const int machineRow = FindRow("PwSame", MachineLocation(RunPath));
    const int userRow = FindRow("PwSame", UserLocation(RunPath));
    ASSERT_GE(machineRow, 0);
    ASSERT_GE(userRow, 0);
    EXPECT_LT(machineRow, userRow);
    EXPECT_EQ("C:\\same.exe", Rows()[userRow].command);
    EXPECT_EQ("ABC", Command("PwNumber", UserLocation(RunPath)));
    EXPECT_EQ("C:\\default.exe", Command("", UserLocation(RunPath)));

    // Deleting the unnamed row deletes the key's default value.
    Select(FindRow("", UserLocation(RunPath)));
    // Answers every question with OK and keeps the texts shown, in order.
    MessageBoxAnswers answers(IDOK);
    ClickDelete();
    // The prompt quotes the value's name, which is empty here, so it reads "Delete: ?".
    EXPECT_EQ(std::vector<std::string>{"Delete: ?"}, answers.Texts());
    DWORD type = 0;
    std::string data;
    // A false return from ReadRegistryValue shows that the default value itself is gone from the
    // key, not only its row.
    EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, RunPath, "", &type, &data));
    // The list was rebuilt after the delete, so the unnamed row is gone as well.
    EXPECT_EQ(-1, FindRow("", UserLocation(RunPath)));
}

// A 300-character name and a 407-character command sit among ordinary values. Each value must
// still be listed with its own data, so neither length may cut the listing short or move data into
// a neighbour's row.
TEST_F(AutostartPanelTest, EachValueShowsItsOwnDataAndALongValueEndsNoListing)
{
    RegistryKeyGuard key(HKEY_CURRENT_USER, PolicyRunPath);
    ASSERT_TRUE(key.Create());
    RegistryValueGuard longValue(HKEY_CURRENT_USER, PolicyRunPath, std::string(300, 'n'));
    RegistryValueGuard middle(HKEY_CURRENT_USER, PolicyRunPath, "PwMiddle");
    RegistryValueGuard shortValue(HKEY_CURRENT_USER, PolicyRunPath, "PwShort");
    RegistryValueGuard after(HKEY_CURRENT_USER, PolicyRunPath, "PwAfter");
    // "C:\" plus 400 characters plus ".exe" makes 407 characters.
    const std::string longCommand = "C:\\" + std::string(400, 'x') + ".exe";
    ASSERT_TRUE(longValue.SetText(longCommand));
    ASSERT_TRUE(middle.SetText("C:\\abcdefgh.exe"));
    // Two bytes with no zero after them; the check below expects exactly "xy", so nothing past the
    // stored length may be shown.
    ASSERT_TRUE(shortValue.Set(REG_BINARY, "xy", 2)); // no terminator
    ASSERT_TRUE(after.SetText("C:\\after.exe"));
    m_panel.RefreshAutostartList();

    const std::string location = UserLocation(PolicyRunPath);
    EXPECT_EQ(longCommand, Command(std::string(300, 'n'), location));
    EXPECT_EQ("C:\\abcdefgh.exe", Command("PwMiddle", location));
    EXPECT_EQ("xy", Command("PwShort", location));
    EXPECT_EQ("C:\\after.exe", Command("PwAfter", location));
}

// From the Windows key only load and run are expected, and from Winlogon only Shell. Device and
// PwOther are seeded in the same keys to show that other names stay out.
TEST_F(AutostartPanelTest, WindowsNtKeysListOnlyTheirAutostartValues)
{
    RegistryKeyGuard windowsKey(HKEY_CURRENT_USER, WindowsPath);
    ASSERT_TRUE(windowsKey.Create());
    RegistryKeyGuard winlogonKey(HKEY_CURRENT_USER, WinlogonPath);
    ASSERT_TRUE(winlogonKey.Create());
    RegistryValueGuard load(HKEY_CURRENT_USER, WindowsPath, "load");
    RegistryValueGuard run(HKEY_CURRENT_USER, WindowsPath, "run");
    RegistryValueGuard device(HKEY_CURRENT_USER, WindowsPath, "Device");
    RegistryValueGuard shell(HKEY_CURRENT_USER, WinlogonPath, "Shell");
    RegistryValueGuard other(HKEY_CURRENT_USER, WinlogonPath, "PwOther");
    RegistryValueGuard machineShell(HKEY_LOCAL_MACHINE, WinlogonPath, "Shell", KEY_WOW64_64KEY);
    ASSERT_TRUE(load.SetText("C:\\load.exe"));
    ASSERT_TRUE(run.SetText("C:\\run.exe"));
    ASSERT_TRUE(device.SetText("printer,winspool,LPT1:"));
    ASSERT_TRUE(shell.SetText("C:\\usershell.exe"));
    ASSERT_TRUE(other.SetText("C:\\other.exe"));
    // A shell value that names a second program after explorer.exe must be listed word for word,
    // so it can be seen and deleted.
    ASSERT_TRUE(machineShell.SetText("explorer.exe C:\\evil.exe"));
    m_panel.RefreshAutostartList();

    EXPECT_EQ("C:\\load.exe", Command("load", UserLocation(WindowsPath)));
    EXPECT_EQ("C:\\run.exe", Command("run", UserLocation(WindowsPath)));
    EXPECT_EQ("C:\\usershell.exe", Command("Shell", UserLocation(WinlogonPath)));
    EXPECT_EQ("explorer.exe C:\\evil.exe", Command("Shell", MachineLocation(WinlogonPath)));
    EXPECT_EQ(-1, FindRow("Device", UserLocation(WindowsPath)));
    EXPECT_EQ(-1, FindRow("PwOther", UserLocation(WinlogonPath)));
}

TEST_F(AutostartPanelTest, DeleteAsksRemovesAndRebuilds)
{
    RegistryValueGuard victim(HKEY_CURRENT_USER, RunPath, "PwDelete");
    ASSERT_TRUE(victim.SetText("C:\\delete.exe"));
    m_panel.RefreshAutostartList();
    {
        MessageBoxAnswers answers(IDOK);
        ClickDelete();
        // Refresh leaves no row selected, so the first click shows only the selection message and
        // deletes nothing.
        EXPECT_EQ(std::vector<std::string>{"Please select an item"}, answers.Texts());
    }
    Select(FindRow("PwDelete", UserLocation(RunPath)));
    {
        MessageBoxAnswers answers(IDCANCEL);
        ClickDelete();
        EXPECT_EQ(std::vector<std::string>{"Delete: PwDelete?"}, answers.Texts());
        // Cancel leaves both the registry value and its row untouched.
        EXPECT_EQ("C:\\delete.exe", Command("PwDelete", UserLocation(RunPath)));
    }
    {
        MessageBoxAnswers answers(IDOK);
        ClickDelete();
        EXPECT_EQ(std::vector<std::string>{"Delete: PwDelete?"}, answers.Texts());
    }
    // After OK the list was rebuilt without the row, and the value is gone from the key.
    EXPECT_EQ(-1, FindRow("PwDelete", UserLocation(RunPath)));
    DWORD type = 0;
    std::string data;
    EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, RunPath, "PwDelete", &type, &data));
}

TEST_F(AutostartPanelTest, TheRowIsLookedUpAgainAfterTheQuestion)
{
    RegistryValueGuard first(HKEY_CURRENT_USER, RunPath, "PwFirst");
    RegistryValueGuard second(HKEY_CURRENT_USER, RunPath, "PwSecond");
    ASSERT_TRUE(first.SetText("C:\\first.exe"));
    ASSERT_TRUE(second.SetText("C:\\second.exe"));
    m_panel.RefreshAutostartList();
    Select(FindRow("PwFirst", UserLocation(RunPath)));
    // While the question is open the entry goes away and the list is rebuilt:
    // the selected row now shows another entry, which must stay.
    MessageBoxAnswers answers(IDOK, [&](const std::string&) {
        first.Delete();
        m_panel.RefreshAutostartList();
    });
    // The panel must find the entry again by the name it asked about, not delete whatever now sits
    // at the selected index. PwFirst is already gone, so nothing should be deleted.
    ClickDelete();
    EXPECT_EQ(std::vector<std::string>{"Delete: PwFirst?"}, answers.Texts());
    // PwSecond keeps its row and its data, so the stale selection did not cost it its value.
    EXPECT_EQ("C:\\second.exe", Command("PwSecond", UserLocation(RunPath)));
}

TEST_F(AutostartPanelTest, AFailedDeleteSaysSo)
{
    RegistryKeyGuard key(HKEY_CURRENT_USER, PolicyRunPath);
    ASSERT_TRUE(key.Create());
    RegistryValueGuard value(HKEY_CURRENT_USER, PolicyRunPath, "PwStuck");
    ASSERT_TRUE(value.SetText("C:\\stuck.exe"));
    m_panel.RefreshAutostartList();
    Select(FindRow("PwStuck", UserLocation(PolicyRunPath)));
    // The key cannot be opened for writing when the delete comes.
    MessageBoxAnswers answers(IDOK, [&](const std::string&) { RegDeleteKeyA(HKEY_CURRENT_USER, PolicyRunPath); });
    ClickDelete();
    // The texts come in order: the question, then the failure message. The outer parentheses stop
    // the braced list's comma from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"Delete: PwStuck?", "Delete failed"}), answers.Texts());
}

// Deleting the machine's Shell or Userinit writes the system's own value back instead of removing
// it; the user's Shell override is removed outright.
TEST_F(AutostartPanelTest, MachineShellAndUserinitAreResetNotRemoved)
{
    RegistryKeyGuard userKey(HKEY_CURRENT_USER, WinlogonPath);
    ASSERT_TRUE(userKey.Create());
    RegistryValueGuard machineShell(HKEY_LOCAL_MACHINE, WinlogonPath, "Shell", KEY_WOW64_64KEY);
    RegistryValueGuard machineUserinit(HKEY_LOCAL_MACHINE, WinlogonPath, "Userinit", KEY_WOW64_64KEY);
    RegistryValueGuard userShell(HKEY_CURRENT_USER, WinlogonPath, "Shell");
    ASSERT_TRUE(machineShell.SetText("C:\\evil.exe"));
    ASSERT_TRUE(machineUserinit.SetText("C:\\evil.exe,"));
    ASSERT_TRUE(userShell.SetText("C:\\usershell.exe"));
    m_panel.RefreshAutostartList();

    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof system);
    const struct {
        HKEY root;
        const char* name;
    } cases[] = {{HKEY_LOCAL_MACHINE, "Shell"}, {HKEY_LOCAL_MACHINE, "Userinit"}, {HKEY_CURRENT_USER, "Shell"}};
    for (const auto& c : cases) {
        const bool machine = c.root == HKEY_LOCAL_MACHINE;
        const std::string location = machine ? MachineLocation(WinlogonPath) : UserLocation(WinlogonPath);
        const int row = FindRow(c.name, location);
        ASSERT_GE(row, 0) << location << " " << c.name;
        Select(row);
        MessageBoxAnswers answers(IDOK);
        ClickDelete();
        EXPECT_EQ(std::vector<std::string>{std::string("Delete: ") + c.name + "?"}, answers.Texts());
        DWORD type = 0;
        std::string data;
        // Machine values are read in the 64-bit view they were written to; 0 leaves the user key
        // in the default view.
        const bool present = ReadRegistryValue(c.root, WinlogonPath, c.name, &type, &data, machine ? KEY_WOW64_64KEY : 0);
        if (machine) {
            // The machine's two go back to the system's own values.
            const std::string expected =
                std::string(c.name) == "Shell" ? "explorer.exe" : std::string(system) + "\\userinit.exe,";
            ASSERT_TRUE(present) << c.name;
            EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
            // The raw data read back includes the terminating zero that a REG_SZ value stores,
            // hence the appended '\0'.
            EXPECT_EQ(expected + '\0', data);
            // The rebuilt list shows the reset value in place of the old one.
            EXPECT_EQ(expected, Command(c.name, location));
        } else {
            EXPECT_FALSE(present) << c.name; // the user's override is removed
            EXPECT_EQ(-1, FindRow(c.name, location));
        }
    }
}

// One value name in both machine views must give two rows whose locations tell the views apart.
// Deleting the Wow6432Node row must remove only the 32-bit value.
TEST_F(AutostartPanelTest, BothMachineViewsAreListedAndEachRowKeepsItsView)
{
    // The 32-bit view's Run key may be missing, so it is created first.
    RegistryKeyGuard key32(HKEY_LOCAL_MACHINE, RunPath, KEY_WOW64_32KEY);
    ASSERT_TRUE(key32.Create());
    RegistryValueGuard value64(HKEY_LOCAL_MACHINE, RunPath, "PwViews", KEY_WOW64_64KEY);
    RegistryValueGuard value32(HKEY_LOCAL_MACHINE, RunPath, "PwViews", KEY_WOW64_32KEY);
    ASSERT_TRUE(value64.SetText("C:\\view64.exe"));
    ASSERT_TRUE(value32.SetText("C:\\view32.exe"));
    m_panel.RefreshAutostartList();

    const std::string location32 = MachineLocation("Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ("C:\\view64.exe", Command("PwViews", MachineLocation(RunPath)));
    // ASSERT rather than EXPECT, because the row found here is selected next; a missing row would
    // leave nothing valid to select.
    ASSERT_EQ("C:\\view32.exe", Command("PwViews", location32));

    Select(FindRow("PwViews", location32));
    MessageBoxAnswers answers(IDOK);
    ClickDelete();
    DWORD type = 0;
    std::string data;
    EXPECT_FALSE(ReadRegistryValue(HKEY_LOCAL_MACHINE, RunPath, "PwViews", &type, &data, KEY_WOW64_32KEY));
    EXPECT_TRUE(ReadRegistryValue(HKEY_LOCAL_MACHINE, RunPath, "PwViews", &type, &data, KEY_WOW64_64KEY));
    EXPECT_EQ("C:\\view64.exe", Command("PwViews", MachineLocation(RunPath)));
    EXPECT_EQ(-1, FindRow("PwViews", location32));
}

TEST_F(AutostartPanelTest, RefreshButtonRebuildsTheList)
{
    // No data is set yet, so the value is expected to be absent and the first refresh must not
    // list PwAdded.
    RegistryValueGuard added(HKEY_CURRENT_USER, RunPath, "PwAdded");
    m_panel.RefreshAutostartList();
    EXPECT_EQ(-1, FindRow("PwAdded", UserLocation(RunPath)));
    ASSERT_TRUE(added.SetText("C:\\added.exe"));
    // The refresh button's BN_CLICKED alone must pick up the value added since the last rebuild.
    SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(IDC_AUTOSTART_REFRESH, BN_CLICKED), 0);
    EXPECT_EQ("C:\\added.exe", Command("PwAdded", UserLocation(RunPath)));
}

// A key deleted while it is listed answers ERROR_KEY_DELETED for every index:
// the listing of that key ends there instead of asking for every index there
// is, on the user-interface thread. Any other error than a value too large ends it too.
TEST_F(AutostartPanelTest, AKeyDeletedMeanwhileEndsItsListing)
{
    RegistryValueGuard first(HKEY_CURRENT_USER, RunPath, "PwFirst");
    RegistryValueGuard second(HKEY_CURRENT_USER, RunPath, "PwSecond");
    ASSERT_TRUE(first.SetText("C:\\first.exe"));
    ASSERT_TRUE(second.SetText("C:\\second.exe"));
    // ERROR_KEY_DELETED and two other errors; each must end the listing of a key at once.
    for (LONG error : {ERROR_KEY_DELETED, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE}) {
        // The first value of each key reads; every later index fails. Past a
        // bound the answer is the end, so that an endless listing fails the
        // test instead of hanging it.
        unsigned calls = 0;
        // The replacement takes RegEnumValueA's arguments except the reserved and type pointers,
        // and the panel calls it for every index it asks about.
        m_panel.SetValueEnumerator(
            [&calls, error](HKEY key, DWORD index, char* name, DWORD* nameLength, BYTE* data, DWORD* dataLength) {
                // Counted before the bound check, so the 10001st call and every later one report
                // the end of the list.
                ++calls;
                if (calls > 10000)
                    return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
                if (index > 0)
                    return error;
                // Index 0 goes to the real registry, so each key lists at most its first value.
                return RegEnumValueA(key, index, name, nameLength, nullptr, nullptr, data, dataLength);
            });
        m_panel.RefreshAutostartList();
        // Two reads at most for each key of each view.
        EXPECT_LE(calls, 2 * 2 * RunKeyCount) << error;
        // The first value of the user's Run key was read before the error.
        const bool firstListed = FindRow("PwFirst", UserLocation(RunPath)) >= 0;
        const bool secondListed = FindRow("PwSecond", UserLocation(RunPath)) >= 0;
        // Only one of the two seeded values can be index 0, so exactly one is listed; which one
        // depends on the registry's own order.
        EXPECT_NE(firstListed, secondListed) << error;
    }
}

} // namespace
