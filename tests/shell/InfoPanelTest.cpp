/*
 * Drives the information panel and the shield notice as real windows on the test's own thread. The
 * panel must show the feature text from the resources and the state "Active". The notice is
 * modeless and shows its text and state. It hides itself some time after three seconds, or at once
 * on Cancel, and in both cases stays a live window. Pump dispatches messages by hand, which the
 * notice's timer needs in order to fire.
 */
#include "framework/Strings.h"
#include "shell/InfoPanel.h"
#include "shell/InfoPanelRes.h"
#include "shell/NoticeDlg.h"
#include "shell/NoticeRes.h"

#include <gtest/gtest.h>

namespace {

// Runs this thread's message loop for at least the given time. The unsigned difference stays right
// across a tick-count wrap, and the short sleep keeps the loop from spinning.
void Pump(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

// Enter and Escape inside the panel are tested with real key presses in the
// running program (startup tests).
TEST(InfoPanel, ShowsTheShieldState)
{
    HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                nullptr);
    CInfoPanel panel;
    ASSERT_TRUE(panel.Create(host));
    panel.ShowWindow(SW_SHOW);
    EXPECT_EQ(LoadResString(IDS_KEY_FEATURES), panel.GetItemText(IDC_INFO_FEATURES));
    EXPECT_EQ("Active", panel.GetItemText(IDC_INFO_STATE));
    DestroyWindow(host);
}

TEST(NoticeDlg, AnnouncesTheShieldAndHidesAfterThreeSeconds)
{
    CNoticeDlg notice;
    ASSERT_TRUE(notice.Create());
    EXPECT_EQ(CDialog::Mode::Modeless, notice.GetMode());
    EXPECT_EQ("Resident Shield is active", notice.GetItemText(IDC_NOTICE_TEXT));
    EXPECT_EQ("Active", notice.GetItemText(IDC_NOTICE_STATE));
    notice.ShowWindow(SW_SHOW);
    Pump(2000);
    EXPECT_TRUE(IsWindowVisible(notice)) << "hidden before its three seconds";
    // 2000 plus 1800 ms lies 800 ms past the three seconds.
    Pump(1800);
    EXPECT_FALSE(IsWindowVisible(notice));
    EXPECT_TRUE(IsWindow(notice)) << "the notice hides, it is not destroyed";
}

TEST(NoticeDlg, EscapeHidesItEarly)
{
    CNoticeDlg notice;
    ASSERT_TRUE(notice.Create());
    notice.ShowWindow(SW_SHOW);
    SendMessageA(notice, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(IsWindowVisible(notice));
    EXPECT_TRUE(IsWindow(notice));
}

} // namespace
