/*
 * Shows the quarantine folder's files in a virtual list view, and restores or empties them.
 * ReloadList fills m_rows, and the list then asks for each cell's text through LVN_GETDISPINFOW.
 * Restore and empty both act on m_rows. Emptying runs on a worker thread that gets its own copy of
 * the paths and posts WM_EMPTY_DONE back. m_emptying keeps restore and a second empty out until
 * OnEmptyDone reloads the list and clears it.
 */
#include "quarantine/QuarantinePanel.h"

#include "drives/DrivesRes.h"
#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "framework/Thread.h"
#include "framework/WideText.h"
#include "panels/PanelButtons.h"
#include "panels/PanelsRes.h"
#include "panels/ReportList.h"
#include "quarantine/QuarantinePanelRes.h"

#include <commctrl.h>

#include <memory>

CQuarantinePanel::CQuarantinePanel() : CDialog(IDD_QUARANTINE_PANEL) {}

// clang-format off
BEGIN_MESSAGE_TABLE(CQuarantinePanel, CDialog)
    ON_BN_CLICKED(IDC_QUARANTINE_REFRESH, OnRefresh)
    ON_BN_CLICKED(IDC_QUARANTINE_RESTORE, OnRestore)
    ON_BN_CLICKED(IDC_QUARANTINE_EMPTY, OnEmpty)
    ON_MESSAGE(WM_EMPTY_DONE, OnEmptyDone)
    ON_NOTIFY(LVN_GETDISPINFOW, IDC_QUARANTINE_LIST, OnGetDisplayInfo)
    ON_MESSAGE(WM_NOTIFYFORMAT, OnNotifyFormat)
END_MESSAGE_TABLE()
// clang-format on

void CQuarantinePanel::SetFolders(const std::string& programFolder, const std::string& desktopFolder)
{
    // Held in wide text, the form the store's calls take; m_foldersSet makes ReloadList and
    // Restore use these folders in place of the defaults.
    m_programFolder = WideFromAnsi(programFolder);
    m_desktopFolder = WideFromAnsi(desktopFolder);
    m_foldersSet = true;
}

BOOL CQuarantinePanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list = GetDlgItem(IDC_QUARANTINE_LIST);
    SetUpReportList(m_list, {{IDS_QUARANTINE_COLUMN_ORIGIN, 410}, {IDS_QUARANTINE_COLUMN_QUARANTINE, 410}});
    // The dialog first asked about the format while m_list was still null, so OnNotifyFormat
    // answered ANSI then; asking again now that m_list is set lets the list get NFR_UNICODE.
    RequeryNotifyFormat(m_list);
    SetUpPanelButtons(*this,
                      {{&m_refresh, IDC_QUARANTINE_REFRESH, IDB_QUARANTINE_REFRESH, IDS_TIP_QUARANTINE_REFRESH},
                       {&m_restore, IDC_QUARANTINE_RESTORE, IDB_QUARANTINE_RESTORE, IDS_TIP_QUARANTINE_RESTORE},
                       {&m_empty, IDC_QUARANTINE_EMPTY, IDB_QUARANTINE_EMPTY, IDS_TIP_QUARANTINE_EMPTY}});
    // Fills the list once its columns exist; the buttons are disabled around the load.
    OnRefresh();
    return TRUE;
}

void CQuarantinePanel::EnableButtons(bool enable)
{
    EnableWindow(m_refresh, enable);
    EnableWindow(m_restore, enable);
    EnableWindow(m_empty, enable);
}

void CQuarantinePanel::ReloadList()
{
    // A quarantine folder that cannot be made gives an empty list, silently.
    std::wstring folder;
    const bool haveFolder = m_foldersSet ? GetQuarantineFolder(m_programFolder, &folder)
                                         : GetQuarantineFolder(&folder);
    m_rows = haveFolder ? ListQuarantine(folder) : std::vector<WideQuarantineEntry>();
    // The list is virtual: only the row count is given, each cell is read from m_rows on demand,
    // and the redraw makes rows already shown ask again.
    ListView_SetItemCountEx(m_list, static_cast<int>(m_rows.size()), 0);
    InvalidateRect(m_list, nullptr, FALSE);
}

void CQuarantinePanel::OnRefresh()
{
    EnableButtons(false);
    ReloadList();
    EnableButtons(true);
}

LRESULT CQuarantinePanel::OnNotifyFormat(WPARAM from, LPARAM)
{
    // The list shows names from outside in wide text; the buttons' tips keep
    // the ANSI notifications.
    return reinterpret_cast<HWND>(from) == m_list && m_list != nullptr ? NFR_UNICODE : NFR_ANSI;
}

