// The system repair panel: registry repair and disk cleanup, both on worker
// threads that report their rows into the panel's one list. The work itself
// is in RegistryRepair.h and DiskCleanup.h.
#pragma once

#include "controls/ImageButton.h"
#include "framework/Dialog.h"
#include "framework/Thread.h"
#include "panels/ReportList.h"
#include "panels/system/RegistryRepair.h"
#include "panels/system/RepairRows.h"

#include <windows.h>

#include <string>
#include <vector>

class CRepairPanel : public CDialog {
public:
    CRepairPanel();

    HWND RepairList() const { return m_list; }
    // Where the registry repair writes (tests point it elsewhere).
    void SetRepairRoots(const RepairRoots& roots) { m_roots = roots; }
    // The window a finished cleanup posts `message` (with wParam `param`) to,
    // so that the user sees the panel.
    void SetAttentionWindow(HWND window, UINT message, WPARAM param);

protected:
    BOOL OnInitDialog() override;

private:
    // What a worker reports to the panel (sent, so it waits).
    enum : UINT {
        WM_REPAIR_ROW = WM_APP + 1, // wParam: list generation, lParam: const RepairRow*
        WM_REPAIR_FINISHED,         // wParam: list generation, lParam: bring the main window forward
    };
    struct Job {
        HWND panel;
        unsigned listGeneration;
        RepairRoots roots;
        std::vector<std::string> folders;
    };

    void OnRepairRegistry();
    void OnDiskCleanup();
    // Disables both buttons and empties the list: a run has begun.
    Job* BeginRun();
    void StartWorker(WorkerProc proc, Job* job);
    static UINT RepairRegistryThreadProc(void* param);
    static UINT CleanDiskThreadProc(void* param);
    LRESULT OnRepairRow(WPARAM generation, LPARAM row);
    LRESULT OnRepairFinished(WPARAM generation, LPARAM bringForward);
    void EnableButtons(bool enable);

    void OnGetDisplayInfoA(NMHDR* header, LRESULT*);
    std::string CellText(int row, int column);

    HWND m_list = nullptr;
    HWND m_animation = nullptr;
    CImageButton m_repair;
    CImageButton m_cleanup;
    RepairRoots m_roots;
    HWND m_attention = nullptr;
    UINT m_attentionMessage = 0;
    WPARAM m_attentionParam = 0;
    // The rows the list shows; only the UI thread touches them.
    std::vector<RepairRow> m_rows;
    CStateTexts m_stateTexts;
    // Counts the lists the panel has shown; a worker's rows carry theirs.
    unsigned m_listGeneration = 0;
    bool m_running = false;

    DECLARE_MESSAGE_TABLE()
};
