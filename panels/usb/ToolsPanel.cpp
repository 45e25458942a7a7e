/*
 * Handles the tools panel's three buttons. Acquiring and cancelling immunity go straight to
 * AcquireImmunity and CancelImmunity. Safe removal asks the user to confirm, stops a running drive
 * scan through the scan panel, and then runs RemoveDrivesSafely on the panel's platform. The two
 * help texts are loaded from resources and exchanged with their static controls.
 */
#include "panels/usb/ToolsPanel.h"

#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "panels/PanelButtons.h"
#include "panels/usb/Immunity.h"
#include "panels/usb/ScanPanel.h"
#include "panels/usb/ToolsPanelRes.h"

CToolsPanel::CToolsPanel() : CDialog(IDD_TOOLS_PANEL) {}

// clang-format off
BEGIN_MESSAGE_TABLE(CToolsPanel, CDialog)
    ON_BN_CLICKED(IDC_TOOLS_ACQUIRE_IMMUNITY, OnAcquireImmunity)
    ON_BN_CLICKED(IDC_TOOLS_CANCEL_IMMUNITY, OnCancelImmunity)
    ON_BN_CLICKED(IDC_TOOLS_SAFELY_REMOVE, OnSafelyRemove)
END_MESSAGE_TABLE()
// clang-format on

void CToolsPanel::DoDataExchange(CDataExchange& dx)
{
    DdxText(dx, IDC_TOOLS_REMOVE_HELP, m_removeHelp);
    DdxText(dx, IDC_TOOLS_IMMUNITY_HELP, m_immunityHelp);
}

BOOL CToolsPanel::OnInitDialog()
{
    m_immunityHelp = LoadResString(IDS_IMMUNITY_HELP);
    m_removeHelp = LoadResString(IDS_REMOVE_HELP);
    CDialog::OnInitDialog();
    // Each button gets its picture and a tooltip text.
    SetUpPanelButtons(
        *this,
        {{&m_acquireImmunity, IDC_TOOLS_ACQUIRE_IMMUNITY, IDB_TOOLS_ACQUIRE_IMMUNITY, IDS_TIP_ACQUIRE_IMMUNITY},
         {&m_cancelImmunity, IDC_TOOLS_CANCEL_IMMUNITY, IDB_TOOLS_CANCEL_IMMUNITY, IDS_TIP_CANCEL_IMMUNITY},
         {&m_safelyRemove, IDC_TOOLS_SAFELY_REMOVE, IDB_TOOLS_SAFELY_REMOVE, IDS_TIP_SAFELY_REMOVE}});
    return TRUE;
}

void CToolsPanel::OnAcquireImmunity()
{
    AcquireImmunity();
}

void CToolsPanel::OnCancelImmunity()
{
    CancelImmunity();
}

void CToolsPanel::OnSafelyRemove()
{
    SafelyRemove();
}

void CToolsPanel::SafelyRemove()
{
    // Anything but OK ends here, before any scan is stopped or any process ended.
    if (AppMessageBox(IDS_ASK_PROGRAMS_EXITED, MB_OKCANCEL) != IDOK)
        return;
    // A scan still reading a drive would make its lock fail, or read a
    // dismounted volume: it ends first. One that does not leaves the volumes alone.
    bool scanStopped = true;
    // Without a live scan panel, no scan reads the drives and the volumes are handled.
    // SendMessageA returns only after the panel's OnStopScan has waited up to ScanStopWaitMs;
    // FALSE means the scan still runs.
    if (m_scanPanel != nullptr && IsWindow(m_scanPanel))
        scanStopped = SendMessageA(m_scanPanel, WM_STOP_SCAN, ScanStopWaitMs, 0) != FALSE;
    // With scanStopped false, RemoveDrivesSafely still ends the programs but leaves the volumes
    // alone; m_platform must be set.
    RemoveDrivesSafely(*m_platform, scanStopped);
}
