/*
 * Tests for the dialog framework: modal, modeless and child modes, and what OK, Cancel, Enter and
 * Escape do in each of them. They also cover data exchange between members and controls, and
 * message-table dispatch, including inheritance, handlers that decline, and registered messages.
 * Subclassed controls are checked too: they see their own messages and their reflected
 * notifications. CTestDialog writes each handler call into calls, and the tests compare that list
 * with the expected order. Most tests create the window, send messages to it synchronously, and
 * read the results from calls or from DWLP_MSGRESULT.
 */
#include "framework/Dialog.h"
#include "framework/Subclass.h"
#include "framework/TestDialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT WM_TEST_APP = WM_APP + 1;
constexpr UINT NM_TEST_CODE = 0x1234;

// Records each handler call in calls. It binds text to the edit control through data exchange, and
// it can type into the edit or post a command once it is initialised.
class CTestDialog : public CDialog {
public:
    explicit CTestDialog(UINT templateId) : CDialog(templateId) {}

    std::vector<std::string> calls;
    std::string text;
    std::string typedOnInit;
    UINT commandOnInit = 0;

protected:
    BOOL OnInitDialog() override
    {
        // The base initialisation runs first, so data exchange has already put text into the edit
        // before typedOnInit overwrites it.
        CDialog::OnInitDialog();
        if (!typedOnInit.empty())
            SetItemText(IDC_TEST_EDIT, typedOnInit);
        if (commandOnInit != 0)
            PostMessageA(*this, WM_COMMAND, commandOnInit, 0);
        return TRUE;
    }
    // One call serves both directions: per the DataExchange test, UpdateData(true) copies the
    // control into text and UpdateData(false) copies text into the control.
    void DoDataExchange(CDataExchange& dx) override { DdxText(dx, IDC_TEST_EDIT, text); }

    void OnAction() { calls.push_back("action"); }
    void OnRange(UINT id) { calls.push_back("range " + std::to_string(id)); }
    void OnTestNotify(NMHDR*, LRESULT* result)
    {
        calls.push_back("notify");
        *result = 42;
    }
    LRESULT OnTestApp(WPARAM wParam, LPARAM)
    {
        calls.push_back("app " + std::to_string(wParam));
        // A message handler's return value is stored in DWLP_MSGRESULT; the tests expect 7 there.
        return 7;
    }

    DECLARE_MESSAGE_TABLE()
};

// clang-format off
BEGIN_MESSAGE_TABLE(CTestDialog, CDialog)
    ON_COMMAND(IDC_TEST_ACTION, OnAction)
    ON_COMMAND_RANGE(IDC_TEST_RANGE_FIRST, IDC_TEST_RANGE_LAST, OnRange)
    ON_NOTIFY(NM_TEST_CODE, IDC_TEST_ACTION, OnTestNotify)
    ON_MESSAGE(WM_TEST_APP, OnTestApp)
END_MESSAGE_TABLE()
// clang-format on

class CDerivedDialog : public CTestDialog {
public:
    // Its table maps IDC_TEST_ACTION to a handler of its own, and everything else falls through to
    // CTestDialog's table.
    CDerivedDialog() : CTestDialog(IDD_TEST_POPUP) {}

private:
    void OnDerivedAction() { calls.push_back("derived action"); }

    DECLARE_MESSAGE_TABLE()
};

// clang-format off
BEGIN_MESSAGE_TABLE(CDerivedDialog, CTestDialog)
    ON_COMMAND(IDC_TEST_ACTION, OnDerivedAction)
END_MESSAGE_TABLE()
// clang-format on

