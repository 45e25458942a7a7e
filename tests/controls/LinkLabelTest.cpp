/*
 * Tests a link label control in two ways: first its pure rules (the fallback browser command line,
 * fitting the window to its text, the error box text, copying a cursor from a file), then a live
 * label bound to a dialog item. In the fixture, hooks stand in for the shell open and for running
 * a command line, so every launch is recorded as text and answered with a chosen result. Colour is
 * read by sending the parent its static colour request. Hover is driven by moving the real
 * pointer. Two scope classes redirect the ".htm" registry class and the system help program, and
 * restore them when they are destroyed.
 */
#include "ControlsTestDialog.h"
#include "ControlsTestRes.h"

#include "controls/LinkLabel.h"
#include "controls/ShellOpen.h"
#include "framework/Window.h"

#include "support/MessageBoxAnswers.h"
#include "support/Tooltip.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

// Going by the rows, the registered placeholder (quoted or not) and everything after it are
// dropped, and a space and the address are appended; "C:\\Browser\\browse.exe -new %1 -x" keeps
// "C:\\Browser\\browse.exe -new " and so ends with two spaces before the address. A command with
// no placeholder gets the address added after one space. A command that is only the placeholder,
// or is empty, gives an empty line.
TEST(LinkLabelRules, FallbackCommandLineFromTheRegisteredPageCommand)
{
    struct Row {
        const char* registered;
        const char* expected;
    };
    const char* address = "http://www.example.test/";
    const Row rows[] = {
        {"\"C:\\Program Files\\Browser\\browse.exe\" \"%1\"",
         "\"C:\\Program Files\\Browser\\browse.exe\"  http://www.example.test/"},
        {"\"C:\\Program Files\\Browser\\browse.exe\" \"%1\" -nohome",
         "\"C:\\Program Files\\Browser\\browse.exe\"  http://www.example.test/"},
        {"C:\\Browser\\browse.exe %1", "C:\\Browser\\browse.exe  http://www.example.test/"},
        {"C:\\Browser\\browse.exe -new %1 -x", "C:\\Browser\\browse.exe -new  http://www.example.test/"},
        {"\"C:\\Browser\\browse.exe\" -nohome", "\"C:\\Browser\\browse.exe\" -nohome http://www.example.test/"},
        {"C:\\Browser\\browse.exe", "C:\\Browser\\browse.exe http://www.example.test/"},
        {"\"%1\"", ""},
        {"  %1", ""},
        {"", ""},
    };
    // The registered text is streamed so that a failure names its row.
    for (const Row& row : rows)
        EXPECT_EQ(row.expected, BuildFallbackCommandLine(row.registered, address)) << row.registered;
}

