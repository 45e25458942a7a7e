#include "panels/system/ProcessPanel.h"

#include "drives/DrivesRes.h"
#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "framework/Thread.h"
#include "framework/WideText.h"
#include "panels/PanelButtons.h"
#include "panels/PanelsRes.h"
#include "panels/ReportList.h"
#include "panels/system/ProcessPanelRes.h"
#include "quarantine/QuarantineStore.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

bool ParseProcessWatchDelays(const std::string& text, ProcessWatchDelays* delays)
{
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    const std::string parts[] = {text.substr(0, comma), text.substr(comma + 1)};
    DWORD values[2];
    for (int i = 0; i < 2; ++i) {
        if (parts[i].empty() || parts[i].size() > 9 || parts[i].find_first_not_of("0123456789") != std::string::npos)
            return false;
        values[i] = static_cast<DWORD>(std::strtoul(parts[i].c_str(), nullptr, 10));
    }
    delays->firstMs = values[0];
    delays->periodMs = values[1];
    return true;
}

bool ProcessRunsProgram(HANDLE process, const std::wstring& path)
{
    // Compared as the file system compares names: letter case aside, every
    // character counts.
    std::wstring image;
    return QueryProcessImage(process, &image) &&
           CompareStringOrdinal(image.c_str(), static_cast<int>(image.size()), path.c_str(),
                                static_cast<int>(path.size()), TRUE) == CSTR_EQUAL;
}

// The watcher's state on the thread its passes run on; only that thread touches it.
struct CProcessPanel::Watcher {
    std::unique_ptr<WatchJob> job;
    HANDLE timer = nullptr;
    // Remembers between passes, so that a pass judges only what is new.
    ProcessJudge judge;
    size_t previous = 0;
    unsigned lastSentPass = 0; // 0 before the first
    std::vector<ProcessRow> lastSent;
};

namespace {

// Waitable timers count in 100 ns; a negative time is relative to now.
LARGE_INTEGER DueIn(DWORD milliseconds)
{
    LARGE_INTEGER due;
    due.QuadPart = -10000LL * static_cast<LONGLONG>(milliseconds) - 1;
    return due;
}

} // namespace

CProcessPanel::WatchShared::WatchShared() : stop(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

CProcessPanel::WatchShared::~WatchShared()
{
    if (stop != nullptr)
        CloseHandle(stop);
}

CProcessPanel::CProcessPanel()
    : CDialog(IDD_PROCESS_PANEL),
      m_source(&SystemProcessSource(), [](const ProcessSource*) {}) // the real source lives for ever
{
}

CProcessPanel::~CProcessPanel()
{
    StopWatch();
}

void CProcessPanel::SetProcessSource(std::shared_ptr<const ProcessSource> source)
{
    m_source = std::move(source);
}

void CProcessPanel::SetAttentionWindow(HWND window, UINT message, WPARAM param)
{
    m_attention = window;
    m_attentionMessage = message;
    m_attentionParam = param;
}

// clang-format off
BEGIN_MESSAGE_TABLE(CProcessPanel, CDialog)
    ON_BN_CLICKED(IDC_PROCESS_DELETE, OnDelete)
    ON_MESSAGE(WM_PROCESS_BATCH, OnProcessBatch)
    ON_MESSAGE(WM_NOTIFYFORMAT, OnNotifyFormat)
    ON_NOTIFY(LVN_GETDISPINFOW, IDC_PROCESS_LIST, OnGetDisplayInfoW)
END_MESSAGE_TABLE()
// clang-format on

BOOL CProcessPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list = GetDlgItem(IDC_PROCESS_LIST);
    m_statusFont.Apply(*this, IDC_PROCESS_STATUS);
    SetUpReportList(m_list,
                    {{IDS_PROCESS_COLUMN_PROCESS, 200}, {IDS_PROCESS_COLUMN_SECURITY, 120}, {IDS_PROCESS_COLUMN_PATH, 500}});
    RequeryNotifyFormat(m_list);
    SetUpPanelButtons(*this, {{&m_delete, IDC_PROCESS_DELETE, IDB_PROCESS_DELETE}});

    // The list stays empty until the watcher's first pass.
    m_watch = std::make_shared<WatchShared>();
    auto* job = new WatchJob{*this,   m_attention, m_attentionMessage, m_attentionParam,
                             m_delays, m_watch,    m_source};
    if (m_watch->stop == nullptr) {
        delete job;
        return TRUE;
    }
    if (m_watchThreadId != 0)
        m_watchThread = OpenThread(THREAD_SET_CONTEXT, FALSE, m_watchThreadId);
    if (m_watchThread != nullptr && QueueUserAPC(StartWatch, m_watchThread, reinterpret_cast<ULONG_PTR>(job)))
        return TRUE;
    if (m_watchThread != nullptr)
        CloseHandle(m_watchThread);
    const DWORD own = BeginWorkerThread(OwnWatchThread, job);
    m_watchThread = own != 0 ? OpenThread(THREAD_SET_CONTEXT, FALSE, own) : nullptr;
    if (own == 0)
        delete job;
    return TRUE;
}

