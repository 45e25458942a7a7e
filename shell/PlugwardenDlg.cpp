/*
 * Runs the program's main window: a row of tab buttons, each showing one child panel in a slot
 * beneath it, plus a notification-area icon with a menu. OnInitDialog starts the keyboard guard
 * and the uninstaller watch first. It then builds the buttons and panels, sizes the window to
 * them, adds the icon, checks for USB drives and hides the window by posting a close command.
 * After that, messages drive the window. Device changes lead to the shield panel, workers post
 * WM_BRING_FORWARD to bring a panel forward, and the menu's commands go on to the tools panel or
 * the keyboard guard.
 */
#include "shell/PlugwardenDlg.h"

#include "drives/DriveDiscovery.h"
#include "framework/App.h"
#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "framework/Window.h"
#include "panels/usb/AlertSound.h"
#include "shell/Settings.h"
#include "shell/ShellRes.h"
#include "update/LaunchUpdater.h"

#include <dbt.h>
#include <wtsapi32.h>

#include <algorithm>
#include <cstring>

HWND TheMainWindowHandle = nullptr;
CPlugwardenDlg* TheMainWindow = nullptr;
// Kept from AddTrayIcon until OnDestroy, so that NIM_DELETE names the same window and icon number
// that NIM_ADD did.
NOTIFYICONDATAA TrayIconData = {};

namespace {

const char HelpFileName[] = "Plugwarden.chm";

std::string ApplicationName()
{
    CApplication* app = GetApp();
    return app != nullptr ? app->AppName() : std::string();
}

// Broadcast by the shell when its taskbar has been (re)created: a restarted
// shell comes without our icon.
UINT TaskbarCreatedMessage()
{
    // Registered on the first call only; the message table and the message filter in OnInitDialog
    // both use this same number.
    static const UINT message = RegisterWindowMessageA("TaskbarCreated");
    return message;
}

void FillTrayIconData(NOTIFYICONDATAA& data, HWND window, HICON icon)
{
    std::memset(&data, 0, sizeof data);
    // The first version's size: the record carries only icon, message and tip, and its tip field
    // holds 64 characters, so lstrcpynA cuts the text at 63 plus the terminator.
    data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = window;
    data.uID = IDI_TRAY;
    data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    // Clicks on the icon come back to this window as WM_TRAY_ICON, which OnTrayIcon handles.
    data.uCallbackMessage = WM_TRAY_ICON;
    data.hIcon = icon;
    lstrcpynA(data.szTip, LoadResString(IDS_TRAY_TIP).c_str(), 64);
}

} // namespace

void OpenHelpFile()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that fills the buffer may be cut short, so its length is taken as 0. Then
    // find_last_of gives npos, npos + 1 wraps to 0, and only the bare file name remains.
    std::string help(path, length < sizeof path ? length : 0);
    // Keeps the folder up to and including its last backslash, e.g. C:\Prog\app.exe becomes
    // C:\Prog\.
    help.resize(help.find_last_of('\\') + 1);
    help += HelpFileName;
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", help.c_str(), nullptr, nullptr, SW_SHOW));
    // ShellExecuteA returns a value above 32 on success; any other value, such as for a missing
    // file, brings up the message.
    if (result <= 32)
        AppMessageBox(IDS_DOCUMENT_NOT_FOUND);
}