// Sizes include the one-pixel border, so a 50 by 13 text needs 52 by 15. For centring, the spare
// space is halved toward zero and taken off both sides. Horizontally (200-52)/2=74 gives 84..136.
// Vertically (40-15)/2=12 gives 32..48, so the odd pixel stays inside. With negative spare,
// (20-31)/2=-5 gives -5..25.
TEST(LinkLabelRules, FitsRectangleToText)
{
    struct Row {
        const char* name;
        RECT window;
        RECT client;
        SIZE text;
        DWORD style;
        RECT expected;
    };
    // A 200 by 40 window placed at 10,20.
    const RECT w = {10, 20, 210, 60};
    const RECT c = {0, 0, 198, 38}; // one pixel of border all round
    const Row rows[] = {
        {"left", w, c, {50, 13}, SS_LEFT, {10, 20, 62, 35}},
        {"centred", w, c, {50, 13}, SS_CENTER, {84, 20, 136, 35}},
        {"right", w, c, {50, 13}, SS_RIGHT, {158, 20, 210, 35}},
        {"centred vertically", w, c, {50, 13}, SS_LEFT | SS_CENTERIMAGE, {10, 32, 62, 48}},
        {"text larger, halves toward zero", {0, 0, 20, 10}, {0, 0, 20, 10}, {31, 13}, SS_CENTER | SS_CENTERIMAGE,
         {-5, -1, 25, 11}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RectText(row.expected), RectText(FitLabelRect(row.window, row.client, row.text, row.style))) << row.name;
}

// Codes the label has no text for, such as 4 and 33, fall back to "Unknown Error (n) occurred.".
// The texts are compared exactly, line breaks and trailing blank included, and every box must be
// an OK box with an exclamation icon.
TEST(LinkLabelRules, ErrorTextNamesTheReason)
{
    struct Row {
        INT_PTR code;
        const char* reason;
    };
    const Row rows[] = {
        {0, "The operating system is out\nof memory or resources."},
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {5, "The operating system denied\naccess to the specified file."},
        {8, "There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred. "},
        {27, "The filename association is\nincomplete or invalid."},
        {28, "The DDE transaction could not\nbe completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
        {31, "There is no application associated\nwith the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
        {4, "Unknown Error (4) occurred."},
        {33, "Unknown Error (33) occurred."},
    };
    for (const Row& row : rows) {
        // A new collector for each row, so Texts and Types hold only the box this row shows.
        MessageBoxAnswers answers;
        CLinkLabel::ShowOpenError(row.code);
        EXPECT_EQ(std::vector<std::string>{std::string("Unable to open hyperlink:\n\n") + row.reason}, answers.Texts())
            << row.code;
        EXPECT_EQ(std::vector<UINT>{MB_OK | MB_ICONEXCLAMATION}, answers.Types()) << row.code;
    }
}

// Returns the running test executable's path; the zeroed buffer makes a failed call give an empty
// string.
std::string TestProgramPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

// The test executable carries IDC_TEST_HAND with its hot spot at x=5. A missing resource id or a
// missing file must both give a null cursor rather than some default.
TEST(LinkLabelRules, CopiesCursorFromAFile)
{
    struct Row {
        std::string path;
        UINT id;
        bool found;
    };
    const Row rows[] = {
        {TestProgramPath(), IDC_TEST_HAND, true},
        {TestProgramPath(), IDB_TEST_MISSING, false},
        {"C:\\no such folder\\winhlp32.exe", IDC_TEST_HAND, false},
    };
    for (const Row& row : rows) {
        HCURSOR cursor = CopyCursorFromFile(row.path, row.id);
        EXPECT_EQ(row.found, cursor != nullptr) << row.path << " " << row.id;
        if (cursor == nullptr)
            continue;
        // GetIconInfo creates bitmaps that the caller must delete; hbmColor is null for a
        // monochrome cursor, hence the check.
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(cursor, &info));
        EXPECT_EQ(5u, info.xHotspot);
        DeleteObject(info.hbmMask);
        if (info.hbmColor != nullptr)
            DeleteObject(info.hbmColor);
        DestroyCursor(cursor);
    }
}

// Asks the control for its current font and reports that font's underline flag. Underline state is
// judged by the font, not by what is drawn.
bool IsUnderlined(HWND control)
{
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    LOGFONTA description = {};
    GetObjectA(font, sizeof description, &description);
    return description.lfUnderline != 0;
}

// Binds the dialog's mail label, and records what the shell and fallback hooks were asked to open.
// Each hook returns a result the test can set before a click.
class LinkLabelTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ShowTestDialog(dialog));
        RECT r;
        GetWindowRect(GetDlgItem(dialog, IDC_TEST_MAIL), &r);
        // Measured before binding, because binding shrinks the label to its text and a later test
        // compares against this width.
        templateWidth = r.right - r.left;
        ASSERT_TRUE(label.SubclassDlgItem(IDC_TEST_MAIL, dialog));
        // Each entry reads "address showCommand", so a test can check both what was opened and how
        // it was shown.
        SetShellOpenHook([this](const std::string& address, int show) {
            opened.push_back(address + " " + std::to_string(show));
            return shellResult;
        });
        SetCommandRunHook([this](const std::string& commandLine, int) {
            run.push_back(commandLine);
            return runResult;
        });
    }
    // Empty hooks are restored so later tests do not call into this destroyed fixture through the
    // lambdas that captured this.
    void TearDown() override
    {
        SetShellOpenHook({});
        SetCommandRunHook({});
    }

    // The text colour the label picks for its parent's colour request.
    COLORREF TextColour()
    {
        // A known colour and opaque mode are set first, so that the expectations prove the label
        // itself changed the mode to transparent and picked the colour. A null brush leaves the
        // background unpainted.
        CCanvas canvas(4, 4);
        SetTextColor(canvas.Dc(), RGB(1, 2, 3));
        SetBkMode(canvas.Dc(), OPAQUE);
        const LRESULT brush = SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(canvas.Dc()),
                                           reinterpret_cast<LPARAM>(label.GetSafeHwnd()));
        EXPECT_EQ(reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)), brush);
        EXPECT_EQ(TRANSPARENT, GetBkMode(canvas.Dc()));
        return GetTextColor(canvas.Dc());
    }
    void PointAt()
    {
        // The real pointer is moved as well as the message being sent, because the hover timer in
        // LeaveAndWait checks the actual pointer position.
        const POINT centre = ScreenCentre(label);
        SetCursorPos(centre.x, centre.y);
        // Let the platform settle on the new position before it moves again.
        PumpMessages(50);
        SendMessageA(label, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    }
    // Moves the real pointer away and waits for the hover timer to notice.
    bool LeaveAndWait()
    {
        // The pointer is put back at 5,5 on every pass, so that other input during the wait cannot
        // leave it over the label.
        PumpMessages(2000, [this] {
            SetCursorPos(5, 5);
            return !label.IsPointerOver();
        });
        return !label.IsPointerOver();
    }
    // Only a button-down is sent; the label acts on it without a matching button-up.
    void Click() { SendMessageA(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2)); }

    CControlsTestDialog dialog;
    // A reference into the dialog, valid for as long as the fixture's dialog lives.
    CLinkLabel& label = dialog.mail;
    LONG templateWidth = 0;
    // Default answers: the shell hook reports 42 and the fallback hook 0.
    INT_PTR shellResult = 42;
    UINT runResult = 0;
    std::vector<std::string> opened;
    std::vector<std::string> run;
    MessageBoxAnswers boxes;
};

