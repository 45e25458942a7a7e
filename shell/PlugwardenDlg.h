// The main window: eight tab buttons over eight child panels, the
// notification-area icon and its menu, and the device notifications.
#pragma once

#include "controls/ImageButton.h"
#include "framework/Dialog.h"
#include "panels/system/AutostartPanel.h"
#include "panels/system/ProcessPanel.h"
#include "panels/system/RepairPanel.h"
#include "panels/usb/ScanPanel.h"
#include "panels/usb/ShieldPanel.h"
#include "panels/usb/ToolsPanel.h"
#include "quarantine/QuarantinePanel.h"
#include "shell/InfoPanel.h"
#include "shell/KeyboardGuard.h"
#include "shell/UninstallWatch.h"

#include <windows.h>

#include <shellapi.h>

class CPlugwardenDlg;

// Written by the UI thread while the main window initialises, before any
// thread that reads them exists.
extern HWND TheMainWindowHandle;
extern CPlugwardenDlg* TheMainWindow;
// The notification-area icon record; only the UI thread touches it.
extern NOTIFYICONDATAA TrayIconData;

// Message of the notification-area icon (the first user message plus 1).
constexpr UINT WM_TRAY_ICON = WM_USER + 1;
// Posted to the main window by a worker that wants the user's attention:
// wParam is the panel number to come forward on. Workers never call into
// the window themselves.
constexpr UINT WM_BRING_FORWARD = WM_APP + 16;

enum PanelNumber {
    PanelInformation = 1,
    PanelShield,
    PanelScan,
    PanelTools,
    PanelProcess,
    PanelAutostart,
    PanelRepair,
    PanelQuarantine,
    PanelCount = PanelQuarantine
};

class CPlugwardenDlg : public CDialog {
public:
    CPlugwardenDlg();

    // Makes panel 1..8 the visible one; other numbers only hide the current one.
    void ShowPanel(int panel);
    // Looks for USB drives; when there are any, comes forward on the shield
    // and inspects them.
    void ReactToUsbDrives();

    CShieldPanel& ShieldPanel() { return m_shieldPanel; }
    CToolsPanel& ToolsPanel() { return m_toolsPanel; }
    // The number of the visible panel, 0 when none is.
    int VisiblePanel() const;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnDestroy() override;

private:
    // Posted by the uninstaller watch when the uninstaller's window exists.
    enum : UINT {
        WM_UNINSTALLER_FOUND = WM_APP + 1,
    };
    // Posted by the keyboard guard's thread for an unknown keyboard once it
    // has tried the lock: wParam nonzero when locked, lParam the keyboard's
    // name (a std::string the guard takes back).
    static constexpr UINT WM_UNKNOWN_KEYBOARD = WM_APP + 2;

    struct Tab {
        UINT control;
        UINT highlighted;
        UINT plain;
        UINT tooltip;
    };
    static const Tab Tabs[PanelCount + 1];

    void OnTabInformation();
    void OnTabShield();
    void OnTabScan();
    void OnTabTools();
    void OnTabProcess();
    void OnTabAutostart();
    void OnTabRepair();
    void OnTabQuarantine();
    void OnShowMainWindow();
    void OnSafelyRemove();
    void OnAcquireImmunity();
    void OnUpdateNow();
    void OnQuit();
    void OnKeyboardGuard();
    bool OnSysCommand(WPARAM command, LPARAM, LRESULT* result);
    bool OnDeviceChange(WPARAM event, LPARAM data, LRESULT* result);
    bool OnPaint(WPARAM, LPARAM, LRESULT* result);
    LRESULT OnTrayIcon(WPARAM iconId, LPARAM mouseMessage);
    LRESULT OnTaskbarCreated(WPARAM, LPARAM);
    LRESULT OnSessionChange(WPARAM event, LPARAM);
    LRESULT OnUnknownKeyboard(WPARAM locked, LPARAM name);
    LRESULT OnHelp(WPARAM, LPARAM);
    LRESULT OnQueryDragIcon(WPARAM, LPARAM);
    LRESULT OnUninstallerFound(WPARAM, LPARAM);
    LRESULT OnBringForward(WPARAM panel, LPARAM);

    void ShowTrayMenu();
    void AddTrayIcon();
    void FitToPanels();
    void RestoreAndRaise();
    CDialog& Panel(int panel);

    HICON m_icon;
    CImageButton m_tabButtons[PanelCount + 1];
    CInfoPanel m_infoPanel;
    CProcessPanel m_processPanel;
    CQuarantinePanel m_quarantinePanel;
    CScanPanel m_scanPanel;
    CShieldPanel m_shieldPanel;
    CRepairPanel m_repairPanel;
    CToolsPanel m_toolsPanel;
    CAutostartPanel m_autostartPanel;
    bool m_visible[PanelCount + 1] = {};
    CUninstallWatch m_uninstallWatch;
    RECT m_panelSlot = {}; // client area below the tab row that a panel fills
    CKeyboardGuard m_keyboardGuard;

    DECLARE_MESSAGE_TABLE()
};

// Opens "Plugwarden.chm" from the program folder, or says "Document not found".
void OpenHelpFile();
