#include "panels/ThreatListPanel.h"

#include "drives/DrivesRes.h"
#include "drives/ThreatRules.h"
#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "framework/Thread.h"
#include "framework/WideText.h"
#include "panels/PanelsRes.h"
#include "quarantine/QuarantineStore.h"

#include <commctrl.h>

#include <memory>

namespace {

bool IsNotFound(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The folder `path` lies in, with its trailing backslash; false at the root.
bool ParentFolder(const std::wstring& path, std::wstring* folder)
{
    size_t end = path.size();
    if (end > 0 && path[end - 1] == L'\\')
        --end;
    const size_t slash = end > 0 ? path.find_last_of(L'\\', end - 1) : std::wstring::npos;
    if (slash == std::wstring::npos)
        return false;
    *folder = path.substr(0, slash + 1);
    return true;
}

// Whether the file is surely not there: "not found" for it, and for every
// folder above it up to one that can be read. A root that cannot be read (the
// drive is gone) or any other error proves nothing.
bool IsGone(const std::wstring& path)
{
    std::wstring place = path;
    for (;;) {
        if (GetFileAttributesW(LongPathForm(place).c_str()) != INVALID_FILE_ATTRIBUTES)
            return place != path;
        if (!IsNotFound(GetLastError()) || !ParentFolder(place, &place))
            return false;
    }
}

} // namespace

UINT DeleteListedThreat(const std::wstring& path)
{
    FileIdentity identity;
    const bool identified = FileIdentityOf(path, &identity);
    SetFileAttributesW(LongPathForm(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!IsGone(path))
        QuarantineFile(path);
    // What the quarantine reported is not the proof: a file can stay although
    // its deletion was reported done. A name that now opens another file (a
    // case twin on the same stick) no longer names the listed one.
    const bool gone = IsGone(path) || (identified && OpensAnotherFile(path, identity));
    return gone ? IDS_STATE_DELETED : IDS_STATE_DELETE_FAILED;
}

CThreatListPanel::CThreatListPanel(UINT templateId) : CDialog(templateId) {}

// clang-format off
BEGIN_MESSAGE_TABLE(CThreatListPanel, CDialog)
    ON_MESSAGE(WM_DELETE_ALL_ROW, OnDeleteAllRow)
    ON_MESSAGE(WM_DELETE_ALL_DONE, OnDeleteAllDone)
    ON_MESSAGE(WM_NOTIFYFORMAT, OnNotifyFormat)
END_MESSAGE_TABLE()
// clang-format on

void CThreatListPanel::SetUpThreatList(int listId, int statusId, UINT pathHeader, UINT stateHeader)
{
    m_list = GetDlgItem(listId);
    m_status = GetDlgItem(statusId);
    m_statusFont.Apply(*this, statusId);
    SetUpReportList(m_list, {{pathHeader, 600}, {stateHeader, 135}});
    RequeryNotifyFormat(m_list);
}

LRESULT CThreatListPanel::OnNotifyFormat(WPARAM from, LPARAM)
{
    // Only the list is asked to speak wide text; any other child keeps the
    // ANSI notifications an ANSI dialog gets.
    return reinterpret_cast<HWND>(from) == m_list && m_list != nullptr ? NFR_UNICODE : NFR_ANSI;
}

void CThreatListPanel::ShowThreatCount(size_t count)
{
    // Held, not looked up: looking a control up asks the window server.
    SetWindowTextA(m_status, ThreatSummaryText(static_cast<int>(count)).c_str());
}

void CThreatListPanel::InsertRow(size_t position, const std::wstring& path, UINT state)
{
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(position), ThreatRow{path, state});
}

void CThreatListPanel::AppendRows(const std::vector<std::wstring>& paths, UINT state)
{
    for (const std::wstring& path : paths)
        m_rows.push_back(ThreatRow{path, state});
}

void CThreatListPanel::ShowRowCount(DWORD flags)
{
    ListView_SetItemCountEx(m_list, static_cast<int>(m_rows.size()), flags);
}

void CThreatListPanel::EmptyRows()
{
    if (++m_listGeneration == 0)
        m_listGeneration = 1;
    m_rows.clear();
    ListView_SetItemCountEx(m_list, 0, 0);
}

int CThreatListPanel::FindRow(const std::wstring& path) const
{
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].path == path)
            return static_cast<int>(row);
    return -1;
}

