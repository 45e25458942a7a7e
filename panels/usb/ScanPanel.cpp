#include "panels/usb/ScanPanel.h"

#include "panels/usb/ScanPanelRes.h"

CScanPanel::CScanPanel() : CDialog(IDD_SCAN_PANEL) {}

// clang-format off
BEGIN_MESSAGE_TABLE(CScanPanel, CDialog)
    ON_MESSAGE(WM_STOP_SCAN, OnStopScan)
END_MESSAGE_TABLE()
// clang-format on

LRESULT CScanPanel::OnStopScan(WPARAM, LPARAM)
{
    // No scan runs yet: the scan comes with the whole-drive scan work.
    return TRUE;
}