// Binding takes the window text as the address, adds SS_NOTIFY so the static reports clicks, and
// fits the client area exactly to the text as drawn in the underlined font, whatever the underline
// mode.
TEST_F(LinkLabelTest, BindingTakesTheTextAsAddressAndFitsIt)
{
    EXPECT_EQ("support@example.test", label.Address());
    EXPECT_NE(0, GetWindowLongA(label, GWL_STYLE) & SS_NOTIFY);
    ASSERT_NE(nullptr, label.TooltipWindow());
    EXPECT_EQ("support@example.test", TooltipText(label.TooltipWindow(), label));

    // An underlined copy of the label's font is made and measured with DT_CALCRECT. The copy is
    // selected out and deleted before the comparison.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0));
    LOGFONTA description = {};
    GetObjectA(font, sizeof description, &description);
    description.lfUnderline = TRUE;
    HFONT underlined = CreateFontIndirectA(&description);
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, underlined);
    RECT text = {0, 0, 0, 0};
    DrawTextA(dc, "support@example.test", -1, &text, DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    DeleteObject(underlined);

    RECT client;
    GetClientRect(label, &client);
    EXPECT_LT(client.right, templateWidth);
    EXPECT_EQ(text.right, client.right);
    EXPECT_EQ(text.bottom, client.bottom);
}

// A mailto address leaves the shown text as it was, while the tooltip and the open use the full
// address. The click opens it quietly: no box appears and the parent dialog records no call.
TEST_F(LinkLabelTest, MailAddressKeepsTheShownTextAndOpensTheMailAddress)
{
    label.SetLinkAddress("mailto:support@example.test");
    EXPECT_EQ("support@example.test", GetWindowTextString(label));
    EXPECT_EQ("mailto:support@example.test", TooltipText(label.TooltipWindow(), label));
    Click();
    EXPECT_EQ(std::vector<std::string>{"mailto:support@example.test " + std::to_string(SW_SHOW)}, opened);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(dialog.calls.empty()) << "the parent heard of the click: " << dialog.calls.front();
}

// An address set before binding fills in a label whose template text is empty.
TEST_F(LinkLabelTest, EmptyLabelShowsAnAddressSetBeforeBinding)
{
    dialog.emptyLink.SetLinkAddress("http://www.example.test/");
    ASSERT_TRUE(dialog.emptyLink.SubclassDlgItem(IDC_TEST_EMPTY_LINK, dialog));
    EXPECT_EQ("http://www.example.test/", GetWindowTextString(dialog.emptyLink));
    EXPECT_EQ("http://www.example.test/", TooltipText(dialog.emptyLink.TooltipWindow(), dialog.emptyLink));
}

