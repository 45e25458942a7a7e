/*
 * Drives the repair panel's registry-repair button inside a test host window and checks both the
 * rows the panel lists and the values it leaves in the registry. The RepairedRegistry member saves
 * every key and value a run touches and gives them back afterwards, so each test starts from a
 * known state. RepairPanelHost creates the panel. Each test seeds values with SetNumber, answers
 * the confirmation box through MessageBoxAnswers, and clicks. It then waits in WaitForRun until
 * both buttons are enabled again, and only after that reads the rows and values.
 */
#include "RepairTestSupport.h"
#include "support/RegistryGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Paths are relative to the root each call passes. The helpers below open HKEY_LOCAL_MACHINE paths
// in View64 and HKEY_CURRENT_USER paths with no view flag.
const char ExplorerPolicies[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
const char SystemPolicies[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
const char ShowAll[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\Folder\\Hidden\\SHOWALL";
const char HideFileExt[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\Folder\\HideFileExt";
const char BrowserMain[] = "Software\\Microsoft\\Internet Explorer\\Main";
const char TextFileCommandKey[] = "SOFTWARE\\CLASSES\\txtfile\\shell\\open\\command";
// KEY_WOW64_64KEY makes a 32-bit test build reach the same HKEY_LOCAL_MACHINE keys a 64-bit
// process sees.
constexpr REGSAM View64 = KEY_WOW64_64KEY;

using Rows = std::vector<std::pair<std::string, std::string>>;

// Every key and value a repair run touches, given back afterwards. The two
// policy keys are set aside whole (the test sees them missing) and the
// folder-option keys are missing until a test creates them.
class RepairedRegistry {
public:
    // Members are initialised before this body runs, so the four key set-asides are in place
    // before any value guard is made.
    RepairedRegistry()
    {
        // These four browser values are guarded in both roots, because the repair writes them
        // under HKEY_LOCAL_MACHINE (64-bit view) as well as under HKEY_CURRENT_USER.
        for (const char* name : {"Start Page", "default_page_url", "Search Page", "Window Title"}) {
            Keep(HKEY_LOCAL_MACHINE, BrowserMain, name, View64);
            Keep(HKEY_CURRENT_USER, BrowserMain, name, 0);
        }
        // These are only checked under HKEY_CURRENT_USER, so they are only guarded there.
        for (const char* name : {"Settings", "Links", "SecAddSites"})
            Keep(HKEY_CURRENT_USER, BrowserMain, name, 0);
        // The empty name selects the key's default value, which is the one the text-file command
        // test reads.
        Keep(HKEY_LOCAL_MACHINE, TextFileCommandKey, "", View64);
    }
    // These two policy keys take no view argument, unlike the two HKEY_LOCAL_MACHINE keys below.
    RegistryKeySetAside explorer{HKEY_CURRENT_USER, ExplorerPolicies};
    RegistryKeySetAside system{HKEY_CURRENT_USER, SystemPolicies};
    // In the view the shell reads, which is where the repair writes.
    RegistryKeySetAside showAll{HKEY_LOCAL_MACHINE, ShowAll, View64};
    RegistryKeySetAside hideFileExt{HKEY_LOCAL_MACHINE, HideFileExt, View64};

private:
    // Each guard is held through a unique_ptr. As m_values grows, only the pointers move, and each
    // guard object stays at its address until the fixture is destroyed.
    void Keep(HKEY root, const char* path, const char* name, REGSAM view)
    {
        m_values.push_back(std::make_unique<RegistryValueGuard>(root, path, name, view));
    }
    // Destroyed before the four set-aside members, because it is declared after them.
    std::vector<std::unique_ptr<RegistryValueGuard>> m_values;
};

// RegCreateKeyExA opens the key or creates it, so a test can seed a value under a policy key that
// was set aside as missing. It returns false if either the create or the write fails.
bool SetNumber(HKEY root, const char* path, const char* name, DWORD number)
{
    HKEY key = nullptr;
    // The view flag is added only for HKEY_LOCAL_MACHINE, matching how the repair and the readers
    // address these keys.
    if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS | (root == HKEY_LOCAL_MACHINE ? View64 : 0),
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The length of 4 is sizeof(DWORD), so the value is stored as a plain REG_DWORD.
    const LONG result = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// Returns the raw bytes, including any trailing zeros. When the read fails it returns "(none)" and
// leaves *type as REG_NONE, which is how a deleted value shows up in the texts table.
std::string Value(HKEY root, const char* path, const char* name, DWORD* type)
{
    std::string data;
    *type = REG_NONE;
    if (!ReadRegistryValue(root, path, name, type, &data, root == HKEY_LOCAL_MACHINE ? View64 : 0))
        return "(none)";
    return data;
}

// Example: Padded("abc", 5) gives "abc\0\0". A text longer than length is cut to length.
std::string Padded(const char* text, size_t length)
{
    std::string data(text);
    data.resize(length, '\0');
    return data;
}

// The list in the order the panel must show it: 25 Explorer-policy rows, then one System row, the
// two folder-option rows, the two browser rows (HKEY_CURRENT_USER first) and the text-file row, 31
// rows in all. The first column is the full key path and the second is the state text.
Rows ExpectedRows()
{
    const std::string explorer = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
    Rows rows;
    for (const char* state :
         {"Restore Folder Options", "Restore My Documents", "Restore Recent documents", "Restore History",
          "Restore Favorites", "Restore Help", "Restore Search", "Restore Run", "Restore Log Off",
          "Restore Turn Off Computer", "Restore Control Panel", "Restore Taskbar and Start",
          "Restore Windows Update", "Restore Active Desktop", "Restore File menu", "Restore Network Drive",
          "Restore Web View", "Restore Desktop Icon", "Restore Network Neighbor", "Restore Internet Icon",
          "Restore Right Click", "Restore Printer", "Restore Drive", "Restore AutoRun", "Restore Run program"})
        rows.emplace_back(explorer, state);
    rows.emplace_back("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                      "Restore Regedit");
    rows.emplace_back(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\Folder\\Hidden\\SHOWALL",
        "Restore Show hidden files and folders");
    rows.emplace_back(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\Folder\\HideFileExt",
        "Restore extensions for file type");
    // These two paths end in a backslash and name no Main subkey. Rows compare byte for byte, so
    // that form must match exactly.
    rows.emplace_back("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\", "Restore Internet Explorer");
    rows.emplace_back("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\", "Restore Internet Explorer");
    rows.emplace_back("HKEY_LOCAL_MACHINE\\SOFTWARE\\CLASSES\\txtfile\\shell\\open\\command", "Restore notepad");
    return rows;
}

// SetUp stops the test when the panel window was not created, because every test sends messages to
// it.
class RegistryRepairTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_host.Created()); }

    // Declared before m_host, so the registry guards exist before the panel is created and are
    // only given back after the panel is destroyed.
    RepairedRegistry m_registry;
    RepairPanelHost m_host;
};

// Seeds each restriction the repair should lift, runs one confirmed repair and checks the full row
// list and every resulting value.
TEST_F(RegistryRepairTest, RepairsEveryRowInOrder)
{
    // Each seeded name is later expected to be removed.
    for (const char* name : {"NoRun", "NoFolderOptions", "StartMenuLogOff", "NoActiveDesktopChanges", "RestrictRun"})
        ASSERT_TRUE(SetNumber(HKEY_CURRENT_USER, ExplorerPolicies, name, 1)) << name;
    ASSERT_TRUE(SetNumber(HKEY_CURRENT_USER, ExplorerPolicies, "NoDriveTypeAutoRun", 0xFF));
    ASSERT_TRUE(SetNumber(HKEY_CURRENT_USER, SystemPolicies, "DisableRegistryTools", 1));
    ASSERT_TRUE(SetNumber(HKEY_LOCAL_MACHINE, ShowAll, "CheckedValue", 0));
    ASSERT_TRUE(SetNumber(HKEY_LOCAL_MACHINE, HideFileExt, "CheckedValue", 0));
    ASSERT_TRUE(SetNumber(HKEY_CURRENT_USER, BrowserMain, "Settings", 7));

    // IDOK answers the single confirmation box, so the run goes ahead.
    MessageBoxAnswers answers(IDOK);
    m_host.Click(IDC_REPAIR_REGISTRY);
    ASSERT_TRUE(m_host.WaitForRun());
    EXPECT_EQ(std::vector<std::string>{"Do you want to repair registry?"}, answers.Texts());
    EXPECT_EQ(ExpectedRows(), m_host.Rows());
    // A successful run sends no bring-forward request to the host window.
    EXPECT_TRUE(m_host.BroughtForward().empty());

    // Reading with 0xFFFFFFFF as the fallback and expecting it back means none of these values may
    // still hold the seeded 1.
    for (const char* name : {"NoRun", "NoFolderOptions", "StartMenuLogOff", "NoActiveDesktopChanges", "RestrictRun"})
        EXPECT_EQ(0xFFFFFFFFu, ReadRegistryNumber(HKEY_CURRENT_USER, ExplorerPolicies, name, 0xFFFFFFFF)) << name;
    EXPECT_EQ(0x95u, ReadRegistryNumber(HKEY_CURRENT_USER, ExplorerPolicies, "NoDriveTypeAutoRun", 0));
    // The fallback is 1 here, so a missing value would fail: the repair has to leave an actual 0.
    EXPECT_EQ(0u, ReadRegistryNumber(HKEY_CURRENT_USER, SystemPolicies, "DisableRegistryTools", 1));
    // The fallback is 0, so this passes only if the 64-bit view holds 1.
    EXPECT_EQ(1u, ReadRegistryNumber(HKEY_LOCAL_MACHINE, ShowAll, "CheckedValue", 0, View64));
    EXPECT_EQ(1u, ReadRegistryNumber(HKEY_LOCAL_MACHINE, HideFileExt, "CheckedValue", 0, View64));

    // Texts are written with their fixed data lengths, zero-filled.
    const struct {
        HKEY root;
        const char* path;
        const char* name;
        DWORD type;
        std::string data;
    } texts[] = {
        {HKEY_CURRENT_USER, BrowserMain, "Start Page", REG_SZ, Padded(BrowserStartPage, 50)},
        {HKEY_LOCAL_MACHINE, BrowserMain, "Start Page", REG_SZ, Padded(BrowserStartPage, 50)},
        {HKEY_CURRENT_USER, BrowserMain, "default_page_url", REG_SZ, Padded(BrowserStartPage, 50)},
        {HKEY_LOCAL_MACHINE, BrowserMain, "default_page_url", REG_SZ, Padded(BrowserStartPage, 50)},
        {HKEY_CURRENT_USER, BrowserMain, "Search Page", REG_SZ, Padded(BrowserSearchPage, 100)},
        {HKEY_LOCAL_MACHINE, BrowserMain, "Search Page", REG_SZ, Padded(BrowserSearchPage, 100)},
        {HKEY_CURRENT_USER, BrowserMain, "Window Title", REG_SZ, Padded("Microsoft Internet Explorer", 50)},
        {HKEY_LOCAL_MACHINE, BrowserMain, "Window Title", REG_SZ, Padded("Microsoft Internet Explorer", 50)},
        {HKEY_LOCAL_MACHINE, TextFileCommandKey, "", REG_EXPAND_SZ,
         Padded("%SystemRoot%\\system32\\NOTEPAD.EXE %1", 50)},
        {HKEY_CURRENT_USER, BrowserMain, "Settings", REG_NONE, "(none)"},
    };
    for (const auto& t : texts) {
        DWORD type = 0;
        EXPECT_EQ(t.data, Value(t.root, t.path, t.name, &type)) << t.name;
        EXPECT_EQ(t.type, type) << t.name;
    }
}

// Starts with both policy keys absent, which is how the fixture sets them aside.
TEST_F(RegistryRepairTest, MissingPolicyKeysAreNoFailure)
{
    // A profile where no policy was ever set: the repair goes on and writes
    // the autorun value; the System policies key is not created.
    ASSERT_TRUE(m_registry.explorer.Missing());
    ASSERT_TRUE(m_registry.system.Missing());
    ASSERT_TRUE(SetNumber(HKEY_LOCAL_MACHINE, ShowAll, "CheckedValue", 0));
    ASSERT_TRUE(SetNumber(HKEY_LOCAL_MACHINE, HideFileExt, "CheckedValue", 0));
    MessageBoxAnswers answers(IDOK);
    m_host.Click(IDC_REPAIR_REGISTRY);
    ASSERT_TRUE(m_host.WaitForRun());
    EXPECT_EQ(std::vector<std::string>{"Do you want to repair registry?"}, answers.Texts());
    EXPECT_EQ(ExpectedRows(), m_host.Rows());
    // The repair has to create the Explorer policy key to write this value, since the key started
    // missing.
    EXPECT_EQ(0x95u, ReadRegistryNumber(HKEY_CURRENT_USER, ExplorerPolicies, "NoDriveTypeAutoRun", 0));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SystemPolicies));
}

// The folder-option keys are left missing, so the two folder-option repairs cannot be made and
// their rows must carry " failed" while every other row keeps its normal text.
TEST_F(RegistryRepairTest, ARepairThatCouldNotBeMadeReadsFailed)
{
    // The folder-option keys are missing and none is created.
    ASSERT_TRUE(m_registry.showAll.Missing());
    ASSERT_TRUE(m_registry.hideFileExt.Missing());
    MessageBoxAnswers answers(IDOK);
    m_host.Click(IDC_REPAIR_REGISTRY);
    ASSERT_TRUE(m_host.WaitForRun());
    Rows expected = ExpectedRows();
    // RepairRowIndex maps a row tag to its position in ExpectedRows, so only that row's state text
    // is replaced.
    expected[RepairRowIndex(RepairRowTag::ShowHidden)].second = "Restore Show hidden files and folders failed";
    expected[RepairRowIndex(RepairRowTag::Extensions)].second = "Restore extensions for file type failed";
    EXPECT_EQ(expected, m_host.Rows());
    // Confirms the failed repair did not create the key as a side effect.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, ShowAll, View64));
}

// Points the panel's repair roots at a root where keys cannot be opened or made. The run must then
// show a second box with the access error and list no rows at all.
TEST_F(RegistryRepairTest, NoAccessToThePoliciesSaysSoAndChangesNothing)
{
    // Keys cannot be opened or made below this root.
    m_host.Panel().SetRepairRoots({HKEY_PERFORMANCE_DATA, HKEY_PERFORMANCE_DATA, 0});
    MessageBoxAnswers answers(IDOK);
    m_host.Click(IDC_REPAIR_REGISTRY);
    ASSERT_TRUE(m_host.WaitForRun());
    const std::vector<std::string> asked = {"Do you want to repair registry?", RepairAccessErrorText};
    EXPECT_EQ(asked, answers.Texts());
    EXPECT_TRUE(m_host.Rows().empty());
    // Pins the exact wording of the access error the panel shows.
    EXPECT_EQ(std::string("Plugwarden failed in accessing the registry.\r\n"
                          "Please check if the current user has right to access the registry."),
              RepairAccessErrorText);
}

// First a cancelled run, then a confirmed run during which both buttons are clicked again.
TEST_F(RegistryRepairTest, CancelChangesNothingAndASecondClickStartsNoSecondRun)
{
    ASSERT_TRUE(SetNumber(HKEY_CURRENT_USER, ExplorerPolicies, "NoRun", 1));
    ASSERT_TRUE(SetNumber(HKEY_LOCAL_MACHINE, ShowAll, "CheckedValue", 1));
    ASSERT_TRUE(SetNumber(HKEY_LOCAL_MACHINE, HideFileExt, "CheckedValue", 1));
    {
        // This answerer is scoped to the block, so it is gone before the second answerer starts
        // recording.
        MessageBoxAnswers answers(IDCANCEL);
        m_host.Click(IDC_REPAIR_REGISTRY);
        EXPECT_EQ(std::vector<std::string>{"Do you want to repair registry?"}, answers.Texts());
        // After a cancel, nothing was started, so both buttons stay enabled and the seeded NoRun
        // is still 1.
        EXPECT_TRUE(m_host.ButtonsEnabled());
        EXPECT_EQ(1u, ReadRegistryNumber(HKEY_CURRENT_USER, ExplorerPolicies, "NoRun", 0));
    }
    MessageBoxAnswers answers(IDOK);
    m_host.Click(IDC_REPAIR_REGISTRY);
    // Disabled before the worker runs, so nothing can start a second one.
    EXPECT_FALSE(IsWindowEnabled(m_host.Panel().GetDlgItem(IDC_REPAIR_REGISTRY)));
    EXPECT_FALSE(IsWindowEnabled(m_host.Panel().GetDlgItem(IDC_REPAIR_CLEANUP)));
    // Click sends WM_COMMAND straight to the panel, which bypasses the disabled buttons. These two
    // clicks therefore test that the panel itself ignores requests while a run is going.
    m_host.Click(IDC_REPAIR_REGISTRY);
    m_host.Click(IDC_REPAIR_CLEANUP);
    ASSERT_TRUE(m_host.WaitForRun());
    // Still only one confirmation, so neither extra click asked anything or started a second run.
    EXPECT_EQ(std::vector<std::string>{"Do you want to repair registry?"}, answers.Texts());
    EXPECT_EQ(ExpectedRows(), m_host.Rows());
    EXPECT_EQ(0xFFFFFFFFu, ReadRegistryNumber(HKEY_CURRENT_USER, ExplorerPolicies, "NoRun", 0xFFFFFFFF));
}

} // namespace