LRESULT SendCommand(HWND dialog, UINT id, UINT code = BN_CLICKED)
{
    // The low word is the control id and the high word the notification code, and lParam is the
    // control's handle, matching what a real control sends.
    return SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

LRESULT SendNotify(HWND dialog, UINT id, UINT code)
{
    // Fills hwndFrom, idFrom and code in that order.
    NMHDR header = {GetDlgItem(dialog, id), id, code};
    SendMessageA(dialog, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
    // A dialog returns its result through DWLP_MSGRESULT, not through SendMessage's return value,
    // so the result is read from there.
    return GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
}

TEST(DialogModal, OkAndCancelEndTheModalLoop)
{
    for (UINT command : {IDOK, IDCANCEL}) {
        CTestDialog dialog(IDD_TEST_POPUP);
        dialog.commandOnInit = command;
        // DoModal returns the id of the command that ended it, and the window is gone afterwards.
        EXPECT_EQ(static_cast<INT_PTR>(command), dialog.DoModal());
        EXPECT_EQ(nullptr, dialog.GetSafeHwnd());
    }
}

TEST(DialogModal, OkSavesTheControlsCancelDoesNot)
{
    for (UINT command : {IDOK, IDCANCEL}) {
        CTestDialog dialog(IDD_TEST_POPUP);
        dialog.text = "before";
        dialog.typedOnInit = "typed";
        dialog.commandOnInit = command;
        dialog.DoModal();
        // OK saves the controls into the members before the dialog closes, so "typed" replaces
        // "before"; Cancel leaves the member as it was.
        EXPECT_EQ(command == IDOK ? "typed" : "before", dialog.text);
    }
}

// Hides itself right after initialisation, then reports whether it stayed hidden.
class CSelfHidingDialog : public CDialog {
public:
    CSelfHidingDialog() : CDialog(IDD_TEST_POPUP) {}
    bool visibleAfterHiding = true;
    bool ownerEnabledMeanwhile = true;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        ::ShowWindow(*this, SW_SHOW); // as a template with WS_VISIBLE would be
        // Posted so that the hide happens inside the modal loop, after the window has been shown.
        PostMessageA(*this, WM_TEST_APP, 0, 0);
        return TRUE;
    }

private:
    LRESULT OnHide(WPARAM, LPARAM)
    {
        ::ShowWindow(*this, SW_HIDE);
        // The 300 ms delay gives the loop time to show the window again if it were going to; the
        // check runs only after that.
        SetTimer(*this, 1, 300, nullptr);
        return 0;
    }
    LRESULT OnTimer(WPARAM, LPARAM)
    {
        KillTimer(*this, 1);
        visibleAfterHiding = IsWindowVisible(*this) != FALSE;
        // The owner is expected to be disabled here, while the modal loop is still running.
        ownerEnabledMeanwhile = IsWindowEnabled(GetWindow(*this, GW_OWNER)) != FALSE;
        EndDialog(IDOK);
        return 0;
    }

    DECLARE_MESSAGE_TABLE()
};

// clang-format off
BEGIN_MESSAGE_TABLE(CSelfHidingDialog, CDialog)
    ON_MESSAGE(WM_TEST_APP, OnHide)
    ON_MESSAGE(WM_TIMER, OnTimer)
END_MESSAGE_TABLE()
// clang-format on

// A tray-resident main window hides itself at start-up and must stay hidden,
// with its owner disabled while it runs and enabled again afterwards.
TEST(DialogModal, WindowHiddenDuringTheLoopStaysHidden)
{
    // A plain popup used only as the owner; it is never shown.
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CSelfHidingDialog dialog;
    EXPECT_EQ(IDOK, dialog.DoModal(owner));
    EXPECT_FALSE(dialog.visibleAfterHiding);
    EXPECT_FALSE(dialog.ownerEnabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST(DialogModal, MissingTemplateFails)
{
    // There is no template with id 777, so DoModal fails with -1.
    CTestDialog dialog(777);
    EXPECT_EQ(-1, dialog.DoModal());
}

TEST(DialogModeless, OkAndCancelHide)
{
    for (UINT command : {IDOK, IDCANCEL}) {
        CTestDialog dialog(IDD_TEST_POPUP);
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(CDialog::Mode::Modeless, dialog.GetMode());
        dialog.ShowWindow(SW_SHOW);
        // In modeless mode OK and Cancel only hide the window; IsWindow below shows it still
        // exists.
        SendCommand(dialog, command);
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_FALSE(IsWindowVisible(dialog));
    }
}

TEST(DialogChild, OkAndCancelDoNothing)
{
    CTestDialog parent(IDD_TEST_POPUP);
    ASSERT_TRUE(parent.Create());
    parent.ShowWindow(SW_SHOW);
    CTestDialog child(IDD_TEST_CHILD);
    // Create with a parent makes a child dialog, and in that mode OK and Cancel leave the child
    // visible.
    ASSERT_TRUE(child.Create(parent));
    EXPECT_EQ(CDialog::Mode::Child, child.GetMode());
    EXPECT_EQ(static_cast<HWND>(parent), GetParent(child));
    child.ShowWindow(SW_SHOW);
    for (UINT command : {IDOK, IDCANCEL}) {
        SendCommand(child, command);
        EXPECT_TRUE(IsWindowVisible(child)) << command;
    }
    EXPECT_TRUE(IsWindowVisible(parent));
}

// A modal window holding a panel; real key presses are posted to the panel's
// controls, then a message that ends the window with its own result, so an
// Enter or Escape that reached the window shows in the result.
class CPanelHostDialog : public CTestDialog {
public:
    CPanelHostDialog() : CTestDialog(IDD_TEST_POPUP) {}

    // Created as a child of the host in OnInitDialog, once the host's window exists.
    CTestDialog panel{IDD_TEST_CHILD};
    std::vector<std::pair<UINT, WPARAM>> keys; // control of the panel, virtual key

protected:
    BOOL OnInitDialog() override
    {
        CTestDialog::OnInitDialog();
        panel.Create(*this);
        panel.ShowWindow(SW_SHOW);
        for (const auto& key : keys) {
            // lParam 1 is a repeat count of one.
            PostMessageA(panel.GetDlgItem(key.first), WM_KEYDOWN, key.second, 1);
            // 0xC0000001 sets the previous-state and transition bits with a repeat count of one,
            // as for a real key release.
            PostMessageA(panel.GetDlgItem(key.first), WM_KEYUP, key.second, 0xC0000001);
        }
        // Posted after the keys, so it is handled after them. If an Enter or Escape had ended the
        // host, the result would be IDOK or IDCANCEL instead of 42.
        PostMessageA(*this, WM_END_HOST, 0, 0);
        return TRUE;
    }
    bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message != WM_END_HOST)
            return CTestDialog::WindowProc(message, wParam, lParam, result);
        // 42 is not a command id, so this result tells the host's own end apart from one caused by
        // OK or Cancel.
        EndDialog(EndedByHost);
        return true;
    }

public:
    static constexpr UINT WM_END_HOST = WM_APP + 2;
    static constexpr INT_PTR EndedByHost = 42;
};

TEST(DialogChild, EnterAndEscapeInsideAPanelStayInThePanel)
{
    const struct {
        UINT control;
        WPARAM key;
        std::vector<std::string> panelCalls;
    } cases[] = {
        {IDC_TEST_EDIT, VK_RETURN, {}},
        {IDC_TEST_EDIT, VK_ESCAPE, {}},
        {IDC_TEST_ACTION, VK_ESCAPE, {}},
        {IDC_TEST_ACTION, VK_RETURN, {"action"}}, // a focused button is clicked
    };
    for (const auto& c : cases) {
        CPanelHostDialog host;
        host.keys = {{c.control, c.key}};
        EXPECT_EQ(CPanelHostDialog::EndedByHost, host.DoModal()) << c.control << " " << c.key;
        EXPECT_EQ(c.panelCalls, host.panel.calls) << c.control << " " << c.key;
        EXPECT_TRUE(host.calls.empty()) << c.control << " " << c.key;
    }
}

TEST(DialogModal, EnterAndEscapeInTheWindowItselfEndIt)
{
    for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
        // Posted before the loop runs; the edit has the focus.
        struct KeyPoster : CTestDialog {
            using CTestDialog::CTestDialog;
            WPARAM key = 0;
            BOOL OnInitDialog() override
            {
                CTestDialog::OnInitDialog();
                // The edit has the focus, so Enter ends the dialog with IDOK and Escape ends it
                // with IDCANCEL, as the check expects.
                PostMessageA(GetDlgItem(IDC_TEST_EDIT), WM_KEYDOWN, key, 1);
                return TRUE;
            }
        } poster(IDD_TEST_POPUP);
        poster.key = key;
        EXPECT_EQ(key == VK_RETURN ? IDOK : IDCANCEL, poster.DoModal()) << key;
    }
}

