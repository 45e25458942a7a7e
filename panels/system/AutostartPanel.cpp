/*
 * Lists the values of a fixed table of registry autostart keys as rows of an owner-data list, and
 * removes one chosen entry. RefreshAutostartList empties the rows, then calls ListRunKeyValues for
 * each table key: once for a current-user key, once per machine view otherwise. That reads values
 * through the replaceable m_enumerate and keeps those IsListedValue allows. The list learns only
 * the row count, and OnGetDisplayInfoA hands out cell text from m_rows on demand.
 * DeleteAutostartEntry copies the selected row, asks the user, checks the row is still listed,
 * deletes or resets the value, and rebuilds the list.
 */
#include "panels/system/AutostartPanel.h"

#include "drives/DrivesRes.h"
#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "panels/PanelButtons.h"
#include "panels/PanelsRes.h"
#include "panels/ReportList.h"
#include "panels/system/AutostartPanelRes.h"

#include <commctrl.h>

#include <cstring>

namespace {

// The "Windows NT" keys hold many other settings: only these of their values
// start programs.
const char* const WindowsValues[] = {"load", "run", nullptr};
// Each list ends with nullptr, which is where IsListedValue stops walking it.
const char* const WinlogonValues[] = {"Shell", "Userinit", nullptr};

const char WinlogonPath[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
// PathInView inserts this after the first component of a key path.
const char Wow64Node[] = "Wow6432Node\\";

bool SameText(const std::string& a, const std::string& b)
{
    // Lengths are compared first, then exactly that many characters, locale-invariant and ignoring
    // case, so "shell" and "Shell" match.
    return a.size() == b.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(),
                                                  static_cast<int>(a.size()), b.c_str(),
                                                  static_cast<int>(b.size())) == CSTR_EQUAL;
}

bool IsListedValue(const RunKey& key, const char* name)
{
    // A key without a value list lists every one of its values.
    if (key.values == nullptr)
        return true;
    for (const char* const* value = key.values; *value != nullptr; ++value) {
        if (SameText(*value, name))
            return true;
    }
    return false;
}

HKEY RootKey(RegistryRootCode root)
{
    // Any code other than RootCurrentUser maps to HKEY_LOCAL_MACHINE.
    return root == RootCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

bool IsWindows64()
{
#ifdef _WIN64
    return true;
#else
    BOOL wow64 = FALSE;
    // A 32-bit build counts as on 64-bit Windows only when it runs under WOW64; if IsWow64Process
    // fails, it counts as not.
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}

} // namespace

// Rows appear in this table's order, key by key.
const RunKey RunKeyTable[RunKeyCount] = {
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", nullptr},
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", nullptr},
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run", nullptr},
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run", nullptr},
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", nullptr},
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", nullptr},
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce", nullptr},
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce", nullptr},
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices", nullptr},
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices", nullptr},
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx", nullptr},
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx", nullptr},
    {RootCurrentUser, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", WindowsValues},
    {RootCurrentUser, WinlogonPath, WinlogonValues},
    {RootLocalMachine, WinlogonPath, WinlogonValues},
};

std::vector<RegistryView> MachineRegistryViews()
{
    // On 32-bit Windows the one view carries no flag and no Wow6432Node path.
    if (!IsWindows64())
        return {{0, false}};
    // Both through the 64-bit view: the 32-bit view's keys are the ones below
    // Wow6432Node there, so each row's location names its key in full.
    return {{KEY_WOW64_64KEY, false}, {KEY_WOW64_64KEY, true}};
}

std::string PathInView(const std::string& path, const RegistryView& view)
{
    if (!view.redirected)
        return path;
    const size_t separator = path.find('\\');
    if (separator == std::string::npos)
        return path;
    // For example, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon" in the redirected
    // view becomes "Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon".
    return path.substr(0, separator + 1) + Wow64Node + path.substr(separator + 1);
}

std::string WinlogonDefault(RegistryRootCode root, const std::string& path, const std::string& name)
{
    if (root != RootLocalMachine)
        return std::string();
    // Only the machine Winlogon key qualifies, in its plain or its Wow6432Node form, compared
    // ignoring case.
    if (!SameText(path, WinlogonPath) && !SameText(path, PathInView(WinlogonPath, {0, true})))
        return std::string();
    if (SameText(name, "Shell"))
        return "explorer.exe";
    if (SameText(name, "Userinit")) {
        char system[MAX_PATH] = {};
        const UINT length = GetSystemDirectoryA(system, sizeof system);
        // GetSystemDirectoryA returns 0 on failure and the needed size when the buffer is too
        // small, so both cases take the fixed path.
        if (length == 0 || length >= sizeof system)
            return "C:\\Windows\\system32\\userinit.exe,";
        return std::string(system) + "\\userinit.exe,";
    }
    return std::string();
}

bool DeleteAutostartValue(const std::string& location, REGSAM viewFlag, const std::string& name)
{
    // The row's location text is turned back into root and path; an unrecognised root returns
    // false before the registry is touched.
    const ParsedLocation parsed = ParseLocation(location);
    if (parsed.root == RootNone)
        return false;
    HKEY key = nullptr;
    // viewFlag is applied again, so the write reaches the same view the row was read from.
    if (RegOpenKeyExA(RootKey(parsed.root), parsed.path.c_str(), 0, KEY_SET_VALUE | viewFlag, &key) !=
        ERROR_SUCCESS)
        return false;
    LONG result;
    const std::string fallback = WinlogonDefault(parsed.root, parsed.path, name);
    if (!fallback.empty()) {
        // Without these two nobody can log on: they go back to the system's
        // own values instead.
        result = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(fallback.c_str()),
                                static_cast<DWORD>(fallback.size() + 1));
    } else {
        result = RegDeleteValueA(key, name.c_str());
        // A value already removed, for instance by another program meanwhile, counts as deleted.
        if (result == ERROR_FILE_NOT_FOUND)
            result = ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

CAutostartPanel::CAutostartPanel()
    : CDialog(IDD_AUTOSTART_PANEL),
      m_enumerate([](HKEY key, DWORD index, char* name, DWORD* nameLength, BYTE* data, DWORD* dataLength) {
          return RegEnumValueA(key, index, name, nameLength, nullptr, nullptr, data, dataLength);
      })
{
}

// clang-format off
BEGIN_MESSAGE_TABLE(CAutostartPanel, CDialog)
    ON_BN_CLICKED(IDC_AUTOSTART_REFRESH, RefreshAutostartList)
    ON_BN_CLICKED(IDC_AUTOSTART_DELETE, DeleteAutostartEntry)
    ON_NOTIFY(LVN_GETDISPINFOA, IDC_AUTOSTART_LIST, OnGetDisplayInfoA)
END_MESSAGE_TABLE()
// clang-format on

BOOL CAutostartPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list = GetDlgItem(IDC_AUTOSTART_LIST);
    SetUpReportList(m_list, {{IDS_AUTOSTART_COLUMN_APPLICATION, 120},
                             {IDS_AUTOSTART_COLUMN_COMMAND, 400},
                             {IDS_AUTOSTART_COLUMN_LOCATION, 300}});
    SetUpPanelButtons(*this, {{&m_refresh, IDC_AUTOSTART_REFRESH, IDB_AUTOSTART_REFRESH},
                              {&m_delete, IDC_AUTOSTART_DELETE, IDB_AUTOSTART_DELETE}});
    // The rows are filled before the dialog first shows.
    RefreshAutostartList();
    return TRUE;
}

void CAutostartPanel::RefreshAutostartList()
{
    // Rows from an earlier refresh are dropped before any key is read.
    m_rows.clear();
    const std::vector<RegistryView> machineViews = MachineRegistryViews();
    for (const RunKey& key : RunKeyTable) {
        // Current-user keys are read once without a view flag; machine keys are read once per view
        // from MachineRegistryViews.
        if (key.root == RootCurrentUser) {
            ListRunKeyValues(key, {0, false});
            continue;
        }
        for (const RegistryView& view : machineViews)
            ListRunKeyValues(key, view);
    }
    // An owner-data list stores only the count; the redraw matters when the count is unchanged but
    // the rows differ.
    ListView_SetItemCountEx(m_list, static_cast<int>(m_rows.size()), 0);
    InvalidateRect(m_list, nullptr, TRUE);
}

void CAutostartPanel::ListRunKeyValues(const RunKey& runKey, const RegistryView& view)
{
    const std::string path = PathInView(runKey.path, view);
    // Built from the view's path, so a row read from the 32-bit view names its Wow6432Node key.
    const std::string location = LocationText(runKey.root, path);
    // Read access is enough to list: a user without administrator rights
    // still sees the machine's entries.
    HKEY key = nullptr;
    if (RegOpenKeyExA(RootKey(runKey.root), path.c_str(), 0, KEY_QUERY_VALUE | view.viewFlag, &key) !=
        ERROR_SUCCESS)
        return;
    // Buffers sized for the key's longest name and data, so that no value is
    // cut or skipped; a value that grew meanwhile is read again with larger ones.
    std::vector<char> name;
    std::vector<BYTE> data;
    const auto sizeBuffers = [&]() {
        DWORD longestName = 0;
        DWORD longestData = 0;
        if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                             &longestData, nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        // The reported longest name excludes the terminator, hence + 1. If that already fits, the
        // buffer doubles, so each retry grows it: for example 256 with a longest name of 100
        // becomes 512.
        const size_t nameSize = longestName + 1 > name.size() ? longestName + 1 : name.size() * 2;
        const size_t dataSize = longestData + 1 > data.size() ? longestData + 1 : data.size() * 2;
        // No buffer is made smaller than 256.
        name.resize(nameSize < 256 ? 256 : nameSize);
        data.resize(dataSize < 256 ? 256 : dataSize);
        return true;
    };
    if (!sizeBuffers()) {
        RegCloseKey(key);
        return;
    }
    int retries = 0;
    // index advances only after a value is listed or given up; a retry reads the same index again.
    for (DWORD index = 0;;) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataLength = static_cast<DWORD>(data.size());
        const LONG result = m_enumerate(key, index, name.data(), &nameLength, data.data(), &dataLength);
        // The end of the values, or an error that the next index would only
        // repeat (a key deleted meanwhile answers so for every index).
        if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA)
            break;
        // At most three resizes per index; retries is reset before the next index.
        if (result == ERROR_MORE_DATA && retries < 3 && sizeBuffers()) {
            ++retries;
            continue;
        }
        // A value that still does not fit is left out; the ones after it are
        // listed all the same.
        if (result == ERROR_SUCCESS) {
            // On success nameLength holds the characters copied, without the terminator.
            const std::string valueName(name.data(), nameLength);
            if (IsListedValue(runKey, valueName.c_str()))
                m_rows.push_back({valueName, RegistryDataText(data.data(), dataLength), location, view.viewFlag});
        }
        retries = 0;
        ++index;
    }
    RegCloseKey(key);
}

