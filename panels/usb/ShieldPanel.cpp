#include "panels/usb/ShieldPanel.h"

#include "drives/DrivesRes.h"
#include "drives/ShortcutFile.h"
#include "drives/Shortcuts.h"
#include "drives/ThreatRules.h"
#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "framework/Thread.h"
#include "panels/PanelButtons.h"
#include "panels/PanelsRes.h"
#include "panels/ReportList.h"
#include "panels/usb/ShieldPanelRes.h"
#include "quarantine/QuarantineStore.h"

#include <commctrl.h>

#include <objbase.h>

#include <memory>

namespace {

const char ReplugDrive[] = "Please remove your USB disk and plug it into the computer again";

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring Wide(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

std::wstring LowerWide(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

// COM for the shell's link object, for as long as an inspection runs.
class ComScope {
public:
    ComScope() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT m_result;
};

// A root shortcut that stands in for a hidden entry or starts something it
// should not. One that cannot be read is judged by its name alone.
bool IsHidingShortcut(const std::string& root, const std::string& name, const std::vector<std::string>& hiddenNames)
{
    if (ShortcutNamesHiddenEntry(name, hiddenNames))
        return true;
    std::string target, arguments;
    return ReadShortcut(root + name, target, arguments) && IsSuspiciousShortcutTarget(target, arguments, root[0]);
}

void RenameBlankFolder(const std::wstring& root, const std::wstring& name)
{
    const std::wstring from = root + name;
    for (int number = 1; number <= 99; ++number) {
        std::wstring to = root + L"Recovered files";
        if (number > 1)
            to += L" (" + std::to_wstring(number) + L")";
        if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;
        // Within one folder a rename moves nothing, and without the replace
        // flag it never takes the place of an entry made meanwhile.
        if (MoveFileExW(from.c_str(), to.c_str(), 0))
            return;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            return;
    }
}

} // namespace

void ShowHiddenRootEntries(const std::string& root, const std::vector<std::string>& keepHidden)
{
    const std::wstring wideRoot = Wide(root);
    if (wideRoot.empty())
        return;
    std::vector<std::wstring> keep;
    for (const std::string& path : keepHidden)
        keep.push_back(LowerWide(Wide(path)));
    struct Entry {
        std::wstring name;
        DWORD attributes;
    };
    std::vector<Entry> entries;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((wideRoot + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
        entries.push_back(Entry{found.cFileName, found.dwFileAttributes});
    while (FindNextFileW(find, &found));
    FindClose(find);

    const wchar_t* const systemNames[] = {L".", L"..", L"system volume information", L"$recycle.bin",
                                          L"recycler", L"recycled", L"autorun.inf", L"desktop.ini"};
    const DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    for (const Entry& entry : entries) {
        const std::wstring lower = LowerWide(entry.name);
        bool leave = false;
        for (const wchar_t* name : systemNames)
            leave = leave || lower == name;
        for (const std::wstring& path : keep)
            leave = leave || path == LowerWide(wideRoot) + lower;
        if (leave)
            continue;
        const bool blankFolder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && IsBlankName(entry.name);
        if ((entry.attributes & hiddenSystem) != hiddenSystem && !blankFolder)
            continue;
        const std::wstring path = wideRoot + entry.name;
        if ((entry.attributes & hiddenSystem) != 0) {
            DWORD shown = entry.attributes & ~(hiddenSystem | FILE_ATTRIBUTE_DIRECTORY);
            SetFileAttributesW(path.c_str(), shown != 0 ? shown : FILE_ATTRIBUTE_NORMAL);
        }
        if (blankFolder)
            RenameBlankFolder(wideRoot, entry.name);
    }
}

UINT DeleteListedThreat(const std::string& path)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!FileExists(path))
        return IDS_STATE_DELETED;
    return QuarantineFile(path.c_str()) ? IDS_STATE_DELETED : IDS_STATE_DELETE_FAILED;
}

CShieldPanel::CShieldPanel() : CDialog(IDD_SHIELD_PANEL) {}

CShieldPanel::~CShieldPanel() = default;

// clang-format off
BEGIN_MESSAGE_TABLE(CShieldPanel, CDialog)
    ON_BN_CLICKED(IDC_SHIELD_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_SHIELD_DELETE_ALL, OnDeleteAll)
    ON_MESSAGE(WM_DELETE_ALL_BUTTONS, OnDeleteAllButtons)
    ON_MESSAGE(WM_DELETE_ALL_ROW, OnDeleteAllRow)
    ON_MESSAGE(WM_DELETE_ALL_DONE, OnDeleteAllDone)
    ON_NOTIFY(LVN_GETDISPINFOA, IDC_SHIELD_LIST, OnGetDisplayInfoA)
END_MESSAGE_TABLE()
// clang-format on

BOOL CShieldPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list = GetDlgItem(IDC_SHIELD_LIST);
    m_statusFont.Apply(*this, IDC_SHIELD_STATUS);

    SetUpReportList(m_list, {{IDS_SHIELD_COLUMN_THREAT, 600}, {IDS_SHIELD_COLUMN_STATE, 135}});
    SetUpPanelButtons(*this, {{&m_delete, IDC_SHIELD_DELETE, IDB_SHIELD_DELETE},
                              {&m_deleteAll, IDC_SHIELD_DELETE_ALL, IDB_SHIELD_DELETE}});
    m_picture.SubclassDlgItem(IDC_SHIELD_PICTURE, *this);
    m_picture.AssignBitmaps(IDB_SHIELD_PICTURE, PictureTransparentColour);
    m_picture.SetBorderVisible(false);
    return TRUE;
}

bool CShieldPanel::InspectDrives(const BYTE* letters, size_t count)
{
    if (letters == nullptr || count == 0)
        return false;
    std::vector<std::string> roots;
    for (size_t i = 0; i < count; ++i)
        roots.push_back(std::string(1, static_cast<char>(letters[i])) + ":\\");
    InspectRoots(roots);
    return true;
}

void CShieldPanel::InspectRoots(const std::vector<std::string>& roots)
{
    EnableButtons(false);
    m_rowCount = 0;
    // COM only once a shortcut is to be read: most roots hold none.
    std::unique_ptr<ComScope> com;
    for (const std::string& root : roots) {
        // The whole root is listed first: a shortcut is judged against the
        // hidden entries beside it.
        std::vector<WIN32_FIND_DATAA> entries;
        WIN32_FIND_DATAA entry;
        HANDLE find = FindFirstFileA((root + "*.*").c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do
            entries.push_back(entry);
        while (FindNextFileA(find, &entry));
        FindClose(find);
        std::vector<std::string> hiddenNames;
        for (const WIN32_FIND_DATAA& listed : entries)
            if ((listed.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0)
                hiddenNames.push_back(listed.cFileName);

        bool hiding = false;
        for (const WIN32_FIND_DATAA& listed : entries) {
            // The listing already holds the attributes the rule needs; a name
            // whose full path is longer than ANSI calls take is still judged,
            // and listed with its real path.
            const std::string path = root + listed.cFileName;
            const ExtensionCode code = ClassifyPathText(path.c_str(), path.size(), listed.dwFileAttributes);
            bool threat = IsRootThreat(code, listed.dwFileAttributes);
            if (!threat && code == ExtLnk && com == nullptr)
                com = std::make_unique<ComScope>();
            if (!threat && code == ExtLnk && IsHidingShortcut(root, listed.cFileName, hiddenNames)) {
                threat = true;
                hiding = true;
            }
            if (threat)
                m_rows.insert(m_rows.begin() + m_rowCount++, ThreatRow{path, IDS_VERDICT_RISKY});
        }
        if (hiding)
            m_hidingRoots.push_back(root);
    }
    ListView_SetItemCountEx(m_list, static_cast<int>(m_rows.size()), 0);
    SetItemText(IDC_SHIELD_STATUS, ThreatSummaryText(static_cast<int>(m_rowCount)));
    EnableButtons(true);
}

void CShieldPanel::EmptyThreatList()
{
    ++m_listGeneration;
    m_rows.clear();
    m_hidingRoots.clear();
    ListView_SetItemCountEx(m_list, 0, 0);
}

std::string CShieldPanel::RowPath(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_rows.size() ? m_rows[row].path : std::string();
}

void CShieldPanel::SetRowState(int row, UINT stateText)
{
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size())
        return;
    m_rows[row].state = stateText;
    ListView_RedrawItems(m_list, row, row);
}

const std::string& CShieldPanel::StateText(UINT id)
{
    std::string& text = m_stateTexts[id];
    if (text.empty())
        text = LoadResString(id);
    return text;
}

void CShieldPanel::OnGetDisplayInfoA(NMHDR* header, LRESULT*)
{
    LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(header)->item;
    if (!AsksRowText(item, m_rows.size()))
        return;
    const ThreatRow& row = m_rows[item.iItem];
    SetRowText(item, item.iSubItem == 0 ? row.path : StateText(row.state));
}

void CShieldPanel::EnableButtons(bool enable)
{
    EnableWindow(m_delete, enable);
    EnableWindow(m_deleteAll, enable);
}

void CShieldPanel::OnDelete()
{
    const int row = ListView_GetNextItem(m_list, -1, LVNI_SELECTED);
    if (m_rows.empty()) {
        AppMessageBox(IDS_NO_THREAT_FOUND);
        return;
    }
    if (row < 0) {
        AppMessageBox(IDS_SELECT_A_FILE);
        return;
    }
    const std::string path = RowPath(row);
    if (AppMessageBox(LoadResString(IDS_ASK_DELETE) + path + "?", MB_OKCANCEL) != IDOK)
        return;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (FileExists(path))
        AppMessageBox(IDS_PLEASE_WAIT);
    const UINT state = DeleteListedThreat(path);
    // A device notification handled while the boxes were up may have emptied
    // and refilled the list: the state goes to the row of this path, if the
    // list still has one, never to whatever row now has the old number.
    SetRowState(FindRow(path), state);
}

int CShieldPanel::FindRow(const std::string& path) const
{
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].path == path)
            return static_cast<int>(row);
    return -1;
}