// Indexed by panel number.
const CPlugwardenDlg::Tab CPlugwardenDlg::Tabs[PanelCount + 1] = {
    {0, 0, 0, 0},
    {IDC_TAB_INFORMATION, IDB_TAB_INFORMATION_ON, IDB_TAB_INFORMATION_OFF, IDS_TIP_TAB_INFORMATION},
    {IDC_TAB_SHIELD, IDB_TAB_SHIELD_ON, IDB_TAB_SHIELD_OFF, IDS_TIP_TAB_SHIELD},
    {IDC_TAB_SCAN, IDB_TAB_SCAN_ON, IDB_TAB_SCAN_OFF, IDS_TIP_TAB_SCAN},
    {IDC_TAB_TOOLS, IDB_TAB_TOOLS_ON, IDB_TAB_TOOLS_OFF, IDS_TIP_TAB_TOOLS},
    {IDC_TAB_PROCESS, IDB_TAB_PROCESS_ON, IDB_TAB_PROCESS_OFF, IDS_TIP_TAB_PROCESS},
    {IDC_TAB_AUTOSTART, IDB_TAB_AUTOSTART_ON, IDB_TAB_AUTOSTART_OFF, IDS_TIP_TAB_AUTOSTART},
    {IDC_TAB_REPAIR, IDB_TAB_REPAIR_ON, IDB_TAB_REPAIR_OFF, IDS_TIP_TAB_REPAIR},
    {IDC_TAB_QUARANTINE, IDB_TAB_QUARANTINE_ON, IDB_TAB_QUARANTINE_OFF, IDS_TIP_TAB_QUARANTINE},
};

// The icon loaded here serves as the big and the small window icon, the minimised picture and the
// drag icon.
CPlugwardenDlg::CPlugwardenDlg()
    : CDialog(IDD_PLUGWARDEN_DIALOG), m_icon(LoadIconA(ResourceModule(), MAKEINTRESOURCEA(IDR_MAINFRAME)))
{
}

// clang-format off
BEGIN_MESSAGE_TABLE(CPlugwardenDlg, CDialog)
    ON_COMMAND(IDC_TAB_INFORMATION, OnTabInformation)
    ON_COMMAND(IDC_TAB_SHIELD, OnTabShield)
    ON_COMMAND(IDC_TAB_SCAN, OnTabScan)
    ON_COMMAND(IDC_TAB_TOOLS, OnTabTools)
    ON_COMMAND(IDC_TAB_PROCESS, OnTabProcess)
    ON_COMMAND(IDC_TAB_AUTOSTART, OnTabAutostart)
    ON_COMMAND(IDC_TAB_REPAIR, OnTabRepair)
    ON_COMMAND(IDC_TAB_QUARANTINE, OnTabQuarantine)
    ON_COMMAND(ID_TRAY_SHOW_MAIN_WINDOW, OnShowMainWindow)
    ON_COMMAND(ID_TRAY_SAFELY_REMOVE, OnSafelyRemove)
    ON_COMMAND(ID_TRAY_ACQUIRE_IMMUNITY, OnAcquireImmunity)
    ON_COMMAND(ID_TRAY_UPDATE_NOW, OnUpdateNow)
    ON_COMMAND(ID_TRAY_QUIT, OnQuit)
    ON_COMMAND(ID_TRAY_KEYBOARD_GUARD, OnKeyboardGuard)
    ON_MESSAGE_OR_DEFAULT(WM_SYSCOMMAND, OnSysCommand)
    ON_MESSAGE_OR_DEFAULT(WM_DEVICECHANGE, OnDeviceChange)
    ON_MESSAGE_OR_DEFAULT(WM_PAINT, OnPaint)
    ON_MESSAGE(WM_TRAY_ICON, OnTrayIcon)
    ON_REGISTERED_MESSAGE(TaskbarCreatedMessage, OnTaskbarCreated)
    ON_MESSAGE(WM_WTSSESSION_CHANGE, OnSessionChange)
    ON_MESSAGE(WM_UNKNOWN_KEYBOARD, OnUnknownKeyboard)
    ON_MESSAGE(WM_HELP, OnHelp)
    ON_MESSAGE(WM_QUERYDRAGICON, OnQueryDragIcon)
    ON_MESSAGE(WM_UNINSTALLER_FOUND, OnUninstallerFound)
    ON_MESSAGE(WM_BRING_FORWARD, OnBringForward)
END_MESSAGE_TABLE()
// clang-format on