// Colour order: link at first, hover while pointed at (even over visited), visited after a
// successful open. A failed open clears visited and shows the error box.
TEST_F(LinkLabelTest, ColourFollowsPointerAndLastClick)
{
    EXPECT_EQ(CLinkLabel::LinkColour, TextColour());
    PointAt();
    EXPECT_EQ(CLinkLabel::HoverColour, TextColour());
    Click();
    EXPECT_TRUE(label.IsVisited());
    EXPECT_EQ(CLinkLabel::VisitedColour, TextColour());
    PointAt();
    EXPECT_EQ(CLinkLabel::HoverColour, TextColour());
    ASSERT_TRUE(LeaveAndWait());
    EXPECT_EQ(CLinkLabel::VisitedColour, TextColour());

    // Both the shell and the fallback are made to fail, so neither path succeeds.
    shellResult = SE_ERR_NOASSOC;
    runResult = SE_ERR_NOASSOC;
    Click();
    EXPECT_FALSE(label.IsVisited());
    EXPECT_EQ(CLinkLabel::LinkColour, TextColour());
    EXPECT_EQ(std::vector<std::string>{"Unable to open hyperlink:\n\nThere is no application associated\nwith the "
                                       "given filename extension."},
              boxes.Texts());
}

// The final row goes back to UnderlineHover after UnderlineAlways, proving that the always-on
// underline is taken away again.
TEST_F(LinkLabelTest, UnderlineFollowsTheMode)
{
    struct Row {
        int mode;
        bool afterSet;
        bool whilePointedAt;
        bool afterLeaving;
    };
    const Row rows[] = {
        {CLinkLabel::UnderlineHover, false, true, false},
        {CLinkLabel::UnderlineNever, false, false, false},
        {CLinkLabel::UnderlineAlways, true, true, true},
        {CLinkLabel::UnderlineHover, false, true, false},
    };
    for (const Row& row : rows) {
        label.SetUnderlineMode(row.mode);
        EXPECT_EQ(row.afterSet, IsUnderlined(label)) << row.mode;
        PointAt();
        EXPECT_EQ(row.whilePointedAt, IsUnderlined(label)) << row.mode;
        ASSERT_TRUE(LeaveAndWait()) << row.mode;
        EXPECT_EQ(row.afterLeaving, IsUnderlined(label)) << row.mode;
    }
}

// Hover must survive 400 ms of a still pointer, yet end within a second once the pointer leaves.
TEST_F(LinkLabelTest, HoverLastsWhileThePointerStaysOver)
{
    PointAt();
    PumpMessages(400);
    EXPECT_TRUE(label.IsPointerOver());
    EXPECT_EQ(CLinkLabel::HoverColour, TextColour());
    const DWORD start = GetTickCount();
    ASSERT_TRUE(LeaveAndWait());
    EXPECT_LT(GetTickCount() - start, 1000u) << "the hover outlived the pointer";
}

// Sets the system's help program aside for the life of the object: a prefix
// that can run 32-bit programs has one, as 64-bit Windows does.
class CHelpProgramAside {
public:
    // m_aside records whether a rename happened, so the destructor restores only what it moved.
    explicit CHelpProgramAside(const std::string& path) : m_path(path)
    {
        m_aside = MoveFileA(m_path.c_str(), (m_path + ".aside").c_str()) != FALSE;
    }
    ~CHelpProgramAside()
    {
        // Any file copied into the path is deleted first, because MoveFileA does not replace an
        // existing target.
        if (m_aside) {
            DeleteFileA(m_path.c_str());
            MoveFileA((m_path + ".aside").c_str(), m_path.c_str());
        }
    }

private:
    std::string m_path;
    bool m_aside = false;
};

// The hand cursor is cursor 106 of the system's help program: with no such
// program the label leaves the cursor alone; with one (here the test program,
// which carries a cursor 106 with its hot spot at 5,0) the label shows it. The
// program sits in the Windows folder, which no redirection touches: the i686
// build finds the same file as the x86_64 one.
TEST(LinkLabelCursor, HandComesFromTheSystemsHelpProgram)
{
    char windows[MAX_PATH] = {};
    ASSERT_NE(0u, GetWindowsDirectoryA(windows, sizeof windows));
    const std::string helpProgram = std::string(windows) + "\\winhlp32.exe";
    CHelpProgramAside aside(helpProgram);
    // The path must be empty here, whether it was empty before or was just renamed.
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(helpProgram.c_str())) << "could not be set aside";
    for (bool present : {false, true}) {
        if (present) {
            // TRUE refuses to overwrite, so the copy cannot replace a file that was not set aside.
            ASSERT_TRUE(CopyFileA(TestProgramPath().c_str(), helpProgram.c_str(), TRUE));
        }
        CControlsTestDialog dialog;
        ASSERT_TRUE(ShowTestDialog(dialog));
        CLinkLabel label;
        ASSERT_TRUE(label.SubclassDlgItem(IDC_TEST_MAIL, dialog));
        HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
        SetCursor(arrow);
        // With HTCLIENT, the result is nonzero only when the label set the hand cursor itself.
        const LRESULT handled = SendMessageA(label, WM_SETCURSOR, reinterpret_cast<WPARAM>(label.GetSafeHwnd()),
                                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        HCURSOR shown = GetCursor();
        // The copy is removed before any ASSERT can leave the test. The aside object deletes the
        // path only when it had renamed a real program.
        if (present)
            DeleteFileA(helpProgram.c_str());
        EXPECT_EQ(present, handled != FALSE) << present;
        if (!present) {
            EXPECT_EQ(arrow, shown);
            continue;
        }
        // A hot spot of x=5 tells the test's own cursor apart from any system cursor.
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(shown, &info));
        EXPECT_EQ(5u, info.xHotspot);
        DeleteObject(info.hbmMask);
        if (info.hbmColor != nullptr)
            DeleteObject(info.hbmColor);
    }
}

