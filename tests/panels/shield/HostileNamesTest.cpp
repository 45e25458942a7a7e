// The shield on a stick whose files are named to get past a program that reads
// names as ANSI text: every row shows its file's real name, every delete
// reaches the file, and no row reads "Deleted" for a file that is still there.
#include "../HostileNames.h"

#include "framework/Strings.h"
#include "framework/WideText.h"
#include "panels/usb/ShieldPanel.h"
#include "panels/usb/ShieldPanelRes.h"
#include "quarantine/QuarantineStore.h"
#include "support/MessageBoxAnswers.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class ShieldHostileNamesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetQuarantineFolder(&m_quarantine));
        RemoveWideTree(m_quarantine);
        m_host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_panel.Create(m_host));
    }
    void TearDown() override
    {
        RemoveWideTree(m_quarantine);
        DestroyWindow(m_host);
    }
    void Press(UINT control) { SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), 0); }
    int RowOf(const std::wstring& path) const
    {
        const std::vector<std::wstring> paths = ListTexts(m_panel.ThreatList(), 0);
        const auto at = std::find(paths.begin(), paths.end(), path);
        return at == paths.end() ? -1 : static_cast<int>(at - paths.begin());
    }

    std::wstring m_quarantine;
    HWND m_host = nullptr;
    CShieldPanel m_panel;
};

TEST_F(ShieldHostileNamesTest, RowsShowTheRealNamesAndEveryStateIsTrue)
{
    TempFolder drive;
    const std::wstring root = WideFromAnsi(drive.Path());
    // A second root deep enough that a file in it has a path of more than 300
    // characters.
    const std::wstring longRoot = MakeLongFolder(root);
    ASSERT_NE(L"", longRoot);
    std::vector<std::wstring> expected;
    for (const HostileName& name : HostileNames(L".exe"))
        expected.push_back(root + name.name);
    expected.push_back(longRoot + std::wstring(100, L'n') + L".exe");
    ASSERT_GT(expected.back().size(), 300u);
    for (const std::wstring& path : expected)
        ASSERT_TRUE(MakeFile(path, FILE_ATTRIBUTE_HIDDEN)) << Printable(path);
    std::sort(expected.begin(), expected.end());

    m_panel.InspectRoots(std::vector<std::wstring>{root, longRoot});
    std::vector<std::wstring> rows = ListTexts(m_panel.ThreatList(), 0);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(expected, rows);

    // One row deleted on its own, through the question.
    const std::wstring single = root + HostileNames(L".exe")[2].name;
    const int singleRow = RowOf(single);
    ASSERT_GE(singleRow, 0);
    ListView_SetItemState(m_panel.ThreatList(), singleRow, LVIS_SELECTED, LVIS_SELECTED);
    {
        MessageBoxAnswers answers;
        Press(IDC_SHIELD_DELETE);
        // The question names the file as it is, not as the code page spells it.
        std::string utf8;
        ASSERT_TRUE(Utf8FromWide(L"Delete: " + single + L"?", &utf8));
        EXPECT_TRUE(answers.WasAsked(utf8)) << Printable(single);
    }
    EXPECT_EQ(L"Deleted", ListTexts(m_panel.ThreatList(), 1)[singleRow]);
    EXPECT_FALSE(Exists(single));

    // The rest with Delete all, one of them held open by another program.
    const std::wstring held = root + HostileNames(L".exe")[0].name;
    HANDLE holder = HoldOpen(held);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    {
        MessageBoxAnswers answers;
        Press(IDC_SHIELD_DELETE_ALL);
        EXPECT_TRUE(PumpMessagesUntil([&] { return !m_panel.IsDeletingAll(); }));
    }
    CloseHandle(holder);
    const std::vector<std::wstring> paths = ListTexts(m_panel.ThreatList(), 0);
    const std::vector<std::wstring> states = ListTexts(m_panel.ThreatList(), 1);
    ASSERT_EQ(expected.size(), states.size());
    for (size_t row = 0; row < paths.size(); ++row) {
        const bool isHeld = paths[row] == held;
        EXPECT_EQ(isHeld ? L"Delete failed" : L"Deleted", states[row]) << Printable(paths[row]);
        EXPECT_EQ(isHeld, Exists(paths[row])) << Printable(paths[row]);
    }
    std::vector<std::wstring> origins;
    for (const WideQuarantineEntry& entry : ListQuarantine(m_quarantine))
        origins.push_back(entry.origin);
    std::sort(origins.begin(), origins.end());
    std::vector<std::wstring> quarantined = expected;
    quarantined.erase(std::remove(quarantined.begin(), quarantined.end(), held), quarantined.end());
    EXPECT_EQ(quarantined, origins);
    RemoveWideTree(longRoot);
}

} // namespace