TEST(DialogDestructor, DestroysAModelessWindow)
{
    auto dialog = std::make_unique<CTestDialog>(IDD_TEST_POPUP);
    ASSERT_TRUE(dialog->Create());
    HWND hwnd = *dialog;
    // The destructor destroys a modeless window that is still open.
    dialog.reset();
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(MessageTable, DispatchesEachKindOfEntry)
{
    CTestDialog dialog(IDD_TEST_POPUP);
    ASSERT_TRUE(dialog.Create());
    SendCommand(dialog, IDC_TEST_ACTION);
    // Code 1 is the WM_COMMAND code for accelerators, and ON_COMMAND handles it like a click.
    SendCommand(dialog, IDC_TEST_ACTION, 1); // accelerator
    SendCommand(dialog, IDC_TEST_ACTION, BN_SETFOCUS); // another code: no entry
    SendCommand(dialog, IDC_TEST_RANGE_FIRST);
    SendCommand(dialog, IDC_TEST_RANGE_LAST);
    EXPECT_EQ(42, SendNotify(dialog, IDC_TEST_ACTION, NM_TEST_CODE));
    SendNotify(dialog, IDC_TEST_RANGE_FIRST, NM_TEST_CODE); // other control: no entry
    SendMessageA(dialog, WM_TEST_APP, 5, 0);
    EXPECT_EQ(7, GetWindowLongPtrA(dialog, DWLP_MSGRESULT));
    // The two range entries are the first and last ids of the command range, each passed to
    // OnRange.
    const std::vector<std::string> expected = {"action", "action", "range 302", "range 304", "notify", "app 5"};
    EXPECT_EQ(expected, dialog.calls);
}

TEST(MessageTable, DerivedEntriesComeFirstAndBaseEntriesStillApply)
{
    CDerivedDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // The derived entry is found first, so only "derived action" is recorded; the base's OnAction
    // does not also run.
    SendCommand(dialog, IDC_TEST_ACTION);
    SendMessageA(dialog, WM_TEST_APP, 1, 0);
    const std::vector<std::string> expected = {"derived action", "app 1"};
    EXPECT_EQ(expected, dialog.calls);
}

UINT TestRegisteredMessage()
{
    // Registered once, on the first call. The table is given this function because the message
    // number is known only at run time.
    static const UINT message = RegisterWindowMessageA("DialogTest registered message");
    return message;
}

// Takes DM_SETDEFID only for the id it keeps for itself, and WM_TEST_APP only
// for even numbers; the rest goes on.
class CDecliningDialog : public CTestDialog {
public:
    static constexpr WPARAM OwnDefaultId = 77;
    CDecliningDialog() : CTestDialog(IDD_TEST_POPUP) {}

private:
    // Returning false declines the message, which then goes on to the base table and then to the
    // dialog manager.
    bool OnSetDefId(WPARAM id, LPARAM, LRESULT* result)
    {
        calls.push_back("set default " + std::to_string(id));
        if (id != OwnDefaultId)
            return false;
        *result = TRUE;
        return true;
    }
    bool OnEvenTestApp(WPARAM number, LPARAM, LRESULT* result)
    {
        if (number % 2 != 0)
            return false;
        calls.push_back("even " + std::to_string(number));
        *result = 9;
        return true;
    }
    LRESULT OnRegistered(WPARAM wParam, LPARAM)
    {
        calls.push_back("registered " + std::to_string(wParam));
        return 11;
    }

    DECLARE_MESSAGE_TABLE()
};

// clang-format off
BEGIN_MESSAGE_TABLE(CDecliningDialog, CTestDialog)
    ON_MESSAGE_OR_DEFAULT(DM_SETDEFID, OnSetDefId)
    ON_MESSAGE_OR_DEFAULT(WM_TEST_APP, OnEvenTestApp)
    ON_REGISTERED_MESSAGE(TestRegisteredMessage, OnRegistered)
END_MESSAGE_TABLE()
// clang-format on

TEST(MessageTable, AHandlerThatDeclinesLeavesTheMessageToTheBaseAndTheDialogManager)
{
    CDecliningDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // Declined: the dialog manager makes 5 the default id.
    SendMessageA(dialog, DM_SETDEFID, 5, 0);
    // DM_GETDEFID answers with the default id in the low word and DC_HASDEFID in the high word.
    EXPECT_EQ(MAKELONG(5, DC_HASDEFID), SendMessageA(dialog, DM_GETDEFID, 0, 0));
    // Taken: the dialog manager never sees it.
    SendMessageA(dialog, DM_SETDEFID, CDecliningDialog::OwnDefaultId, 0);
    // Still 5: the handler took 77, so the dialog manager never changed the default.
    EXPECT_EQ(MAKELONG(5, DC_HASDEFID), SendMessageA(dialog, DM_GETDEFID, 0, 0));
    SendMessageA(dialog, WM_TEST_APP, 2, 0);
    // 2 is even, so OnEvenTestApp takes it and its result 9 is stored.
    EXPECT_EQ(9, GetWindowLongPtrA(dialog, DWLP_MSGRESULT));
    SendMessageA(dialog, WM_TEST_APP, 3, 0); // declined: the base class's row
    EXPECT_EQ(7, GetWindowLongPtrA(dialog, DWLP_MSGRESULT));
    const std::vector<std::string> expected = {"set default 5", "set default 77", "even 2", "app 3"};
    EXPECT_EQ(expected, dialog.calls);
}

TEST(MessageTable, RegisteredMessagesAreFoundByTheirNumberAtRunTime)
{
    CDecliningDialog dialog;
    ASSERT_TRUE(dialog.Create());
    SendMessageA(dialog, TestRegisteredMessage(), 4, 0);
    EXPECT_EQ(11, GetWindowLongPtrA(dialog, DWLP_MSGRESULT));
    // A different registered message has no entry, so nothing is recorded for it.
    SendMessageA(dialog, RegisterWindowMessageA("DialogTest another message"), 6, 0);
    const std::vector<std::string> expected = {"registered 4"};
    EXPECT_EQ(expected, dialog.calls);
}

TEST(DataExchange, MembersToControlsAndBack)
{
    CTestDialog dialog(IDD_TEST_POPUP);
    dialog.text = "first";
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ("first", dialog.GetItemText(IDC_TEST_EDIT));
    dialog.SetItemText(IDC_TEST_EDIT, "second");
    // Reads the control into text, overwriting "first".
    dialog.UpdateData(true);
    EXPECT_EQ("second", dialog.text);
    dialog.text = "third";
    dialog.UpdateData(false);
    EXPECT_EQ("third", dialog.GetItemText(IDC_TEST_EDIT));
}

// Records its own WM_TEST_APP messages and the click notifications its dialog reflects back to it.
// Returning true from OnReflectedMessage consumes a notification, so the dialog's table never sees
// it.
class CRecordingButton : public CSubclassedWindow {
public:
    bool consumeClicks = false;
    std::vector<std::string> seen;

    bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM, LRESULT*) override
    {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            seen.push_back("reflected click");
            return consumeClicks;
        }
        return false;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TEST_APP)
            seen.push_back("own message");
        // Passes every message on, so the button still behaves normally.
        return CSubclassedWindow::WindowProc(message, wParam, lParam);
    }
};

