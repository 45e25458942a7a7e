#include "panels/usb/ScanPanel.h"

#include "drives/DriveDiscovery.h"
#include "drives/DriveWalk.h"
#include "drives/DrivesRes.h"
#include "drives/ThreatRules.h"
#include "framework/App.h"
#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "framework/Thread.h"
#include "panels/PanelButtons.h"
#include "panels/PanelsRes.h"
#include "panels/usb/ScanPanelRes.h"

#include <commctrl.h>

CScanPanel::CScanPanel() : CThreatListPanel(IDD_SCAN_PANEL), m_rootSource(UsbDriveRoots) {}

CScanPanel::~CScanPanel()
{
    if (m_running)
        m_running->store(false);
}

// clang-format off
BEGIN_MESSAGE_TABLE(CScanPanel, CThreatListPanel)
    ON_BN_CLICKED(IDC_SCAN_START, OnScan)
    ON_BN_CLICKED(IDC_SCAN_STOP, OnStop)
    ON_MESSAGE(WM_STOP_SCAN, OnStopScan)
    ON_BN_CLICKED(IDC_SCAN_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_SCAN_DELETE_ALL, OnDeleteAll)
    ON_MESSAGE(WM_SCAN_BEGIN, OnScanBegin)
    ON_MESSAGE(WM_SCAN_ROWS, OnScanRows)
    ON_MESSAGE(WM_SCAN_DONE, OnScanDone)
    ON_NOTIFY(LVN_GETDISPINFOW, IDC_SCAN_LIST, OnGetDisplayInfo)
END_MESSAGE_TABLE()
// clang-format on

BOOL CScanPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_animation = GetDlgItem(IDC_SCAN_ANIMATION);
    SetUpThreatList(IDC_SCAN_LIST, IDC_SCAN_STATUS, IDS_SCAN_COLUMN_FILE, IDS_SCAN_COLUMN_STATE);
    SetUpPanelButtons(*this, {{&m_scan, IDC_SCAN_START, IDB_SCAN_START},
                              {&m_stop, IDC_SCAN_STOP, IDB_SCAN_STOP},
                              {&m_delete, IDC_SCAN_DELETE, IDB_SCAN_DELETE},
                              {&m_deleteAll, IDC_SCAN_DELETE_ALL, IDB_SCAN_DELETE}});
    UpdateButtons();
    return TRUE;
}

void CScanPanel::OnDestroy()
{
    // The worker holds its own job and the window handle only; it just has
    // to stop walking.
    if (m_running)
        m_running->store(false);
}

void CScanPanel::UpdateButtons()
{
    const bool idle = !m_scanning && !IsDeletingAll();
    EnableWindow(m_scan, idle && !IsDeleting());
    EnableWindow(m_stop, TRUE);
    EnableWindow(m_delete, idle);
    EnableWindow(m_deleteAll, idle);
}

void CScanPanel::OnScan()
{
    // A second press while a scan or a delete runs is refused.
    if (m_scanning || IsDeleting())
        return;
    // The state changes here, on the UI thread, before the worker exists: a
    // Stop pressed at once is never lost.
    m_scanning = true;
    UpdateButtons();
    auto running = std::make_shared<std::atomic<bool>>(true);
    auto* job = new ScanJob{*this, running, m_rootSource};
    m_running = running;
    m_scanThreadId = BeginWorkerThread(ScanThreadProc, job);
    if (m_scanThreadId == 0) {
        delete job;
        m_running.reset();
        m_scanning = false;
        UpdateButtons();
    }
}

void CScanPanel::OnStop()
{
    if (m_running)
        m_running->store(false);
}

LRESULT CScanPanel::OnStopScan(WPARAM waitMs, LPARAM)
{
    OnStop();
    // The scan ends with a posted report to this panel; take it here, and
    // what the scan still sends, until it has come or the time is up.
    const DWORD start = GetTickCount();
    while (IsScanning() && GetTickCount() - start < waitMs) {
        MSG msg;
        if (PeekMessageA(&msg, *this, WM_SCAN_DONE, WM_SCAN_DONE, PM_REMOVE))
            DispatchMessageA(&msg);
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_POSTMESSAGE | QS_SENDMESSAGE);
    }
    return IsScanning() ? FALSE : TRUE;
}

UINT CScanPanel::ScanThreadProc(void* param)
{
    const std::unique_ptr<ScanJob> job(static_cast<ScanJob*>(param));
    DoneReport done(job->panel, WM_SCAN_DONE);
    const std::vector<std::string> roots = job->roots ? job->roots() : std::vector<std::string>();
    if (roots.empty()) {
        AppMessageBox(IDS_USB_DRIVE_NOT_FOUND);
        return 0;
    }
    const auto generation = static_cast<unsigned>(SendMessageA(job->panel, WM_SCAN_BEGIN, 0, 0));
    if (generation == 0)
        return 0; // the panel is gone

    // Rows go to the panel in batches, so a drive full of threats does not
    // flood its queue; a lone row after a quiet spell goes at once.
    std::vector<std::wstring> batch;
    DWORD lastSent = GetTickCount();
    auto send = [&] {
        if (batch.empty())
            return;
        SendMessageA(job->panel, WM_SCAN_ROWS, generation, reinterpret_cast<LPARAM>(&batch));
        batch.clear();
        lastSent = GetTickCount();
    };
    size_t found = 0;
    for (const std::string& root : roots) {
        if (!job->running->load())
            break;
        found += WalkDrive(WideFromAnsi(root), *job->running, [&](const std::wstring& path) {
            batch.push_back(path);
            if (batch.size() >= RowBatchCount || GetTickCount() - lastSent >= RowBatchDelayMs)
                send();
        });
    }
    send();
    done.SetValues(found, generation);
    return 0;
}

LRESULT CScanPanel::OnScanBegin(WPARAM, LPARAM)
{
    EmptyRows();
    Animate_OpenEx(m_animation, ResourceModule(), MAKEINTRESOURCEA(IDR_SCAN_ANIMATION));
    Animate_Play(m_animation, 0, -1, -1);
    return ListGeneration();
}

LRESULT CScanPanel::OnScanRows(WPARAM generation, LPARAM rows)
{
    if (generation != ListGeneration())
        return 0;
    AppendRows(*reinterpret_cast<const std::vector<std::wstring>*>(rows), IDS_VERDICT_SUSPICIOUS);
    ShowRowCount(LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    InvalidateRect(List(), nullptr, FALSE);
    return 0;
}

LRESULT CScanPanel::OnScanDone(WPARAM count, LPARAM generation)
{
    Animate_Close(m_animation);
    // Only one scan runs at a time; its count is shown unless its list is
    // no longer the one shown.
    if (generation == 0 || static_cast<unsigned>(generation) == ListGeneration())
        ShowThreatCount(count);
    m_running.reset();
    m_scanning = false;
    UpdateButtons();
    return 0;
}