void CThreatListPanel::SetRowState(int row, UINT stateText)
{
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size())
        return;
    m_rows[row].state = stateText;
    ListView_RedrawItems(m_list, row, row);
}

void CThreatListPanel::OnGetDisplayInfo(NMHDR* header, LRESULT*)
{
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
    if (!AsksRowText(item, m_rows.size()))
        return;
    const ThreatRow& row = m_rows[item.iItem];
    SetRowText(item, item.iSubItem == 0 ? row.path : m_stateTexts.WideText(row.state));
}

void CThreatListPanel::OnDelete()
{
    if (IsDeleting() || IsRunningOwnWork())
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
    const std::wstring path = m_rows[selected].path;
    const unsigned listGeneration = m_listGeneration;
    bool deleted = false;
    if (AppMessageBox(WideFromAnsi(LoadResString(IDS_ASK_DELETE)) + path + L"?", MB_OKCANCEL) == IDOK) {
        SetFileAttributesW(LongPathForm(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!IsGone(path))
            AppMessageBox(IDS_PLEASE_WAIT);
        const UINT state = DeleteListedThreat(path);
        // A device notification handled while the boxes were up may have
        // emptied and refilled the list: the state goes to the row of this
        // path, if the list still has one, never to whatever row now has the
        // old number.
        SetRowState(FindRow(path), state);
        deleted = true;
    }
    m_deletingOne = false;
    UpdateButtons();
    if (deleted)
        OnDeleteEnded(listGeneration);
}

void CThreatListPanel::OnDeleteAll()
{
    if (IsDeleting() || IsRunningOwnWork())
        return;
    if (m_rows.empty()) {
        AppMessageBox(IDS_NO_THREAT_FOUND);
        return;
    }
    if (AppMessageBox(IDS_ASK_DELETE_ALL, MB_OKCANCEL) != IDOK)
        return;
    // Counted and the buttons off before the worker exists, so that a quick
    // second click cannot start a second one; the worker deletes its own copy
    // of the paths the user confirmed and never reads the list.
    ++m_workers;
    UpdateButtons();
    auto* job = new DeleteAllJob{*this, m_listGeneration, {}};
    job->paths.reserve(m_rows.size());
    for (const ThreatRow& row : m_rows)
        job->paths.push_back(row.path);
    if (BeginWorkerThread(DeleteAllThreadProc, job) == 0) {
        delete job;
        --m_workers;
        UpdateButtons();
    }
}

UINT CThreatListPanel::DeleteAllThreadProc(void* param)
{
    const std::unique_ptr<DeleteAllJob> job(static_cast<DeleteAllJob*>(param));
    DoneReport done(job->panel, WM_DELETE_ALL_DONE, job->listGeneration);
    AppMessageBox(IDS_PLEASE_WAIT);
    for (size_t row = 0; row < job->paths.size(); ++row) {
        const std::wstring& path = job->paths[row];
        const RowState state{job->listGeneration, &path, DeleteListedThreat(path)};
        SendMessageA(job->panel, WM_DELETE_ALL_ROW, row, reinterpret_cast<LPARAM>(&state));
    }
    return 0;
}

LRESULT CThreatListPanel::OnDeleteAllRow(WPARAM row, LPARAM state)
{
    const RowState& update = *reinterpret_cast<const RowState*>(state);
    if (update.listGeneration != m_listGeneration)
        return 0;
    // The row keeps its number within one list; looked up by path only if not.
    const bool same = row < m_rows.size() && m_rows[row].path == *update.path;
    SetRowState(same ? static_cast<int>(row) : FindRow(*update.path), update.stateText);
    return 0;
}

LRESULT CThreatListPanel::OnDeleteAllDone(WPARAM listGeneration, LPARAM)
{
    if (m_workers > 0)
        --m_workers;
    UpdateButtons();
    OnDeleteAllEnded(static_cast<unsigned>(listGeneration));
    return 0;
}

void CThreatListPanel::OnDeleteAllEnded(unsigned) {}

void CThreatListPanel::OnDeleteEnded(unsigned) {}