TEST(Subclass, ControlSeesItsMessagesAndMayConsumeItsNotifications)
{
    for (bool consume : {false, true}) {
        CTestDialog dialog(IDD_TEST_POPUP);
        ASSERT_TRUE(dialog.Create());
        CRecordingButton button;
        button.consumeClicks = consume;
        ASSERT_TRUE(button.SubclassDlgItem(IDC_TEST_ACTION, dialog));
        EXPECT_EQ(&button, CSubclassedWindow::FromHandle(dialog.GetDlgItem(IDC_TEST_ACTION)));
        // A control that is already subclassed by one object cannot be subclassed by a second one.
        EXPECT_FALSE(CRecordingButton().SubclassDlgItem(IDC_TEST_ACTION, dialog)); // one object per control
        SendMessageA(button, WM_TEST_APP, 0, 0);
        SendCommand(dialog, IDC_TEST_ACTION);
        const std::vector<std::string> expected = {"own message", "reflected click"};
        EXPECT_EQ(expected, button.seen);
        // When the click is consumed, the dialog's OnAction never runs and calls stays empty.
        EXPECT_EQ(consume ? 0u : 1u, dialog.calls.size()) << "consume " << consume;
    }
}

TEST(Subclass, DetachesWhenTheControlIsDestroyed)
{
    CTestDialog dialog(IDD_TEST_POPUP);
    ASSERT_TRUE(dialog.Create());
    CRecordingButton button;
    ASSERT_TRUE(button.SubclassDlgItem(IDC_TEST_ACTION, dialog));
    DestroyWindow(dialog.GetDlgItem(IDC_TEST_ACTION));
    // Destroying the control detaches the object from it, so its handle is null afterwards.
    EXPECT_EQ(nullptr, button.GetSafeHwnd());
}

} // namespace
