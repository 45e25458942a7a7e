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
#include "panels/ReportList.h"
#include "panels/usb/ScanPanelRes.h"
#include "panels/usb/ShieldPanel.h"

#include <commctrl.h>

namespace {

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Posts the end of a worker's job on every way out of it, so the panel never
// stays in a state that only the worker could end.
class DoneReport {
public:
    DoneReport(HWND panel, UINT message) : m_panel(panel), m_message(message) {}
    ~DoneReport() { PostMessageA(m_panel, m_message, m_value, 0); }
    DoneReport(const DoneReport&) = delete;
    DoneReport& operator=(const DoneReport&) = delete;
    void SetValue(WPARAM value) { m_value = value; }

private:
    HWND m_panel;
    UINT m_message;
    WPARAM m_value = 0;
};

} // namespace

CScanPanel::CScanPanel() : CDialog(IDD_SCAN_PANEL), m_rootSource(UsbDriveRoots) {}

CScanPanel::~CScanPanel()
{
    if (m_running)
        m_running->store(false);
}

// clang-format off
BEGIN_MESSAGE_TABLE(CScanPanel, CDialog)
    ON_BN_CLICKED(IDC_SCAN_START, OnScan)
    ON_BN_CLICKED(IDC_SCAN_STOP, OnStop)
    ON_MESSAGE(WM_STOP_SCAN, OnStopScan)
    ON_BN_CLICKED(IDC_SCAN_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_SCAN_DELETE_ALL, OnDeleteAll)
    ON_MESSAGE(WM_SCAN_BEGIN, OnScanBegin)
    ON_MESSAGE(WM_SCAN_ROWS, OnScanRows)
    ON_MESSAGE(WM_SCAN_DONE, OnScanDone)
    ON_MESSAGE(WM_DELETE_ALL_ROW, OnDeleteAllRow)
    ON_MESSAGE(WM_DELETE_ALL_DONE, OnDeleteAllDone)
    ON_NOTIFY(LVN_GETDISPINFOA, IDC_SCAN_LIST, OnGetDisplayInfo)
END_MESSAGE_TABLE()
// clang-format on

BOOL CScanPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list = GetDlgItem(IDC_SCAN_LIST);
    m_animation = GetDlgItem(IDC_SCAN_ANIMATION);
    m_statusFont.Apply(*this, IDC_SCAN_STATUS);

    SetUpReportList(m_list, {{IDS_SCAN_COLUMN_FILE, 600}, {IDS_SCAN_COLUMN_STATE, 135}});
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
    const bool idle = m_state == State::Idle;
    EnableWindow(m_scan, idle && !m_deletingOne);
    EnableWindow(m_stop, TRUE);
    EnableWindow(m_delete, idle);
    EnableWindow(m_deleteAll, idle);
}

void CScanPanel::EmptyList()
{
    if (++m_listGeneration == 0)
        m_listGeneration = 1;
    m_rows.clear();
    ListView_SetItemCountEx(m_list, 0, 0);
}

void CScanPanel::OnScan()
{
    // A second press while a scan or a delete runs is refused.
    if (m_state != State::Idle || m_deletingOne)
        return;
    // The state changes here, on the UI thread, before the worker exists: a
    // Stop pressed at once is never lost.
    m_state = State::Scanning;
    UpdateButtons();
    auto running = std::make_shared<std::atomic<bool>>(true);
    auto* job = new ScanJob{*this, running, m_rootSource};
    m_running = running;
    m_scanThreadId = BeginWorkerThread(ScanThreadProc, job);
    if (m_scanThreadId == 0) {
        delete job;
        m_running.reset();
        m_state = State::Idle;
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
    std::vector<std::string> batch;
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
        found += WalkDrive(root, *job->running, [&](const std::string& path) {
            batch.push_back(path);
            if (batch.size() >= RowBatchCount || GetTickCount() - lastSent >= RowBatchDelayMs)
                send();
        });
    }
    send();
    done.SetValue(found);
    return 0;
}

LRESULT CScanPanel::OnScanBegin(WPARAM, LPARAM)
{
    EmptyList();
    Animate_OpenEx(m_animation, ResourceModule(), MAKEINTRESOURCEA(IDR_SCAN_ANIMATION));
    Animate_Play(m_animation, 0, -1, -1);
    return m_listGeneration;
}

