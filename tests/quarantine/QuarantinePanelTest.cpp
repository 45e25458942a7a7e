/*
 * Drives a real quarantine panel through window messages, as a user would. Each test quarantines
 * files from a temporary drive folder into the program folder's quarantine subfolder. It presses
 * the panel's buttons by sending WM_COMMAND clicks. It then checks the list view's cells, the
 * enabled state of the three buttons and the message box texts that MessageBoxAnswers captures.
 * The fixture builds the folder tree and an invisible host window before each test. Afterwards it
 * waits until the panel no longer reports emptying, so that work ends before the host and the
 * folders go.
 */
#include "../panels/HostileNames.h"

#include "framework/Strings.h"
#include "framework/WideText.h"
#include "quarantine/QuarantinePanel.h"
#include "quarantine/QuarantinePanelRes.h"
#include "quarantine/QuarantineStore.h"
#include "support/MessageBoxAnswers.h"
#include "support/TempFolder.h"
#include "support/Tooltip.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool Exists(const std::string& path)
{
    // Any attributes at all count, so a folder of that name also counts as existing.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class QuarantinePanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        // CreateDirectoryA fails on a folder that already exists, so each of these must be new.
        // The quarantine subfolder is not made here; tests write into it only after a
        // QuarantineFile call.
        for (const std::string& folder : {program, usb, desktop})
            ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
        // A popup without WS_VISIBLE never shows. Destroying it in TearDown also destroys the
        // panel and the panel's child controls.
        m_host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        // The folders are handed over before the panel window is created.
        m_panel.SetFolders(program, desktop);
        ASSERT_TRUE(m_panel.Create(m_host));
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so waiting here keeps the temporary
        // folder in place while an empty may still run. A false return fails the test.
        EXPECT_TRUE(PumpMessagesUntil([&] { return !m_panel.IsEmptying(); }));
        DestroyWindow(m_host);
    }

    // Writes `name` into the stand-in drive's folder `folder` and quarantines it.
    std::string Quarantine(const std::string& folder, const std::string& name, const std::string& content)
    {
        // Each origin drive letter gets its own subfolder, so two files of the same name in E and
        // F have different origins.
        const std::string dir = usb + folder + "\\";
        // The result is ignored: a second quarantine from the same letter finds the folder already
        // made.
        CreateDirectoryA(dir.c_str(), nullptr);
        EXPECT_TRUE(WriteTestFile(dir + name, content));
        EXPECT_TRUE(QuarantineFile((dir + name).c_str(), program.c_str()));
        // Returns the origin path, which is what the list's first column should show.
        return dir + name;
    }
    // SendMessageA is synchronous, so the click handler has finished when Press returns, together
    // with any message box it raised.
    void Press(UINT control) { SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), 0); }
    // Adds the row to the selection without clearing any other.
    void Select(int row) { ListView_SetItemState(m_panel.QuarantineList(), row, LVIS_SELECTED, LVIS_SELECTED); }
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> rows;
        HWND list = m_panel.QuarantineList();
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            // Every row is reread on each call. A cell longer than the buffer comes back cut
            // short.
            char text[600] = {};
            ListView_GetItemText(list, row, column, text, sizeof text);
            rows.push_back(text);
        }
        return rows;
    }
    std::string Buttons() const
    {
        std::string state;
        // One character per button, in Refresh, Restore, Empty order. For example, "111" means all
        // three are enabled and "000" means all are disabled.
        for (UINT control : {IDC_QUARANTINE_REFRESH, IDC_QUARANTINE_RESTORE, IDC_QUARANTINE_EMPTY})
            state += IsWindowEnabled(m_panel.GetDlgItem(control)) ? '1' : '0';
        return state;
    }

    // Declared first, so it exists before the path members below are built from it. Each path ends
    // with a backslash so that names can be appended.
    TempFolder temp;
    const std::string program = temp / "program\\";
    const std::string quarantine = program + "quarantine\\";
    const std::string usb = temp / "usb\\";
    const std::string desktop = temp / "desktop\\";
    HWND m_host = nullptr;
    CQuarantinePanel m_panel;
};