void CShieldPanel::OnDeleteAll()
{
    if (m_rows.empty()) {
        AppMessageBox(IDS_NO_THREAT_FOUND);
        return;
    }
    if (AppMessageBox(IDS_ASK_DELETE_ALL, MB_OKCANCEL) != IDOK)
        return;
    // Off before the worker exists, so that a quick second click cannot start
    // a second one on the same rows.
    EnableButtons(false);
    // The worker gets its own copy of the paths; it never reads the list.
    auto* job = new DeleteAllJob{*this, m_listGeneration, {}};
    for (const ThreatRow& row : m_rows)
        job->paths.push_back(row.path);
    if (BeginWorkerThread(DeleteAllThreadProc, job) == 0) {
        delete job;
        EnableButtons(true);
    }
}

UINT CShieldPanel::DeleteAllThreadProc(void* param)
{
    std::unique_ptr<DeleteAllJob> job(static_cast<DeleteAllJob*>(param));
    AppMessageBox(IDS_PLEASE_WAIT);
    for (size_t row = 0; row < job->paths.size(); ++row) {
        const RowState state{job->listGeneration, DeleteListedThreat(job->paths[row])};
        SendMessageA(job->panel, WM_DELETE_ALL_ROW, row, reinterpret_cast<LPARAM>(&state));
    }
    SendMessageA(job->panel, WM_DELETE_ALL_BUTTONS, TRUE, 0);
    SendMessageA(job->panel, WM_DELETE_ALL_DONE, job->listGeneration, 0);
    AppMessageBox(ReplugDrive);
    return 0;
}