// Points the ".htm" class at a test class for the life of the object.
class CPageClassOverride {
public:
    // The old default value of ".htm" is kept only when it could be read. RegSetValueA then
    // creates the keys as needed and sets their default values.
    explicit CPageClassOverride(const char* command)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ".htm", 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
            char value[260] = {};
            DWORD size = sizeof value;
            m_hadClass = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) ==
                         ERROR_SUCCESS;
            m_oldClass = value;
            RegCloseKey(key);
        }
        RegSetValueA(HKEY_CLASSES_ROOT, ".htm", REG_SZ, ClassName, 0);
        // With a null command the class has no shell\open\command key, so there is no fallback to
        // build.
        if (command != nullptr)
            RegSetValueA(HKEY_CLASSES_ROOT, "Plugwarden.TestPage\\shell\\open\\command", REG_SZ, command, 0);
    }
    ~CPageClassOverride()
    {
        // The whole test class tree is removed. ".htm" gets back its old class, or is deleted when
        // it had none.
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ClassName);
        if (m_hadClass)
            RegSetValueA(HKEY_CLASSES_ROOT, ".htm", REG_SZ, m_oldClass.c_str(), 0);
        else
            RegDeleteTreeA(HKEY_CLASSES_ROOT, ".htm");
    }
    // Not copyable, so the registry is restored exactly once.
    CPageClassOverride(const CPageClassOverride&) = delete;
    CPageClassOverride& operator=(const CPageClassOverride&) = delete;

    // Must match the prefix written into the command key above.
    static constexpr const char* ClassName = "Plugwarden.TestPage";

private:
    bool m_hadClass = false;
    std::string m_oldClass;
};

// When the shell succeeds its result comes back and nothing runs. After SE_ERR_NOASSOC, the
// command built from the registered class is run, and its result (33 or 2) is returned. With no
// command key, nothing runs and the shell's code comes back.
TEST_F(LinkLabelTest, OpenAddressFallsBackToThePageCommand)
{
    struct Row {
        const char* name;
        const char* command; // null: the class has no command key
        INT_PTR shell;
        UINT fallback;
        std::vector<std::string> expectedRun;
        INT_PTR expectedResult;
    };
    const Row rows[] = {
        {"shell succeeds", "\"C:\\B\\b.exe\" \"%1\"", 42, 33, {}, 42},
        {"quoted placeholder", "\"C:\\B\\b.exe\" \"%1\" -nohome", SE_ERR_NOASSOC, 33,
         {"\"C:\\B\\b.exe\"  http://www.example.test/"}, 33},
        {"fallback fails too", "C:\\B\\b.exe %1", SE_ERR_NOASSOC, 2, {"C:\\B\\b.exe  http://www.example.test/"}, 2},
        {"no command", nullptr, SE_ERR_ACCESSDENIED, 33, {}, SE_ERR_ACCESSDENIED},
    };
    for (const Row& row : rows) {
        CPageClassOverride page(row.command);
        // Cleared on each row, because the fixture's list outlives each registry override.
        run.clear();
        shellResult = row.shell;
        runResult = row.fallback;
        // Static, and reaches the fixture's hooks through the hooks installed in SetUp.
        const INT_PTR result = CLinkLabel::OpenAddress("http://www.example.test/", SW_SHOW);
        EXPECT_EQ(row.expectedResult, result) << row.name;
        EXPECT_EQ(row.expectedRun, run) << row.name;
    }
}

} // namespace