TEST_F(QuarantinePanelTest, ColumnsAndTooltips)
{
    HWND header = ListView_GetHeader(m_panel.QuarantineList());
    const char* const titles[] = {"Origin", "Quarantine"};
    for (int i = 0; i < 2; ++i) {
        char text[64] = {};
        HDITEMA item = {};
        item.mask = HDI_TEXT | HDI_WIDTH;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        // Both header columns must carry their title and a width of exactly 410.
        ASSERT_TRUE(SendMessageA(header, HDM_GETITEMA, i, reinterpret_cast<LPARAM>(&item)));
        EXPECT_STREQ(titles[i], text);
        EXPECT_EQ(410, item.cxy);
    }
    const struct {
        UINT control;
        const char* tip;
    } tips[] = {
        {IDC_QUARANTINE_REFRESH, "Refresh the list"},
        {IDC_QUARANTINE_RESTORE, "Restore the quarantined file to origin"},
        {IDC_QUARANTINE_EMPTY, "Delete all quarantined files thoroughly"},
    };
    for (const auto& t : tips) {
        HWND button = m_panel.GetDlgItem(t.control);
        // FromHandle yields null for a window that was never subclassed, which the next line
        // reports.
        auto* image = static_cast<CImageButton*>(CSubclassedWindow::FromHandle(button));
        ASSERT_NE(nullptr, image) << t.control << " is not an image button";
        EXPECT_EQ(ImageAbove, image->ImagePlacement()) << t.control;
        EXPECT_NE(nullptr, image->HoverCursor()) << t.control;
        ASSERT_NE(nullptr, image->TooltipWindow()) << t.control;
        EXPECT_EQ(t.tip, TooltipText(image->TooltipWindow(), button)) << t.control;
    }
}

TEST_F(QuarantinePanelTest, ListsEachQuarantineFileWithItsOriginAfterRefresh)
{
    const std::string e = Quarantine("E", "autorun.inf", "from E");
    // The panel reads the quarantine folder only on Refresh, so a file quarantined after creation
    // is not yet listed.
    EXPECT_TRUE(Column(0).empty()) << "the list was read before anything was quarantined";
    // The second autorun.inf takes number 2 in its quarantine name, as the expected rows show.
    const std::string f = Quarantine("F", "autorun.inf", "from F");
    // Neither stray file is listed: one lacks the .tw name and the other has no valid header.
    ASSERT_TRUE(WriteTestFile(quarantine + "notes.txt", "not a quarantine file"));
    ASSERT_TRUE(WriteTestFile(quarantine + "broken.tw", "no header"));

    Press(IDC_QUARANTINE_REFRESH);
    std::vector<std::pair<std::string, std::string>> rows;
    // The rows are paired and sorted, because the list order is not fixed by this test.
    for (size_t i = 0; i < Column(0).size(); ++i)
        rows.emplace_back(Column(0)[i], Column(1)[i]);
    std::sort(rows.begin(), rows.end());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {e, quarantine + "autorun.inf.tw"},
        {f, quarantine + "autorun.inf(2).tw"},
    };
    EXPECT_EQ(expected, rows);
    // A filled list leaves all three buttons enabled.
    EXPECT_EQ("111", Buttons());
}

