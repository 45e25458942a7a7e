/*
 * Implements the test host for the repair panel: a popup window stands in for the main window and
 * records the panel's bring-forward requests. Click sends WM_COMMAND to the panel. WaitForRun
 * pumps messages until a run ends, and Rows reads back the list.
 */
#include "RepairTestSupport.h"

LRESULT CALLBACK RepairPanelHost::HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE is the first message that carries lpCreateParams, which is the `this` passed to
    // CreateWindowExA. Storing it lets later messages find the host, and messages that arrive
    // earlier see nullptr.
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    auto* host = reinterpret_cast<RepairPanelHost*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_LOOK_AT_PANEL && host != nullptr) {
        // wParam is the panel number that was handed over in SetAttentionWindow.
        host->m_broughtForward.push_back(wParam);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

RepairPanelHost::RepairPanelHost()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "PlugwardenRepairTestHost";
    // When a second host is built, RegisterClassA fails because the class already exists, and
    // CreateWindowExA still finds the class registered earlier.
    RegisterClassA(&windowClass);
    m_host = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                             windowClass.hInstance, this);
    // The attention window is set before Create, so requests made while the panel is being created
    // already reach the host.
    m_panel.SetAttentionWindow(m_host, WM_LOOK_AT_PANEL, RepairPanelNumber);
    m_panel.Create(m_host);
}

RepairPanelHost::~RepairPanelHost()
{
    DestroyWindow(m_host);
}

void RepairPanelHost::Click(UINT button) const
{
    // SendMessageA returns only after the panel has handled the click, including any confirmation
    // box it shows.
    SendMessageA(m_panel, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

bool RepairPanelHost::ButtonsEnabled() const
{
    return IsWindowEnabled(m_panel.GetDlgItem(IDC_REPAIR_REGISTRY)) &&
           IsWindowEnabled(m_panel.GetDlgItem(IDC_REPAIR_CLEANUP));
}

bool RepairPanelHost::WaitForRun() const
{
    // Gives up after 30 seconds and returns false.
    const DWORD deadline = GetTickCount() + 30000;
    while (GetTickCount() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Checked after the queue is drained, so the messages that end a run are handled first.
        if (ButtonsEnabled())
            return true;
        // Sleeps up to 20 ms, or until input arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return false;
}

std::vector<std::pair<std::string, std::string>> RepairPanelHost::Rows() const
{
    std::vector<std::pair<std::string, std::string>> rows;
    HWND list = m_panel.RepairList();
    // Column 0 holds the key path and column 1 the state. Longer texts are cut to fit the buffers.
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
        char content[1024] = {};
        char state[256] = {};
        ListView_GetItemText(list, row, 0, content, sizeof content);
        ListView_GetItemText(list, row, 1, state, sizeof state);
        rows.emplace_back(content, state);
    }
    return rows;
}
