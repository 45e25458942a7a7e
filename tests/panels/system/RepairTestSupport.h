// What the repair panel tests share: a host window that stands for the main
// window and records the panel's requests to be looked at.
#pragma once

#include "panels/system/DiskCleanup.h"
#include "panels/system/RepairPanel.h"
#include "panels/system/RepairPanelRes.h"
#include "support/MessageBoxAnswers.h"

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

// What the host gives the panel as its attention window.
constexpr UINT WM_LOOK_AT_PANEL = WM_APP + 40;
constexpr WPARAM RepairPanelNumber = 7;

class RepairPanelHost {
public:
    RepairPanelHost();
    ~RepairPanelHost();
    RepairPanelHost(const RepairPanelHost&) = delete;
    RepairPanelHost& operator=(const RepairPanelHost&) = delete;

    bool Created() const { return m_panel.GetSafeHwnd() != nullptr; }
    CRepairPanel& Panel() { return m_panel; }
    void Click(UINT button) const;
    bool ButtonsEnabled() const;
    // Pumps messages until the run has finished (both buttons enabled again).
    bool WaitForRun() const;
    // Column texts of every row.
    std::vector<std::pair<std::string, std::string>> Rows() const;
    // The panel numbers the host was asked to come forward on.
    const std::vector<WPARAM>& BroughtForward() const { return m_broughtForward; }

private:
    static LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_host = nullptr;
    CRepairPanel m_panel;
    std::vector<WPARAM> m_broughtForward;
};