// Origins a quarantine file can carry in any script: the list shows each as
// it was, not as the ANSI code page would spell it.
TEST_F(QuarantinePanelTest, OriginsOfAnyScriptAreShownAsTheyAre)
{
    const std::wstring folder = WideFromAnsi(usb);
    std::vector<std::wstring> expected;
    for (const HostileName& name : HostileNames(L".exe")) {
        const std::wstring origin = folder + name.name;
        // Each hostile name is made hidden on the drive folder and quarantined through the wide
        // overloads.
        ASSERT_TRUE(MakeFile(origin, FILE_ATTRIBUTE_HIDDEN)) << name.label;
        ASSERT_TRUE(QuarantineFile(origin, WideFromAnsi(program))) << name.label;
        expected.push_back(origin);
    }
    std::sort(expected.begin(), expected.end());
    Press(IDC_QUARANTINE_REFRESH);
    std::vector<std::wstring> origins = ListTexts(m_panel.QuarantineList(), 0);
    std::sort(origins.begin(), origins.end());
    EXPECT_EQ(expected, origins);
    std::vector<std::wstring> copies = ListTexts(m_panel.QuarantineList(), 1);
    for (std::wstring& copy : copies)
        copy = copy.substr(copy.rfind(L'\\') + 1);
    std::sort(copies.begin(), copies.end());
    std::vector<std::wstring> names;
    // The expected copy names are the same hostile names with .tw after .exe.
    for (const HostileName& name : HostileNames(L".exe.tw"))
        names.push_back(name.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, copies);

    // The restore question names each origin as it is.
    const std::vector<std::wstring> shown = ListTexts(m_panel.QuarantineList(), 0);
    for (size_t row = 0; row < shown.size(); ++row) {
        ListView_SetItemState(m_panel.QuarantineList(), static_cast<int>(row), LVIS_SELECTED, LVIS_SELECTED);
        MessageBoxAnswers cancel(IDCANCEL);
        Press(IDC_QUARANTINE_RESTORE);
        std::string utf8;
        // The captured text is compared in UTF-8, so the question must carry each origin without
        // loss.
        ASSERT_TRUE(Utf8FromWide(L"Restore " + shown[row] + L"?", &utf8));
        EXPECT_EQ(std::vector<std::string>{utf8}, cancel.Texts()) << row;
    }
}

TEST_F(QuarantinePanelTest, RestoreToOriginThenDesktopThenNowhere)
{
    // The same row is restored three times. The first restore writes the origin. The second, with
    // the origin now present, reports a restore to the desktop. The third, with both present,
    // fails.
    const std::string origin = Quarantine("E", "run.bat", "echo");
    Press(IDC_QUARANTINE_REFRESH);
    Select(0);
    const std::string ask = "Restore " + origin + "?";
    const char* const outcomes[] = {"Restore succeeded", "Restore the file to desktop",
                                    "Restore failed: The file has been restored"};
    for (const char* outcome : outcomes) {
        std::string buttonsWhileAsked;
        // The hook samples the buttons while each box is up: they must all be disabled during a
        // prompt and enabled again after it.
        MessageBoxAnswers answers(IDOK, [&](const std::string&) { buttonsWhileAsked = Buttons(); });
        Press(IDC_QUARANTINE_RESTORE);
        EXPECT_EQ((std::vector<std::string>{ask, outcome}), answers.Texts());
        EXPECT_EQ("000", buttonsWhileAsked);
        EXPECT_EQ("111", Buttons());
    }
    std::string content;
    EXPECT_TRUE(ReadTestFile(origin, &content));
    EXPECT_EQ("echo", content);
    EXPECT_TRUE(ReadTestFile(desktop + "run.bat", &content));
    EXPECT_EQ("echo", content);
    // A restore copies the file out and keeps its row listed.
    EXPECT_EQ(1u, Column(0).size()) << "a restore leaves the row";
}

