/*
 * Shows the tray tip text and the shield state button in the start-up notice, then hides the
 * notice once its single three-second timer fires.
 */
#include "shell/NoticeDlg.h"

#include "framework/Strings.h"
#include "shell/InfoPanel.h"
#include "shell/NoticeRes.h"
#include "shell/ShellRes.h"

namespace {
constexpr UINT_PTR NoticeTimer = 1;
constexpr UINT NoticeMilliseconds = 3000;
} // namespace

CNoticeDlg::CNoticeDlg() : CDialog(IDD_NOTICE) {}

// clang-format off
BEGIN_MESSAGE_TABLE(CNoticeDlg, CDialog)
    ON_MESSAGE(WM_TIMER, OnTimer)
END_MESSAGE_TABLE()
// clang-format on

BOOL CNoticeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetItemText(IDC_NOTICE_TEXT, LoadResString(IDS_TRAY_TIP));
    SetUpShieldStateButton(m_state, *this, IDC_NOTICE_STATE);
    // The returned id is kept so that OnTimer can stop the timer.
    m_timer = SetTimer(*this, NoticeTimer, NoticeMilliseconds, nullptr);
    return TRUE;
}

LRESULT CNoticeDlg::OnTimer(WPARAM timerId, LPARAM)
{
    if (timerId == NoticeTimer) {
        // Killing the timer before hiding makes it fire only once; the window is hidden, not
        // destroyed.
        KillTimer(*this, m_timer);
        ShowWindow(SW_HIDE);
    }
    return 0;
}