int CAutostartPanel::FindRow(const AutostartRow& row) const
{
    // A row is matched by name, location and view; the command is not compared, so a row whose
    // command changed still counts as listed.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].name == row.name && m_rows[i].location == row.location &&
            m_rows[i].viewFlag == row.viewFlag)
            return static_cast<int>(i);
    }
    return -1;
}

void CAutostartPanel::DeleteAutostartEntry()
{
    const int selected = ListView_GetNextItem(m_list, -1, LVNI_SELECTED);
    if (m_rows.empty()) {
        AppMessageBox(IDS_AUTOSTART_NO_ITEM);
        return;
    }
    if (selected < 0 || static_cast<size_t>(selected) >= m_rows.size()) {
        AppMessageBox(IDS_AUTOSTART_SELECT_ITEM);
        return;
    }
    // A copy, since a refresh during the question below may reallocate m_rows.
    const AutostartRow row = m_rows[selected];
    if (AppMessageBox(LoadResString(IDS_ASK_DELETE) + row.name + "?", MB_OKCANCEL) != IDOK)
        return;
    // The list may have been rebuilt while the question was open: the entry is
    // deleted only while it is still listed.
    if (FindRow(row) < 0)
        return;
    if (!DeleteAutostartValue(row.location, row.viewFlag, row.name))
        AppMessageBox(IDS_STATE_DELETE_FAILED);
    // The list is rebuilt even after a failure, so it shows what the registry now holds.
    RefreshAutostartList();
}

const std::string& CAutostartPanel::CellText(int row, int column) const
{
    const AutostartRow& cells = m_rows[row];
    // Column 0 is the name, 1 the command, any other the location; row is not checked here, and
    // callers check it first.
    return column == 0 ? cells.name : column == 1 ? cells.command : cells.location;
}

void CAutostartPanel::OnGetDisplayInfoA(NMHDR* header, LRESULT*)
{
    LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(header)->item;
    // Ignores requests without text, with no buffer, or for a row beyond m_rows.
    if (!AsksRowText(item, m_rows.size()))
        return;
    SetRowText(item, CellText(item.iItem, item.iSubItem));
}