TEST_F(QuarantinePanelTest, RestoreMessages)
{
    {
        MessageBoxAnswers answers;
        // Before any Refresh the list is empty, and both Restore and Empty answer with the same
        // message.
        Press(IDC_QUARANTINE_RESTORE);
        Press(IDC_QUARANTINE_EMPTY);
        EXPECT_EQ((std::vector<std::string>{"Nothing found", "Nothing found"}), answers.Texts());
    }
    const std::string origin = Quarantine("E", "run.bat", "echo");
    Press(IDC_QUARANTINE_REFRESH);
    {
        MessageBoxAnswers answers;
        Press(IDC_QUARANTINE_RESTORE);
        // After Refresh, Restore requires a selected row.
        EXPECT_EQ(std::vector<std::string>{"Please select a file"}, answers.Texts());
    }
    Select(0);
    {
        MessageBoxAnswers cancel(IDCANCEL);
        Press(IDC_QUARANTINE_RESTORE);
        EXPECT_EQ(std::vector<std::string>{"Restore " + origin + "?"}, cancel.Texts());
        // Cancelling the question writes nothing to the origin.
        EXPECT_FALSE(Exists(origin));
    }
    // The row stays listed although its file is deleted, since the list is reread only on Refresh.
    // The restore is then asked and fails.
    ASSERT_TRUE(DeleteFileA((quarantine + "run.bat.tw").c_str()));
    {
        MessageBoxAnswers answers;
        Press(IDC_QUARANTINE_RESTORE);
        EXPECT_EQ((std::vector<std::string>{"Restore " + origin + "?", "Restore failed: the quarantined file is absent!"}),
                  answers.Texts());
    }
    EXPECT_EQ("111", Buttons());
}

TEST_F(QuarantinePanelTest, EmptyDeletesTheListedFilesAndSaysWhetherAllWent)
{
    Quarantine("E", "a.bat", "a");
    Quarantine("F", "b.vbs", "b");
    Quarantine("G", "held.js", "c");
    ASSERT_TRUE(WriteTestFile(quarantine + "notes.txt", "stays"));
    Press(IDC_QUARANTINE_REFRESH);
    ASSERT_EQ(3u, Column(0).size());
    {
        MessageBoxAnswers cancel(IDCANCEL);
        // Cancelling the question starts no emptying.
        Press(IDC_QUARANTINE_EMPTY);
        EXPECT_EQ(std::vector<std::string>{"Do you want to delete all quarantined files thoroughly?"}, cancel.Texts());
        EXPECT_FALSE(m_panel.IsEmptying());
    }
    // Share mode 0 denies every other open, so the panel can neither read nor delete this copy
    // while the handle lives.
    HANDLE held = CreateFileA((quarantine + "held.js.tw").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    {
        std::string buttonsWhileWaiting;
        // The buttons are sampled when the wait message appears, so they must all be disabled
        // while emptying runs.
        MessageBoxAnswers answers(IDOK, [&](const std::string& text) {
            if (text == "Please wait for a while")
                buttonsWhileWaiting = Buttons();
        });
        Press(IDC_QUARANTINE_EMPTY);
        ASSERT_TRUE(PumpMessagesUntil([&] { return !m_panel.IsEmptying(); }));
        // Two files go and the held one stays, so the empty reports failure.
        EXPECT_EQ((std::vector<std::string>{"Do you want to delete all quarantined files thoroughly?",
                                            "Please wait for a while", "Delete failed"}),
                  answers.Texts());
        EXPECT_EQ("000", buttonsWhileWaiting);
    }
    // A file held open cannot even be read, so the refreshed list shows it
    // once it is free again.
    CloseHandle(held);
    EXPECT_FALSE(Exists(quarantine + "a.bat.tw"));
    Press(IDC_QUARANTINE_REFRESH);
    EXPECT_EQ(std::vector<std::string>{quarantine + "held.js.tw"}, Column(1));
    // Only listed quarantine files are deleted; notes.txt survives every empty.
    EXPECT_TRUE(Exists(quarantine + "notes.txt"));
    EXPECT_EQ("111", Buttons());

    MessageBoxAnswers answers;
    Press(IDC_QUARANTINE_EMPTY);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !m_panel.IsEmptying(); }));
    EXPECT_EQ((std::vector<std::string>{"Do you want to delete all quarantined files thoroughly?",
                                        "Please wait for a while", "Empty completed"}),
              answers.Texts());
    EXPECT_TRUE(Column(0).empty());
    EXPECT_FALSE(Exists(quarantine + "held.js.tw"));
}

} // namespace