void CProcessPanel::OnDestroy()
{
    StopWatch();
}

void CProcessPanel::StopWatch()
{
    if (m_watch != nullptr && m_watch->stop != nullptr)
        SetEvent(m_watch->stop);
    if (m_watchThread == nullptr)
        return;
    // Queued after the watcher's start, so it finds the watcher; a thread
    // that has ended runs nothing more anyway.
    auto* shared = new std::shared_ptr<WatchShared>(m_watch);
    if (!QueueUserAPC(EndWatch, m_watchThread, reinterpret_cast<ULONG_PTR>(shared)))
        delete shared;
    CloseHandle(m_watchThread);
    m_watchThread = nullptr;
}

void CALLBACK CProcessPanel::StartWatch(ULONG_PTR job)
{
    auto* watcher = new Watcher;
    watcher->job.reset(reinterpret_cast<WatchJob*>(job));
    WatchShared& shared = *watcher->job->shared;
    watcher->timer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
    const LARGE_INTEGER due = DueIn(watcher->job->delays.firstMs);
    // Periodic, so that a pass arms nothing; a period of 0 is armed anew after each pass.
    const LONG period = static_cast<LONG>(std::min<DWORD>(watcher->job->delays.periodMs, LONG_MAX));
    if (watcher->timer == nullptr || !SetWaitableTimer(watcher->timer, &due, period, OnWatchTimer, watcher, FALSE)) {
        if (watcher->timer != nullptr)
            CloseHandle(watcher->timer);
        delete watcher;
        shared.ended = true;
        return;
    }
    shared.watcher = watcher;
}

void CALLBACK CProcessPanel::EndWatch(ULONG_PTR param)
{
    const std::unique_ptr<std::shared_ptr<WatchShared>> shared(reinterpret_cast<std::shared_ptr<WatchShared>*>(param));
    Watcher* watcher = (*shared)->watcher;
    if (watcher != nullptr) {
        // Also takes back the timer's routine if it is queued already.
        CancelWaitableTimer(watcher->timer);
        CloseHandle(watcher->timer);
        delete watcher;
    }
    (*shared)->watcher = nullptr;
    (*shared)->ended = true;
}

void CALLBACK CProcessPanel::OnWatchTimer(void* param, DWORD, DWORD)
{
    auto* watcher = static_cast<Watcher*>(param);
    const WatchJob& job = *watcher->job;
    // Stopped: the end queued after this pass's timer comes next.
    if (WaitForSingleObject(job.shared->stop, 0) != WAIT_TIMEOUT)
        return;
    const unsigned pass = job.shared->NextPass();
    std::vector<ProcessRow> rows = watcher->judge.Pass(*job.source);
    const size_t count = rows.size();
    // Most passes find what the last one found: the panel's thread is not
    // woken for them.
    const auto rebuilt = static_cast<unsigned>(InterlockedCompareExchange(&job.shared->rebuilt, 0, 0));
    if (watcher->lastSentPass == 0 || rebuilt > watcher->lastSentPass || rows != watcher->lastSent) {
        Batch batch{pass, rows};
        // The panel applies the rows on its own thread; a destroyed panel
        // makes the call return at once.
        SendMessageA(job.panel, WM_PROCESS_BATCH, 0, reinterpret_cast<LPARAM>(&batch));
        watcher->lastSent = std::move(rows);
        watcher->lastSentPass = pass;
    }
    InterlockedIncrement(&job.shared->finished);
    if (ShouldBringForward(watcher->previous, count) && job.attention != nullptr)
        PostMessageA(job.attention, job.attentionMessage, job.attentionParam, 0);
    watcher->previous = count;
    if (job.delays.periodMs == 0) {
        const LARGE_INTEGER now = DueIn(0);
        SetWaitableTimer(watcher->timer, &now, 0, OnWatchTimer, watcher, FALSE);
    }
}

