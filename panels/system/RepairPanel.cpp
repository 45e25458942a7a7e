/*
 * Runs the registry repair or the disk cleanup on a worker thread and shows what it reports in a
 * virtual list. Each click goes through BeginRun, which disables both buttons, empties the rows
 * and raises m_listGeneration, and then StartWorker hands a heap Job to the thread. The worker
 * sends its rows and then a finish message to the panel, and the UI thread copies each row into
 * m_rows. The list asks for cell text through LVN_GETDISPINFOA. Any message whose generation is
 * not the current one is dropped, and the finish message enables the buttons again.
 */
#include "panels/system/RepairPanel.h"

#include "drives/DrivesRes.h"
#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "panels/PanelButtons.h"
#include "panels/ReportList.h"
#include "panels/system/DiskCleanup.h"
#include "panels/system/RepairPanelRes.h"

#include <commctrl.h>
#include <shlobj.h>

#include <memory>

CRepairPanel::CRepairPanel() : CDialog(IDD_REPAIR_PANEL) {}

// clang-format off
BEGIN_MESSAGE_TABLE(CRepairPanel, CDialog)
    ON_BN_CLICKED(IDC_REPAIR_REGISTRY, OnRepairRegistry)
    ON_BN_CLICKED(IDC_REPAIR_CLEANUP, OnDiskCleanup)
    ON_MESSAGE(WM_REPAIR_ROW, OnRepairRow)
    ON_MESSAGE(WM_REPAIR_FINISHED, OnRepairFinished)
    ON_NOTIFY(LVN_GETDISPINFOA, IDC_REPAIR_LIST, OnGetDisplayInfoA)
END_MESSAGE_TABLE()
// clang-format on

BOOL CRepairPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list = GetDlgItem(IDC_REPAIR_LIST);
    m_animation = GetDlgItem(IDC_REPAIR_ANIMATION);

    SetUpPanelButtons(*this, {{&m_repair, IDC_REPAIR_REGISTRY, IDB_REPAIR_REGISTRY, IDS_TIP_REPAIR_REGISTRY},
                              {&m_cleanup, IDC_REPAIR_CLEANUP, IDB_REPAIR_CLEANUP, IDS_TIP_DISK_CLEANUP}});
    SetUpReportList(m_list, {{IDS_REPAIR_COLUMN_CONTENT, 500}, {IDS_REPAIR_COLUMN_STATE, 235}});
    return TRUE;
}

void CRepairPanel::SetAttentionWindow(HWND window, UINT message, WPARAM param)
{
    m_attention = window;
    m_attentionMessage = message;
    m_attentionParam = param;
}

void CRepairPanel::EnableButtons(bool enable)
{
    EnableWindow(m_repair, enable);
    EnableWindow(m_cleanup, enable);
}

CRepairPanel::Job* CRepairPanel::BeginRun()
{
    // On the UI thread, before any worker exists: a second click finds the
    // buttons disabled.
    m_running = true;
    EnableButtons(false);
    ++m_listGeneration;
    m_rows.clear();
    ListView_SetItemCountEx(m_list, 0, 0);
    // The Job carries a copy of the roots and the generation the worker tags its messages with;
    // the worker procedure owns and frees it.
    return new Job{*this, m_listGeneration, m_roots, {}};
}

void CRepairPanel::StartWorker(WorkerProc proc, Job* job)
{
    // A zero result is taken as no thread: the job is freed here and the run finishes at once, so
    // the buttons come back.
    if (BeginWorkerThread(proc, job) != 0)
        return;
    const unsigned generation = job->listGeneration;
    delete job;
    OnRepairFinished(generation, FALSE);
}

void CRepairPanel::OnRepairRegistry()
{
    if (m_running)
        return;
    // Checked again after the box, because a run may have begun while the box waited for an
    // answer.
    if (AppMessageBox(IDS_ASK_REPAIR_REGISTRY, MB_OKCANCEL) != IDOK || m_running)
        return;
    StartWorker(RepairRegistryThreadProc, BeginRun());
}

