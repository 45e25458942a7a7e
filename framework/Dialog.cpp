/*
 * Binds dialog objects to template-created windows through DWLP_USER and runs them either modally,
 * in a message loop of their own, or modelessly as top-level dialogs or child panels. Each message
 * goes first to WindowProc, then to a subclassed control through reflection, then to the class's
 * message tables walked from derived to base. OK and Cancel without a table entry fall back to
 * OnOK and OnCancel. DialogProc stores the object on WM_INITDIALOG and Dispatch clears it on
 * WM_NCDESTROY, so FromHandle and later messages find the object only while the window lives.
 * PreTranslateDialogMessage is called from DoModal's loop so that Enter and Escape reach the
 * innermost panel and other keys get top-level navigation.
 */
#include "framework/Dialog.h"

#include "framework/App.h"
#include "framework/Subclass.h"
#include "framework/Window.h"

namespace {

// Messages whose result a dialog procedure returns itself instead of through
// DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message)
{
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

// The control a message comes from, for those that controls may handle
// themselves (owner drawing, colours, their own notifications).
HWND ReflectedControl(UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_COMMAND carries the sending control in lParam; for menus and accelerators that handle is
    // null, so nothing is reflected.
    switch (message) {
    case WM_COMMAND:
        return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY:
        return reinterpret_cast<NMHDR*>(lParam)->hwndFrom;
    case WM_DRAWITEM:
        // A zero wParam means a menu item is being drawn, which has no control window, so nothing
        // is reflected.
        return wParam != 0 ? reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<HWND>(lParam);
    default:
        return nullptr;
    }
}

} // namespace

// This is the base of every table chain: it has no entries and a null base, so the walks in
// DispatchCommand, DispatchNotify and DispatchMessageEntry stop here.
const MessageTable* CDialog::ClassMessageTable()
{
    static const MessageTable table{nullptr, nullptr, 0};
    return &table;
}

const MessageTable* CDialog::GetMessageTable() const
{
    return ClassMessageTable();
}

CDialog::CDialog(UINT templateId) : m_templateId(templateId) {}

CDialog::~CDialog()
{
    // Unbind first so that no message reaches a half-destroyed object.
    if (m_hwnd != nullptr) {
        // The handle is saved because Unbind clears m_hwnd. With DWLP_USER already zero,
        // DialogProc finds no object for the messages DestroyWindow sends, so OnDestroy is not
        // called for a window destroyed here.
        HWND hwnd = m_hwnd;
        const Mode mode = m_mode;
        Unbind();
        // A modal window is destroyed by DoModal before it returns, so only modeless and child
        // windows are destroyed here.
        if (mode == Mode::Modeless || mode == Mode::Child)
            DestroyWindow(hwnd);
    }
}

INT_PTR CDialog::DoModal(HWND parent)
{
    // A modal loop of our own rather than DialogBoxParam: the system's dialog
    // box shows the window again when its queue first runs empty, so a window
    // that hides itself at start-up would come back.
    HWND owner = parent != nullptr ? GetAncestor(parent, GA_ROOT) : nullptr;
    // Only an owner that was enabled beforehand is disabled and later re-enabled, so an owner
    // already disabled by an outer modal dialog stays disabled afterwards.
    const bool disableOwner = owner != nullptr && IsWindowEnabled(owner);
    if (disableOwner)
        EnableWindow(owner, FALSE);
    m_mode = Mode::Modal;
    m_modalEnded = false;
    // -1 remains the result when creation fails, or when the loop ends without EndDialog because
    // of WM_QUIT, an error or a destroyed window.
    m_modalResult = -1;
    HWND hwnd = CreateDialogParamA(ResourceModule(), MAKEINTRESOURCEA(m_templateId), parent, DialogProc,
                                   reinterpret_cast<LPARAM>(this));
    if (hwnd != nullptr) {
        // A template without WS_VISIBLE is shown once the queue first runs empty.
        bool showWhenIdle = !IsWindowVisible(hwnd);
        MSG msg;
        while (!m_modalEnded && IsWindow(hwnd)) {
            // The PM_NOREMOVE peek detects an empty queue without taking anything from it. Only
            // then is a hidden window shown, and only once.
            if (showWhenIdle && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                ::ShowWindow(hwnd, SW_SHOWNORMAL);
                showWhenIdle = false;
            }
            const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            // WM_QUIT ends this loop. It is posted again with the same exit code so that the outer
            // loop also sees it and ends.
            if (got == 0) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            // -1 is GetMessage's error result; the loop stops instead of spinning on it.
            if (got == -1)
                break;
            if (!PreTranslateDialogMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        if (IsWindow(hwnd))
            SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    // The owner is re-enabled before the dialog window is destroyed, so it can take activation
    // when the dialog goes.
    if (disableOwner)
        EnableWindow(owner, TRUE);
    if (hwnd != nullptr && IsWindow(hwnd))
        DestroyWindow(hwnd);
    // With the mode back to None, a late EndDialog does nothing, and DoModal or Create can run
    // again.
    m_mode = Mode::None;
    return m_modalResult;
}

namespace {

// The innermost of our dialogs that holds `window` (or is it).
CDialog* InnermostDialog(HWND window)
{
    // Each window's own handle is checked before moving up to its parent. The walk stops at the
    // first window without WS_CHILD, after checking it, so a top-level dialog can be the result
    // but nothing beyond it.
    for (HWND w = window; w != nullptr; w = GetAncestor(w, GA_PARENT)) {
        if (CDialog* dialog = CDialog::FromHandle(w))
            return dialog;
        if ((GetWindowLongA(w, GWL_STYLE) & WS_CHILD) == 0)
            break;
    }
    return nullptr;
}

// Enter and Escape for a control inside a child panel. The system's dialog
// manager hands these keys to the top-level dialog whenever a panel carries
// DS_CONTROL, which would make Enter in a list end the main window; here the
// panel gets them: Enter clicks a focused push button, otherwise both keys
// become the panel's OK and Cancel, which do nothing.
bool TranslatePanelKey(CDialog& panel, MSG* msg)
{
    // The focused control is asked, with the message itself, whether it wants the key. A control
    // that answers DLGC_WANTALLKEYS or DLGC_WANTMESSAGE keeps it, because returning false lets the
    // loop translate and dispatch the key normally.
    const LRESULT code = SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if ((code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) != 0)
        return false;
    // Enter on an enabled push button other than the panel is sent to the panel as that button's
    // BN_CLICKED, which Dispatch routes through the message table like a mouse click.
    if (msg->wParam == VK_RETURN && msg->hwnd != panel.GetSafeHwnd() &&
        (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0 && IsWindowEnabled(msg->hwnd)) {
        const int id = GetDlgCtrlID(msg->hwnd);
        SendMessageA(panel, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(msg->hwnd));
        return true;
    }
    // Example: Escape in a list box of a panel becomes WM_COMMAND IDCANCEL to the panel. OnCancel
    // returns at once for a Child, so the key is swallowed unless the panel's table maps IDCANCEL.
    const WPARAM command = msg->wParam == VK_RETURN ? IDOK : IDCANCEL;
    SendMessageA(panel, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
    return true;
}

} // namespace

bool PreTranslateDialogMessage(MSG* msg)
{
    if (msg->hwnd == nullptr)
        return false;
    CDialog* innermost = InnermostDialog(msg->hwnd);
    // Only a dialog in Child mode diverts Enter and Escape. For modal and modeless dialogs those
    // keys fall through to IsDialogMessageA on the root.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) &&
        innermost != nullptr && innermost->GetMode() == CDialog::Mode::Child)
        return TranslatePanelKey(*innermost, msg);
    // Everything else (Tab, arrows, mnemonics) is navigation across the
    // whole top-level window, panels included.
    HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    // IsDialogMessageA is applied only when the root window has a dialog procedure; otherwise the
    // caller dispatches the message normally.
    if (root == nullptr || GetWindowLongPtrA(root, DWLP_DLGPROC) == 0)
        return false;
    return IsDialogMessageA(root, msg) != FALSE;
}

bool CDialog::Create(HWND parent)
{
    HINSTANCE module = ResourceModule();
    // The template's style is read before creation because m_mode must be set before
    // CreateDialogParamA runs. OnInitDialog, OnOK and OnCancel may run during creation and already
    // depend on the mode.
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(m_templateId), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    if (resource == nullptr)
        return false;
    HGLOBAL loaded = LoadResource(module, resource);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr)
        return false;
    // Extended templates (DIALOGEX) keep the style after the signature and help id.
    const WORD* words = static_cast<const WORD*>(data);
    DWORD style;
    // A DIALOGEX template starts with version word 1 and signature 0xFFFF. Its style comes six
    // words in, after those two words, the help id and the extended style. A plain template starts
    // with its style.
    if (words[0] == 1 && words[1] == 0xFFFF)
        style = *reinterpret_cast<const DWORD*>(words + 6);
    else
        style = *reinterpret_cast<const DWORD*>(words);
    m_mode = (style & WS_CHILD) != 0 ? Mode::Child : Mode::Modeless;
    HWND hwnd = CreateDialogParamA(module, MAKEINTRESOURCEA(m_templateId), parent, DialogProc,
                                   reinterpret_cast<LPARAM>(this));
    if (hwnd == nullptr) {
        // Resetting the mode leaves a failed Create with the object in the same state as before
        // the call.
        m_mode = Mode::None;
        return false;
    }
    return true;
}

std::string CDialog::GetItemText(int id) const
{
    return GetDlgItemTextString(m_hwnd, id);
}

void CDialog::SetItemText(int id, const std::string& text) const
{
    SetDlgItemTextString(m_hwnd, id, text);
}

void CDialog::EndDialog(INT_PTR result)
{
    // A modal window is not destroyed here: the flag makes DoModal's loop exit at its next check,
    // and DoModal then hides and destroys the window. A modeless dialog is only hidden, and for a
    // Child or None mode nothing happens.
    if (m_mode == Mode::Modal) {
        m_modalResult = result;
        m_modalEnded = true;
        // Wakes the modal loop when this ran outside a message of its own.
        PostMessageA(m_hwnd, WM_NULL, 0, 0);
    }
    else if (m_mode == Mode::Modeless) {
        ::ShowWindow(m_hwnd, SW_HIDE);
    }
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    if (m_hwnd == nullptr)
        return false;
    // The direction flag decides whether DoDataExchange reads controls into members or writes
    // members into controls.
    CDataExchange dx(m_hwnd, saveAndValidate);
    DoDataExchange(dx);
    return true;
}

void CDialog::DoDataExchange(CDataExchange&) {}

bool CDialog::WindowProc(UINT, WPARAM, LPARAM, LRESULT*)
{
    return false;
}

BOOL CDialog::OnInitDialog()
{
    // Members are written into the controls before the dialog shows. Returning TRUE lets the
    // dialog manager set the default focus.
    UpdateData(false);
    return TRUE;
}

void CDialog::OnOK()
{
    // A panel's OK and Cancel do nothing, so the Enter and Escape that TranslatePanelKey turns
    // into IDOK and IDCANCEL are swallowed.
    if (m_mode == Mode::Child)
        return;
    // Only a modal dialog saves control values into members on OK. A modeless dialog is just
    // hidden, with its members unchanged.
    if (m_mode == Mode::Modal)
        UpdateData(true);
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    if (m_mode == Mode::Child)
        return;
    EndDialog(IDCANCEL);
}

void CDialog::Unbind()
{
    // Once DWLP_USER is zero, DialogProc and FromHandle no longer find the object, so later
    // messages get the default handling.
    if (m_hwnd != nullptr)
        SetWindowLongPtrA(m_hwnd, DWLP_USER, 0);
    m_hwnd = nullptr;
}

CDialog* CDialog::FromHandle(HWND hwnd)
{
    // The dialog procedure is compared first, so DWLP_USER is read only from windows created
    // through DialogProc, whose user data is a CDialog pointer or zero.
    if (hwnd == nullptr || GetWindowLongPtrA(hwnd, DWLP_DLGPROC) != reinterpret_cast<LONG_PTR>(&CDialog::DialogProc))
        return nullptr;
    return reinterpret_cast<CDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDialog* self;
    if (message == WM_INITDIALOG) {
        // lParam here is the object pointer passed to CreateDialogParamA. m_hwnd and DWLP_USER are
        // set before Dispatch so that OnInitDialog can already use the window.
        self = reinterpret_cast<CDialog*>(lParam);
        self->m_hwnd = hwnd;
        SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<CDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    }
    if (self == nullptr)
        return FALSE; // messages before WM_INITDIALOG get the default handling
    return self->Dispatch(message, wParam, lParam);
}

INT_PTR CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_INITDIALOG bypasses WindowProc and the tables, and OnInitDialog's BOOL is returned
    // directly to the dialog manager.
    if (message == WM_INITDIALOG)
        return OnInitDialog();

    LRESULT result = 0;
    // The order is WindowProc, then the control itself through reflection, then the message
    // tables. The first one that takes the message stops the rest.
    bool handled = WindowProc(message, wParam, lParam, &result);
    HWND control = handled ? nullptr : ReflectedControl(message, wParam, lParam);
    if (control != nullptr)
        handled = ReflectToControl(control, message, wParam, lParam, &result);

    if (!handled) {
        if (message == WM_COMMAND) {
            const UINT code = HIWORD(wParam);
            const UINT id = LOWORD(wParam);
            handled = DispatchCommand(code, id);
            // Without a table entry, IDOK and IDCANCEL from a click (code 0) or an accelerator
            // (code 1) go to OnOK and OnCancel. Any other notification code for those ids stays
            // unhandled.
            if (!handled && (code == BN_CLICKED || code == 1) && (id == IDOK || id == IDCANCEL)) {
                if (id == IDOK)
                    OnOK();
                else
                    OnCancel();
                handled = true;
            }
        } else if (message == WM_NOTIFY) {
            handled = DispatchNotify(reinterpret_cast<NMHDR*>(lParam), &result);
        } else {
            handled = DispatchMessageEntry(message, wParam, lParam, &result);
        }
    }

    // These calls run whether or not the message was handled. OnDestroy runs while the object is
    // still bound; WM_NCDESTROY is the window's last message, and after it no message or
    // FromHandle reaches the object.
    if (message == WM_DESTROY)
        OnDestroy();
    else if (message == WM_NCDESTROY)
        Unbind();

    if (!handled)
        return FALSE;
    // Example: a brush returned for WM_CTLCOLORSTATIC is the procedure's return value itself. For
    // WM_NOTIFY, the result is stored in DWLP_MSGRESULT and TRUE is returned.
    if (ReturnsResultDirectly(message))
        return static_cast<INT_PTR>(result);
    // m_hwnd is null after WM_NCDESTROY has unbound the object, so no result is stored then.
    if (m_hwnd != nullptr)
        SetWindowLongPtrA(m_hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}

bool CDialog::DispatchCommand(UINT code, UINT id)
{
    // Derived tables are searched before their bases, and within a table the first matching row
    // wins, so a derived entry for an id overrides a base entry for the same id.
    for (const MessageTable* table = GetMessageTable(); table != nullptr; table = table->base) {
        for (size_t i = 0; i < table->count; ++i) {
            const MessageEntry& e = table->entries[i];
            // Example: ON_COMMAND(IDOK, ...) stores code 0, so it matches a click (0) and an
            // accelerator (1), but not EN_CHANGE from a control with that id.
            if (e.kind == MessageEntry::Command && e.idFirst == id &&
                (e.code == code || (e.code == 0 && code == 1))) {
                (this->*e.onCommand)();
                return true;
            }
            // A range row takes only codes 0 and 1, and its handler receives the id so that one
            // function can serve the whole range.
            if (e.kind == MessageEntry::CommandRange && (code == 0 || code == 1) && id >= e.idFirst &&
                id <= e.idLast) {
                (this->*e.onCommandId)(id);
                return true;
            }
        }
    }
    return false;
}

bool CDialog::DispatchNotify(NMHDR* header, LRESULT* result)
{
    for (const MessageTable* table = GetMessageTable(); table != nullptr; table = table->base) {
        for (size_t i = 0; i < table->count; ++i) {
            const MessageEntry& e = table->entries[i];
            // A notify row must match both the notification code and the id of the sending
            // control.
            if (e.kind == MessageEntry::Notify && e.code == header->code && e.idFirst == header->idFrom) {
                (this->*e.onNotify)(header, result);
                return true;
            }
        }
    }
    return false;
}

bool CDialog::DispatchMessageEntry(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    for (const MessageTable* table = GetMessageTable(); table != nullptr; table = table->base) {
        for (size_t i = 0; i < table->count; ++i) {
            const MessageEntry& e = table->entries[i];
            if ((e.kind == MessageEntry::Message && e.message == message) ||
                (e.kind == MessageEntry::RegisteredMessage && message >= 0xC000 && e.registered() == message)) {
                *result = (this->*e.onMessage)(wParam, lParam);
                return true;
            }
            // A handler that returns false lets the search go on to later rows and base tables.
            if (e.kind == MessageEntry::MessageOrDefault && e.message == message &&
                (this->*e.onMessageOrDefault)(wParam, lParam, result))
                return true;
        }
    }
    return false;
}