void CPlugwardenDlg::OnTabInformation() { ShowPanel(PanelInformation); }
void CPlugwardenDlg::OnTabShield() { ShowPanel(PanelShield); }
void CPlugwardenDlg::OnTabScan() { ShowPanel(PanelScan); }
void CPlugwardenDlg::OnTabTools() { ShowPanel(PanelTools); }
void CPlugwardenDlg::OnTabProcess() { ShowPanel(PanelProcess); }
void CPlugwardenDlg::OnTabAutostart() { ShowPanel(PanelAutostart); }
void CPlugwardenDlg::OnTabRepair() { ShowPanel(PanelRepair); }
void CPlugwardenDlg::OnTabQuarantine() { ShowPanel(PanelQuarantine); }

// Maps a panel number to its panel object; the number must be 1..PanelCount, since slot 0 is null.
CDialog& CPlugwardenDlg::Panel(int panel)
{
    CDialog* panels[PanelCount + 1] = {nullptr,         &m_infoPanel,      &m_shieldPanel, &m_scanPanel,
                                       &m_toolsPanel,   &m_processPanel,   &m_autostartPanel,
                                       &m_repairPanel,  &m_quarantinePanel};
    return *panels[panel];
}

BOOL CPlugwardenDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A second copy of the program finds this window by the property.
    SetPropA(*this, ApplicationName().c_str(), reinterpret_cast<HANDLE>(1));
    TheMainWindowHandle = *this;
    TheMainWindow = this;
    // First of all: a keyboard that arrives from now on is seen, and so is
    // the uninstaller's window, though the panels take a while to make.
    m_keyboardGuard.Start(*this, WM_UNKNOWN_KEYBOARD);
    // The watch posts WM_UNINSTALLER_FOUND once, when a top-level window with exactly this
    // resource string as its title exists, and then stops.
    m_uninstallWatch.Start(*this, WM_UNINSTALLER_FOUND, LoadResString(IDS_UNINSTALL_TITLE));

    SendMessageA(*this, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessageA(*this, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    // Slot 0 of Tabs and m_tabButtons is unused, so the loop runs 1..PanelCount and binds each
    // dialog control to its image button with both pictures and its tooltip.
    for (int panel = 1; panel <= PanelCount; ++panel) {
        const Tab& tab = Tabs[panel];
        CImageButton& button = m_tabButtons[panel];
        button.SubclassDlgItem(tab.control, *this);
        button.AssignBitmaps(tab.highlighted, PictureTransparentColour, tab.plain, PictureTransparentColour);
        button.SetImagePlacement(ImageAbove);
        button.SetTipText(LoadResString(tab.tooltip), true);
        button.SetBorderVisible(false);
        button.SetHoverCursor(HandCursorResource);
    }

    // Panels are created in this order, which differs from their numbering; Panel() and m_visible
    // still go by number.
    CDialog* creationOrder[] = {&m_infoPanel,   &m_processPanel, &m_quarantinePanel, &m_scanPanel,
                                &m_shieldPanel, &m_repairPanel,  &m_toolsPanel,      &m_autostartPanel};
    // The key is null when it cannot be opened; ProcessWatchDelaysSetting then gives the defaults,
    // and only an open key is closed.
    const HKEY settings = OpenSettingsKey();
    m_processPanel.SetWatchDelays(ProcessWatchDelaysSetting(settings));
    if (settings != nullptr)
        RegCloseKey(settings);
    // Given before the panels are created: each of these two panels posts WM_BRING_FORWARD with
    // its own panel number to this window.
    m_processPanel.SetAttentionWindow(*this, WM_BRING_FORWARD, PanelProcess);
    // The process watcher keeps a thread of its own rather than riding on the
    // keyboard guard's: a keyboard that arrives during a pass (the first one
    // reads every program) must not wait for it to be locked out.
    m_repairPanel.SetAttentionWindow(*this, WM_BRING_FORWARD, PanelRepair);
    for (CDialog* panel : creationOrder)
        panel->Create(*this);
    m_toolsPanel.SetScanPanel(m_scanPanel);
    // Must follow the creation loop, because it measures the created panels as well as the tab
    // buttons.
    FitToPanels();

    // The program runs elevated; without this the shell's broadcast from a
    // lower integrity level would never arrive.
    ChangeWindowMessageFilterEx(*this, TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr);
    AddTrayIcon();
    // Shown before the drive check, which switches to the shield panel when USB drives are
    // present.
    ShowPanel(PanelInformation);

    SnapshotFixedDrives();
    ReactToUsbDrives();
    // Visible for a moment, then the program lives in the notification area.
    PostMessageA(*this, WM_SYSCOMMAND, SC_CLOSE, 0);
    // TRUE lets the dialog manager set the default focus.
    return TRUE;
}

void CPlugwardenDlg::FitToPanels()
{
    // The panels are as large as their template in their own font makes
    // them, which depends on the font and the screen's DPI: the slot and the
    // window follow the panels, so that no control is ever cut off.
    RECT tabRow = {};
    // The tab row's box in client coordinates. An empty rectangle unions to the first button's, so
    // tabRow ends as the tight bound of all the buttons.
    for (int panel = 1; panel <= PanelCount; ++panel) {
        RECT button;
        GetWindowRect(m_tabButtons[panel], &button);
        MapWindowPoints(nullptr, *this, reinterpret_cast<POINT*>(&button), 2);
        UnionRect(&tabRow, &tabRow, &button);
    }
    SIZE panelSize = {};
    // The slot takes the widest and the tallest panel, measured separately: panels of 600x400 and
    // 640x380 give 640x400.
    for (int panel = 1; panel <= PanelCount; ++panel) {
        RECT bounds;
        GetWindowRect(Panel(panel), &bounds);
        panelSize.cx = std::max(panelSize.cx, bounds.right - bounds.left);
        panelSize.cy = std::max(panelSize.cy, bounds.bottom - bounds.top);
    }
    RECT gap = {0, 0, 0, 4};
    // Four dialog units, converted to pixels in this dialog's font, separate the tab row from the
    // slot.
    MapDialogRect(*this, &gap);
    m_panelSlot = {0, tabRow.bottom + gap.bottom, panelSize.cx, tabRow.bottom + gap.bottom + panelSize.cy};

    // The client width repeats the row's left margin on its right: buttons from x 10 to 500 need
    // 510, unless a panel is wider. AdjustWindowRectEx then adds the frame and the title bar.
    RECT frame = {0, 0, std::max(panelSize.cx, tabRow.right + tabRow.left), m_panelSlot.bottom};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(*this, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(*this, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Centred; a window larger than the screen keeps its title bar on it.
    const int left = std::max(work.left, work.left + (work.right - work.left - width) / 2);
    const int top = std::max(work.top, work.top + (work.bottom - work.top - height) / 2);
    SetWindowPos(*this, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPlugwardenDlg::AddTrayIcon()
{
    // Loaded at the small-icon size of the current system metrics.
    HICON icon = static_cast<HICON>(LoadImageA(ResourceModule(), MAKEINTRESOURCEA(IDI_TRAY), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    FillTrayIconData(TrayIconData, *this, icon);
    Shell_NotifyIconA(NIM_ADD, &TrayIconData);
    if (icon != nullptr)
        DestroyIcon(icon);
}

void CPlugwardenDlg::ShowPanel(int panel)
{
    // Every visible panel is hidden and its tab gets both pictures back, so afterwards at most one
    // panel is marked visible.
    for (int shown = 1; shown <= PanelCount; ++shown) {
        if (!m_visible[shown])
            continue;
        Panel(shown).ShowWindow(SW_HIDE);
        m_visible[shown] = false;
        m_tabButtons[shown].AssignBitmaps(Tabs[shown].highlighted, PictureTransparentColour, Tabs[shown].plain, PictureTransparentColour);
    }
    // A number out of range stops here, leaving no panel shown and VisiblePanel returning 0.
    if (panel < 1 || panel > PanelCount)
        return;
    CDialog& chosen = Panel(panel);
    chosen.ShowWindow(SW_SHOW);
    // The panel fills m_panelSlot, computed by FitToPanels, and goes to the top of the z-order.
    SetWindowPos(chosen, HWND_TOP, m_panelSlot.left, m_panelSlot.top, m_panelSlot.right - m_panelSlot.left,
                 m_panelSlot.bottom - m_panelSlot.top, SWP_SHOWWINDOW);
    m_visible[panel] = true;
    // The shown tab gets only its highlighted picture.
    m_tabButtons[panel].AssignBitmaps(Tabs[panel].highlighted, PictureTransparentColour);
}

int CPlugwardenDlg::VisiblePanel() const
{
    for (int panel = 1; panel <= PanelCount; ++panel)
        if (m_visible[panel])
            return panel;
    return 0;
}

void CPlugwardenDlg::ReactToUsbDrives()
{
    DriveLetterList letters = {};
    // GetUsbDriveLetters fills letters and returns how many it found; with none, the window and
    // the panels stay as they are.
    const size_t count = GetUsbDriveLetters(letters);
    if (count == 0)
        return;
    // The window comes forward on the shield and the old threat list is emptied. The sound plays
    // before the found drives are inspected.
    RestoreAndRaise();
    ShowPanel(PanelShield);
    m_shieldPanel.EmptyThreatList();
    PlayAlertSound();
    m_shieldPanel.InspectDrives(letters, count);
}

void CPlugwardenDlg::RestoreAndRaise()
{
    ::ShowWindow(*this, SW_RESTORE);
    SetForegroundWindow(*this);
}

bool CPlugwardenDlg::OnSysCommand(WPARAM command, LPARAM, LRESULT* result)
{
    // Closing hides the window; every other command, minimise included, goes on.
    if ((command & 0xFFF0) != SC_CLOSE)
        return false;
    ::ShowWindow(*this, SW_HIDE);
    *result = 0;
    // Returning true with result 0 stops SC_CLOSE here, so neither the close box nor the post from
    // OnInitDialog ends the dialog.
    return true;
}

bool CPlugwardenDlg::OnDeviceChange(WPARAM event, LPARAM, LRESULT*)
{
    // Keyboards arrive at the keyboard guard's own window, on its own
    // thread: the shield's inspection here must not delay the lock.
    if (event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE)
        ReactToUsbDrives();
    // Returning false lets the message go on to default handling.
    return false;
}

bool CPlugwardenDlg::OnPaint(WPARAM, LPARAM, LRESULT* result)
{
    *result = 0;
    // The result of PaintMinimisedIcon decides whether the message counts as handled or goes on to
    // default painting.
    return PaintMinimisedIcon(*this, m_icon);
}

LRESULT CPlugwardenDlg::OnTaskbarCreated(WPARAM, LPARAM)
{
    // A restarted shell has lost the icon; adding it again refills TrayIconData for this window.
    AddTrayIcon();
    return 0;
}

// The icon's message is WM_USER + 1, which the dialog manager takes for
// DM_SETDEFID: answered here, it never reaches the dialog manager.
LRESULT CPlugwardenDlg::OnTrayIcon(WPARAM, LPARAM mouseMessage)
{
    // The left button restores the window and the right button opens the menu; other mouse
    // messages are ignored.
    if (mouseMessage == WM_LBUTTONDOWN)
        RestoreAndRaise();
    else if (mouseMessage == WM_RBUTTONDOWN)
        ShowTrayMenu();
    return 0;
}

LRESULT CPlugwardenDlg::OnSessionChange(WPARAM event, LPARAM)
{
    m_keyboardGuard.OnSessionChange(event);
    return 0;
}

LRESULT CPlugwardenDlg::OnUnknownKeyboard(WPARAM locked, LPARAM name)
{
    m_keyboardGuard.OnUnknownKeyboard(locked, name);
    return 0;
}

void CPlugwardenDlg::OnKeyboardGuard()
{
    // Toggles the guard; ShowTrayMenu reads Enabled() again for the check mark each time the menu
    // opens.
    m_keyboardGuard.SetEnabled(!m_keyboardGuard.Enabled());
}

void CPlugwardenDlg::ShowTrayMenu()
{
    HMENU menu = LoadMenuA(ResourceModule(), MAKEINTRESOURCEA(IDR_TRAY_MENU));
    if (menu == nullptr)
        return;
    HMENU popup = GetSubMenu(menu, 0);
    // TRUE means by position: the first item becomes the default.
    SetMenuDefaultItem(popup, 0, TRUE);
    CheckMenuItem(popup, ID_TRAY_KEYBOARD_GUARD,
                  MF_BYCOMMAND | (m_keyboardGuard.Enabled() ? MF_CHECKED : MF_UNCHECKED));
    // The window is made foreground first, so the menu closes when the user clicks elsewhere.
    SetForegroundWindow(*this);
    POINT cursor;
    GetCursorPos(&cursor);
    // No TPM_RETURNCMD is given, so the chosen item arrives as WM_COMMAND through the message
    // table, and the menu can be destroyed right away.
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, *this, nullptr);
    DestroyMenu(menu);
}

void CPlugwardenDlg::OnShowMainWindow()
{
    RestoreAndRaise();
}

void CPlugwardenDlg::OnSafelyRemove()
{
    m_toolsPanel.SafelyRemove();
}

void CPlugwardenDlg::OnAcquireImmunity()
{
    m_toolsPanel.OnAcquireImmunity();
}

void CPlugwardenDlg::OnUpdateNow()
{
    // The updater replaces this program's files: end without the quit question.
    if (LaunchUpdater())
        CDialog::OnCancel();
}

void CPlugwardenDlg::OnQuit()
{
    // Calls the base directly and skips the question in OnCancel below; choosing quit from the
    // menu is taken as confirmed.
    CDialog::OnCancel();
}

void CPlugwardenDlg::OnCancel()
{
    // Other cancels ask first; answering Cancel keeps the program running.
    if (AppMessageBox(IDS_ASK_QUIT, MB_OKCANCEL) == IDOK)
        CDialog::OnCancel();
}

void CPlugwardenDlg::OnDestroy()
{
    // The watch is stopped and the property removed first. The icon is then deleted with the
    // record AddTrayIcon filled, and the keyboard guard stops last.
    m_uninstallWatch.Stop();
    RemovePropA(*this, ApplicationName().c_str());
    Shell_NotifyIconA(NIM_DELETE, &TrayIconData);
    m_keyboardGuard.Stop();
}

LRESULT CPlugwardenDlg::OnHelp(WPARAM, LPARAM)
{
    OpenHelpFile();
    // TRUE reports the help request as handled.
    return TRUE;
}

LRESULT CPlugwardenDlg::OnQueryDragIcon(WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>(m_icon);
}

LRESULT CPlugwardenDlg::OnBringForward(WPARAM panel, LPARAM)
{
    // wParam comes from workers, so anything outside 1..PanelCount is dropped; WPARAM is unsigned,
    // so a negative number wraps to a large one and is dropped too.
    if (panel < PanelInformation || panel > PanelCount)
        return 0;
    RestoreAndRaise();
    ShowPanel(static_cast<int>(panel));
    return 0;
}

LRESULT CPlugwardenDlg::OnUninstallerFound(WPARAM, LPARAM)
{
    // After the message, the program ends through the base OnCancel, without the quit question.
    AppMessageBox(IDS_UNINSTALL_QUIT);
    CDialog::OnCancel();
    return 0;
}