void CRepairPanel::OnDiskCleanup()
{
    if (m_running)
        return;
    if (AppMessageBox(IDS_ASK_DISK_CLEANUP, MB_OKCANCEL) != IDOK || m_running)
        return;
    Job* job = BeginRun();
    job->folders = CleanupFolders();
    Animate_OpenEx(m_animation, GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_REPAIR_ANIMATION));
    Animate_Play(m_animation, 0, -1, -1);
    StartWorker(CleanDiskThreadProc, job);
}

UINT CRepairPanel::RepairRegistryThreadProc(void* param)
{
    // The worker owns the job from here, and it is freed when the procedure returns.
    std::unique_ptr<Job> job(static_cast<Job*>(param));
    const auto report = [&job](const RepairRow& row) {
        // SendMessageA waits until the UI thread has handled the row, so the caller's row is still
        // alive while OnRepairRow copies it.
        SendMessageA(job->panel, WM_REPAIR_ROW, job->listGeneration, reinterpret_cast<LPARAM>(&row));
    };
    if (!RepairRegistry(job->roots, report))
        AppMessageBox(RepairAccessErrorText);
    // FALSE, because a registry repair never posts the attention message.
    SendMessageA(job->panel, WM_REPAIR_FINISHED, job->listGeneration, FALSE);
    return 0;
}

UINT CRepairPanel::CleanDiskThreadProc(void* param)
{
    std::unique_ptr<Job> job(static_cast<Job*>(param));
    const auto report = [&job](const RepairRow& row) {
        SendMessageA(job->panel, WM_REPAIR_ROW, job->listGeneration, reinterpret_cast<LPARAM>(&row));
    };
    for (const std::string& folder : job->folders)
        SweepFolder(folder, report);
    ClearBrowserCache(report);
    SHEmptyRecycleBinA(nullptr, nullptr, SHERB_NOCONFIRMATION);
    // TRUE, so a finished cleanup asks the attention window to bring the panel forward.
    SendMessageA(job->panel, WM_REPAIR_FINISHED, job->listGeneration, TRUE);
    return 0;
}

LRESULT CRepairPanel::OnRepairRow(WPARAM generation, LPARAM row)
{
    if (generation != m_listGeneration)
        return 0;
    m_rows.push_back(*reinterpret_cast<const RepairRow*>(row));
    // Only the count grows; the list fetches the new row's text on demand, without scrolling or
    // repainting every row.
    ListView_SetItemCountEx(m_list, static_cast<int>(m_rows.size()), LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    return 0;
}

LRESULT CRepairPanel::OnRepairFinished(WPARAM generation, LPARAM bringForward)
{
    if (generation != m_listGeneration)
        return 0;
    m_running = false;
    EnableButtons(true);
    // Closed even after a registry run, which never opened the animation; the repaint erases the
    // area it played in.
    Animate_Close(m_animation);
    InvalidateRect(m_animation, nullptr, TRUE);
    if (bringForward && m_attention != nullptr)
        PostMessageA(m_attention, m_attentionMessage, m_attentionParam, 0);
    return 0;
}

std::string CRepairPanel::CellText(int row, int column)
{
    const RepairRow& cells = m_rows[row];
    if (column == 0)
        return cells.content;
    // A repair that could not be made in full must not read as done.
    return cells.failed ? FormatResString(IDS_REPAIR_FAILED, m_stateTexts.Text(cells.state).c_str())
                        : m_stateTexts.Text(cells.state);
}

void CRepairPanel::OnGetDisplayInfoA(NMHDR* header, LRESULT*)
{
    LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(header)->item;
    if (!AsksRowText(item, m_rows.size()))
        return;
    SetRowText(item, CellText(item.iItem, item.iSubItem));
}