UINT CProcessPanel::OwnWatchThread(void* job)
{
    const std::shared_ptr<WatchShared> shared = reinterpret_cast<WatchJob*>(job)->shared;
    StartWatch(reinterpret_cast<ULONG_PTR>(job));
    while (!shared->ended)
        SleepEx(INFINITE, TRUE);
    return 0;
}

LRESULT CProcessPanel::OnProcessBatch(WPARAM, LPARAM batch)
{
    Batch& pass = *reinterpret_cast<Batch*>(batch);
    ApplyRows(pass.pass, std::move(pass.rows));
    return 0;
}

size_t CProcessPanel::RefreshProcessList()
{
    const unsigned pass = m_watch != nullptr ? m_watch->NextPass() : m_appliedPass + 1;
    if (m_watch != nullptr)
        InterlockedExchange(&m_watch->rebuilt, static_cast<LONG>(pass));
    ApplyRows(pass, InspectProcesses(*m_source));
    return m_rows.size();
}

void CProcessPanel::ApplyRows(unsigned pass, std::vector<ProcessRow> rows)
{
    // A pass begun before the one shown may list a process already ended.
    if (pass <= m_appliedPass)
        return;
    m_appliedPass = pass;
    // Most passes find what the last one found: nothing to draw.
    if (m_drawn && rows == m_rows)
        return;
    m_drawn = true;
    m_rows = std::move(rows);
    ListView_SetItemCountEx(m_list, static_cast<int>(m_rows.size()), 0);
    ListView_RedrawItems(m_list, 0, static_cast<int>(m_rows.size()));
    SetItemText(IDC_PROCESS_STATUS, LoadResString(m_rows.empty() ? IDS_NO_THREAT_FOUND : IDS_PROCESS_AT_RISK));
}

const std::wstring& CProcessPanel::CellText(const ProcessRow& row, int column)
{
    switch (column) {
    case 0: return row.name;
    case 1: return m_stateTexts.WideText(row.verdict);
    default: return row.path;
    }
}

LRESULT CProcessPanel::OnNotifyFormat(WPARAM from, LPARAM)
{
    return m_list != nullptr && reinterpret_cast<HWND>(from) == m_list ? NFR_UNICODE : NFR_ANSI;
}

void CProcessPanel::OnGetDisplayInfoW(NMHDR* header, LRESULT*)
{
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
    if (!AsksRowText(item, m_rows.size()))
        return;
    SetRowText(item, CellText(m_rows[item.iItem], item.iSubItem));
}

void CProcessPanel::OnDelete()
{
    DeleteSelectedProcess();
}

void CProcessPanel::DeleteSelectedProcess()
{
    const int selected = ListView_GetNextItem(m_list, -1, LVNI_SELECTED);
    if (selected < 0 || static_cast<size_t>(selected) >= m_rows.size()) {
        AppMessageBox(IDS_SELECT_A_FILE);
        return;
    }
    // The row as the user saw it: a pass may replace the list while the
    // question is up.
    const ProcessRow row = m_rows[selected];
    if (AppMessageBox(WideFromAnsi(LoadResString(IDS_ASK_DELETE)) + row.name + L"?", MB_OKCANCEL) != IDOK)
        return;

    UINT outcome = IDS_STATE_DELETE_FAILED;
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, row.id);
    if (process != nullptr) {
        // Held open, the id cannot pass to another process before the check.
        const bool same = ProcessRunsProgram(process, row.path);
        if (same) {
            TerminateProcess(process, 0);
            // The file of a process still ending cannot be moved.
            WaitForSingleObject(process, m_exitWaitMs);
        }
        CloseHandle(process);
        if (same) {
            AppMessageBox(IDS_PLEASE_WAIT);
            const std::wstring file = ReachablePath(row.path);
            const std::wstring longFile = LongPathForm(file);
            SetFileAttributesW(longFile.c_str(), FILE_ATTRIBUTE_NORMAL);
            // The system may hold an ended program's file for a moment after
            // its process has signalled its end: a few tries before it fails.
            // "Deleted" only when the quarantine says the file is gone.
            for (int attempt = 0; attempt < 20; ++attempt) {
                if (QuarantineFile(file)) {
                    outcome = IDS_STATE_DELETED;
                    break;
                }
                if (GetFileAttributesW(longFile.c_str()) == INVALID_FILE_ATTRIBUTES)
                    break;
                Sleep(100);
            }
        }
    }
    AppMessageBox(outcome);
    RefreshProcessList();
}