LRESULT CScanPanel::OnScanRows(WPARAM generation, LPARAM rows)
{
    if (generation != m_listGeneration)
        return 0;
    for (const std::string& path : *reinterpret_cast<const std::vector<std::string>*>(rows))
        m_rows.push_back(ScanRow{path, IDS_VERDICT_SUSPICIOUS});
    ListView_SetItemCountEx(m_list, static_cast<int>(m_rows.size()), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    InvalidateRect(m_list, nullptr, FALSE);
    return 0;
}

LRESULT CScanPanel::OnScanDone(WPARAM count, LPARAM)
{
    Animate_Close(m_animation);
    SetItemText(IDC_SCAN_STATUS, ThreatSummaryText(static_cast<int>(count)));
    m_running.reset();
    m_state = State::Idle;
    UpdateButtons();
    return 0;
}

int CScanPanel::FindRow(const std::string& path) const
{
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].path == path)
            return static_cast<int>(row);
    return -1;
}

void CScanPanel::SetRowState(int row, UINT stateText)
{
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size())
        return;
    m_rows[row].state = stateText;
    ListView_RedrawItems(m_list, row, row);
}

const std::string& CScanPanel::StateText(UINT id)
{
    std::string& text = m_stateTexts[id];
    if (text.empty())
        text = LoadResString(id);
    return text;
}

void CScanPanel::OnGetDisplayInfo(NMHDR* header, LRESULT*)
{
    LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(header)->item;
    if (!AsksRowText(item, m_rows.size()))
        return;
    const ScanRow& row = m_rows[item.iItem];
    SetRowText(item, item.iSubItem == 0 ? row.path : StateText(row.state));
}

void CScanPanel::OnDelete()
{
    if (m_state != State::Idle || m_deletingOne)
        return;
    const int selected = ListView_GetNextItem(m_list, -1, LVNI_SELECTED);
    if (m_rows.empty()) {
        AppMessageBox(IDS_NO_THREAT_FOUND);
        return;
    }
    if (selected < 0 || static_cast<size_t>(selected) >= m_rows.size()) {
        AppMessageBox(IDS_SELECT_A_FILE);
        return;
    }
    m_deletingOne = true;
    UpdateButtons();
    const std::string path = m_rows[selected].path;
    if (AppMessageBox(LoadResString(IDS_ASK_DELETE) + path + "?", MB_OKCANCEL) == IDOK) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (FileExists(path))
            AppMessageBox(IDS_PLEASE_WAIT);
        const UINT state = DeleteListedThreat(path);
        // The row is looked up again by its path: the list may have changed
        // while the message boxes were open.
        SetRowState(FindRow(path), state);
    }
    m_deletingOne = false;
    UpdateButtons();
}

void CScanPanel::OnDeleteAll()
{
    if (m_state != State::Idle || m_deletingOne)
        return;
    if (m_rows.empty()) {
        AppMessageBox(IDS_NO_THREAT_FOUND);
        return;
    }
    if (AppMessageBox(IDS_ASK_DELETE_ALL, MB_OKCANCEL) != IDOK)
        return;
    // Disabled here, before the worker exists; the worker deletes a copy of
    // the paths the user confirmed.
    m_state = State::DeletingAll;
    UpdateButtons();
    auto* job = new DeleteAllJob{*this, m_listGeneration, {}};
    job->paths.reserve(m_rows.size());
    for (const ScanRow& row : m_rows)
        job->paths.push_back(row.path);
    if (BeginWorkerThread(DeleteAllThreadProc, job) == 0) {
        delete job;
        m_state = State::Idle;
        UpdateButtons();
    }
}

UINT CScanPanel::DeleteAllThreadProc(void* param)
{
    const std::unique_ptr<DeleteAllJob> job(static_cast<DeleteAllJob*>(param));
    DoneReport done(job->panel, WM_DELETE_ALL_DONE);
    AppMessageBox(IDS_PLEASE_WAIT);
    for (size_t row = 0; row < job->paths.size(); ++row) {
        const RowState state{job->listGeneration, DeleteListedThreat(job->paths[row])};
        SendMessageA(job->panel, WM_DELETE_ALL_ROW, row, reinterpret_cast<LPARAM>(&state));
    }
    return 0;
}

LRESULT CScanPanel::OnDeleteAllRow(WPARAM row, LPARAM state)
{
    const RowState& update = *reinterpret_cast<const RowState*>(state);
    if (update.listGeneration == m_listGeneration)
        SetRowState(static_cast<int>(row), update.stateText);
    return 0;
}

LRESULT CScanPanel::OnDeleteAllDone(WPARAM, LPARAM)
{
    m_state = State::Idle;
    UpdateButtons();
    return 0;
}