void CQuarantinePanel::OnGetDisplayInfo(NMHDR* header, LRESULT*)
{
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
    if (!AsksRowText(item, m_rows.size()))
        return;
    const WideQuarantineEntry& row = m_rows[item.iItem];
    // Column 0 shows the origin, and any other column the quarantine file's path.
    SetRowText(item, item.iSubItem == 0 ? row.origin : row.path);
}

int CQuarantinePanel::Restore(const std::wstring& quarantinePath) const
{
    if (m_foldersSet)
        return RestoreQuarantined(quarantinePath, m_desktopFolder);
    return RestoreQuarantined(quarantinePath);
}

void CQuarantinePanel::OnRestore()
{
    // A running empty works from its own copy of the paths and may delete the file this would
    // restore, so restore waits until it is done.
    if (m_emptying)
        return;
    // Read before any message box and checked against m_rows below; -1 means no row is selected.
    const int selected = ListView_GetNextItem(m_list, -1, LVNI_SELECTED);
    EnableButtons(false);
    if (m_rows.empty()) {
        AppMessageBox(IDS_QUARANTINE_NOTHING_FOUND);
    } else if (selected < 0 || static_cast<size_t>(selected) >= m_rows.size()) {
        AppMessageBox(IDS_SELECT_A_FILE);
    } else {
        // The row's own file is restored, whatever the list holds once the
        // question is answered.
        const WideQuarantineEntry row = m_rows[selected];
        if (AppMessageBox(WideFromAnsi(LoadResString(IDS_ASK_RESTORE)) + row.origin + L"?", MB_OKCANCEL) == IDOK) {
            // LongPathForm lets paths past MAX_PATH be checked; a file deleted since the last
            // reload gets its own message, not a failed restore.
            if (GetFileAttributesW(LongPathForm(row.path).c_str()) == INVALID_FILE_ATTRIBUTES) {
                AppMessageBox(IDS_RESTORE_ABSENT);
            } else {
                // Restore's result picks the message: 0 failed, 1 restored, 2 restored to the
                // desktop. Any other value, e.g. -1, shows as a failure.
                const UINT outcome[] = {IDS_RESTORE_FAILED, IDS_RESTORE_SUCCEEDED, IDS_RESTORE_TO_DESKTOP};
                const int result = Restore(row.path);
                AppMessageBox(outcome[result >= 0 && result <= 2 ? result : 0]);
            }
        }
    }
    EnableButtons(true);
}

void CQuarantinePanel::OnEmpty()
{
    if (m_emptying)
        return;
    if (m_rows.empty()) {
        AppMessageBox(IDS_QUARANTINE_NOTHING_FOUND);
        return;
    }
    if (AppMessageBox(IDS_ASK_EMPTY, MB_OKCANCEL) != IDOK)
        return;
    // Disabled here, before the worker exists; the worker deletes a copy of
    // the listed paths and never reads the list.
    m_emptying = true;
    EnableButtons(false);
    // The job carries the panel window and its own copy of the paths. The worker owns it once
    // started, so it is deleted here only when the thread could not begin.
    auto* job = new EmptyJob{*this, {}};
    for (const WideQuarantineEntry& row : m_rows)
        job->paths.push_back(row.path);
    if (BeginWorkerThread(EmptyThreadProc, job) == 0) {
        delete job;
        m_emptying = false;
        EnableButtons(true);
    }
}

UINT CQuarantinePanel::EmptyThreadProc(void* param)
{
    // The job is freed by the unique_ptr on every way out of the thread.
    const std::unique_ptr<EmptyJob> job(static_cast<EmptyJob*>(param));
    AppMessageBox(IDS_PLEASE_WAIT);
    const bool allDeleted = EmptyQuarantine(job->paths);
    // The result goes back to the UI thread as a posted message, since only that thread touches
    // m_rows and the buttons.
    PostMessageA(job->panel, WM_EMPTY_DONE, allDeleted, 0);
    return 0;
}

LRESULT CQuarantinePanel::OnEmptyDone(WPARAM allDeleted, LPARAM)
{
    // Reloads before reporting, so the list shows whatever was left undeleted.
    ReloadList();
    AppMessageBox(allDeleted ? IDS_EMPTY_COMPLETED : IDS_STATE_DELETE_FAILED);
    m_emptying = false;
    EnableButtons(true);
    return 0;
}
