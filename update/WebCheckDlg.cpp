#include "update/WebCheckDlg.h"

#include "framework/App.h"
#include "update/LaunchUpdater.h"
#include "update/UpdateCheck.h"
#include "update/WebCheckRes.h"

BEGIN_MESSAGE_TABLE(CWebCheckDlg, CDialog)
    ON_BN_CLICKED(IDC_WEBCHECK_UPDATE, OnUpdate)
    ON_MESSAGE(WM_WEBCHECK_OFFER, OnOffer)
END_MESSAGE_TABLE()

CWebCheckDlg::CWebCheckDlg(void (*placeWindow)(HWND)) : CDialog(IDD_WEBCHECK), m_placeWindow(placeWindow) {}

BOOL CWebCheckDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

void CWebCheckDlg::OnOK()
{
    // Enter does nothing: only the "Update" button starts the updater.
}

LRESULT CWebCheckDlg::OnOffer(WPARAM, LPARAM offer)
{
    const auto* update = reinterpret_cast<const UpdateOffer*>(offer);
    SetItemText(IDC_WEBCHECK_VERSION, update->version);
    SetItemText(IDC_WEBCHECK_CHANGES, update->change);
    if (m_placeWindow != nullptr)
        m_placeWindow(*this);
    return 0;
}

void CWebCheckDlg::OnUpdate()
{
    const bool started = LaunchUpdater();
    ShowWindow(SW_HIDE);
    // The main window's end ends the program, so that the updater can replace its files.
    if (started && GetApp() != nullptr && GetApp()->MainWindowHandle() != nullptr)
        DestroyWindow(GetApp()->MainWindowHandle());
}