LRESULT CShieldPanel::OnDeleteAllButtons(WPARAM enable, LPARAM)
{
    EnableButtons(enable != FALSE);
    return 0;
}

LRESULT CShieldPanel::OnDeleteAllRow(WPARAM row, LPARAM state)
{
    const RowState& update = *reinterpret_cast<const RowState*>(state);
    if (update.listGeneration == m_listGeneration)
        SetRowState(static_cast<int>(row), update.stateText);
    return 0;
}

LRESULT CShieldPanel::OnDeleteAllDone(WPARAM listGeneration, LPARAM)
{
    if (listGeneration != m_listGeneration || m_hidingRoots.empty())
        return 0;
    if (AppMessageBox(IDS_ASK_SHOW_HIDDEN_FILES, MB_OKCANCEL) != IDOK)
        return 0;
    // A device notification handled inside the question may have emptied the
    // list: its drives are then no longer the ones the user was asked about.
    if (listGeneration != m_listGeneration)
        return 0;
    std::vector<std::string> stillListed;
    for (const ThreatRow& row : m_rows)
        if (row.state != IDS_STATE_DELETED)
            stillListed.push_back(row.path);
    for (const std::string& root : m_hidingRoots)
        ShowHiddenRootEntries(root, stillListed);
    return 0;
}
