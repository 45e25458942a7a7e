#include "panels/system/RepairPanel.h"

#include "drives/DrivesRes.h"
#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "panels/PanelButtons.h"
#include "panels/ReportList.h"
#include "panels/system/RepairPanelRes.h"
#include "shell/PlugwardenDlg.h"

#include <commctrl.h>
#include <shlobj.h>
#include <wininet.h>

#include <cstring>
#include <memory>

const char BrowserStartPage[] = "http://go.microsoft.com/fwlink/?LinkId=69157";
const char BrowserSearchPage[] = "http://go.microsoft.com/fwlink/?LinkId=54896";
const char RepairAccessErrorText[] = "Plugwarden failed in accessing the registry.\r\n"
                                     "Please check if the current user has right to access the registry.";

namespace {

// ---------------------------------------------------------------------------
// Registry repair

enum class RepairKey { ExplorerPolicies, SystemPolicies, ShowAll, HideFileExt, BrowserMachine, BrowserUser, TextFile };

struct RepairKeyPlace {
    bool machine;
    const char* path;
};

RepairKeyPlace PlaceOf(RepairKey key)
{
    switch (key) {
    case RepairKey::ExplorerPolicies:
        return {false, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer"};
    case RepairKey::SystemPolicies:
        return {false, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System"};
    case RepairKey::ShowAll:
        return {true, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\Folder\\Hidden\\SHOWALL"};
    case RepairKey::HideFileExt:
        return {true, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\Folder\\HideFileExt"};
    case RepairKey::BrowserMachine:
        return {true, "SOFTWARE\\Microsoft\\Internet Explorer\\Main"};
    case RepairKey::BrowserUser:
        return {false, "Software\\Microsoft\\Internet Explorer\\Main"};
    case RepairKey::TextFile:
        return {true, "SOFTWARE\\CLASSES\\txtfile\\shell\\open\\command"};
    }
    return {false, ""};
}

enum class RepairWrite { Delete, Number, Text, ExpandText };

// One action of the repair. Its outcome shows on the row it reports to: its
// own row, or for the browser and text-file actions the row whose key text
// names the key it writes.
struct RepairAction {
    RepairWrite write;
    RepairKey key;
    const char* value;
    DWORD number;
    const char* text;
    DWORD length; // fixed data length of a text: the text, its zero, zero bytes
    int reportsTo; // row number, 0 for the action's own row
};

RepairAction Delete(RepairKey key, const char* value, int reportsTo = 0)
{
    return {RepairWrite::Delete, key, value, 0, nullptr, 0, reportsTo};
}
RepairAction Number(RepairKey key, const char* value, DWORD number)
{
    return {RepairWrite::Number, key, value, number, nullptr, 0, 0};
}
RepairAction Text(RepairKey key, const char* value, const char* text, DWORD length, int reportsTo)
{
    return {RepairWrite::Text, key, value, 0, text, length, reportsTo};
}

struct RepairTableRow {
    UINT state;
    const char* keyText;
    std::vector<RepairAction> before;
    std::vector<RepairAction> after;
};

const char ExplorerText[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr int UserBrowserRow = 29;
constexpr int MachineBrowserRow = 30;
constexpr int TextFileRow = 31;
constexpr DWORD StartPageLength = 50;
constexpr DWORD SearchPageLength = 100;
constexpr DWORD WindowTitleLength = 50;
constexpr DWORD TextFileCommandLength = 50;
const char WindowTitle[] = "Microsoft Internet Explorer";
const char TextFileCommand[] = "%SystemRoot%\\system32\\NOTEPAD.EXE %1";

static_assert(sizeof BrowserStartPage <= StartPageLength, "start page within its data length");
static_assert(sizeof BrowserSearchPage <= SearchPageLength, "search page within its data length");
static_assert(sizeof WindowTitle <= WindowTitleLength, "window title within its data length");
static_assert(sizeof TextFileCommand <= TextFileCommandLength, "text-file command within its data length");

const std::vector<RepairTableRow>& RepairTable()
{
    using K = RepairKey;
    static const std::vector<RepairTableRow> table = {
        {IDS_REPAIR_FOLDER_OPTIONS, ExplorerText, {Delete(K::ExplorerPolicies, "NoFolderOptions")}, {}},
        {IDS_REPAIR_MY_DOCUMENTS, ExplorerText, {Delete(K::ExplorerPolicies, "NoRecentDocsMenu")}, {}},
        {IDS_REPAIR_RECENT_DOCUMENTS, ExplorerText, {Delete(K::ExplorerPolicies, "NoRecentDocsHistory")}, {}},
        {IDS_REPAIR_HISTORY, ExplorerText, {Delete(K::ExplorerPolicies, "ClearRecentDocsOnExit")}, {}},
        {IDS_REPAIR_FAVORITES, ExplorerText, {Delete(K::ExplorerPolicies, "NoFavoritesMenu")}, {}},
        {IDS_REPAIR_HELP, ExplorerText, {Delete(K::ExplorerPolicies, "NoSMHelp")}, {}},
        {IDS_REPAIR_SEARCH, ExplorerText, {Delete(K::ExplorerPolicies, "NoFind")}, {}},
        {IDS_REPAIR_RUN, ExplorerText, {Delete(K::ExplorerPolicies, "NoRun")}, {}},
        {IDS_REPAIR_LOG_OFF, ExplorerText, {Delete(K::ExplorerPolicies, "NoLogOff")},
         {Delete(K::ExplorerPolicies, "StartMenuLogOff")}},
        {IDS_REPAIR_TURN_OFF, ExplorerText, {Delete(K::ExplorerPolicies, "NoClose")}, {}},
        {IDS_REPAIR_CONTROL_PANEL, ExplorerText, {Delete(K::ExplorerPolicies, "NoSetFolders")}, {}},
        {IDS_REPAIR_TASKBAR, ExplorerText, {Delete(K::ExplorerPolicies, "NoSetTaskbar")},
         {Delete(K::ExplorerPolicies, "NoFolderOptions")}},
        {IDS_REPAIR_WINDOWS_UPDATE, ExplorerText, {Delete(K::ExplorerPolicies, "NoWindowsUpdate")}, {}},
        {IDS_REPAIR_ACTIVE_DESKTOP, ExplorerText, {Delete(K::ExplorerPolicies, "NoSetActiveDesktop")},
         {Delete(K::ExplorerPolicies, "NoActiveDesktop"), Delete(K::ExplorerPolicies, "NoActiveDesktopChanges")}},
        {IDS_REPAIR_FILE_MENU, ExplorerText, {Delete(K::ExplorerPolicies, "NoFileMenu")}, {}},
        {IDS_REPAIR_NETWORK_DRIVE, ExplorerText, {Delete(K::ExplorerPolicies, "NoNetConnectDisconnect")}, {}},
        {IDS_REPAIR_WEB_VIEW, ExplorerText, {Delete(K::ExplorerPolicies, "NoWebView")}, {}},
        {IDS_REPAIR_DESKTOP_ICON, ExplorerText, {Delete(K::ExplorerPolicies, "Nodesktop")}, {}},
        {IDS_REPAIR_NETWORK_NEIGHBOR, ExplorerText, {Delete(K::ExplorerPolicies, "NoNetHood")}, {}},
        {IDS_REPAIR_INTERNET_ICON, ExplorerText, {Delete(K::ExplorerPolicies, "NoInternetIcon")}, {}},
        {IDS_REPAIR_RIGHT_CLICK, ExplorerText, {Delete(K::ExplorerPolicies, "NoViewContextMenu")},
         {Delete(K::ExplorerPolicies, "NoTrayContextMenu"), Delete(K::ExplorerPolicies, "NoChangeStartMenu")}},
        {IDS_REPAIR_PRINTER, ExplorerText, {Delete(K::ExplorerPolicies, "NoAddPrinter")},
         {Delete(K::ExplorerPolicies, "NoDeletePrinter"), Delete(K::ExplorerPolicies, "NoPrinterTabs")}},
        {IDS_REPAIR_DRIVE, ExplorerText, {Delete(K::ExplorerPolicies, "NoDrives")}, {}},
        {IDS_REPAIR_AUTORUN, ExplorerText, {Number(K::ExplorerPolicies, "NoDriveTypeAutoRun", 0x95)}, {}},
        {IDS_REPAIR_RUN_PROGRAM, ExplorerText, {Delete(K::ExplorerPolicies, "RestrictRun")}, {}},
        {IDS_REPAIR_REGEDIT, "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
         {Number(K::SystemPolicies, "DisableRegistryTools", 0)}, {}},
        {IDS_REPAIR_SHOW_HIDDEN,
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\Folder\\Hidden\\SHOWALL",
         {Number(K::ShowAll, "CheckedValue", 1)}, {}},
        {IDS_REPAIR_EXTENSIONS,
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\Folder\\HideFileExt",
         {Number(K::HideFileExt, "CheckedValue", 1)}, {}},
        {IDS_REPAIR_BROWSER, "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\",
         {Text(K::BrowserMachine, "Start Page", BrowserStartPage, StartPageLength, MachineBrowserRow)},
         {
             Text(K::BrowserUser, "Start Page", BrowserStartPage, StartPageLength, UserBrowserRow),
             Text(K::BrowserMachine, "default_page_url", BrowserStartPage, StartPageLength, MachineBrowserRow),
             Text(K::BrowserUser, "default_page_url", BrowserStartPage, StartPageLength, UserBrowserRow),
             Text(K::BrowserMachine, "Search Page", BrowserSearchPage, SearchPageLength, MachineBrowserRow),
             Text(K::BrowserUser, "Search Page", BrowserSearchPage, SearchPageLength, UserBrowserRow),
             Delete(K::BrowserUser, "Settings", UserBrowserRow),
             Delete(K::BrowserUser, "Links", UserBrowserRow),
             Delete(K::BrowserUser, "SecAddSites", UserBrowserRow),
             Text(K::BrowserMachine, "Window Title", WindowTitle, WindowTitleLength, MachineBrowserRow),
             Text(K::BrowserUser, "Window Title", WindowTitle, WindowTitleLength, UserBrowserRow),
         }},
        {IDS_REPAIR_BROWSER, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\", {},
         {{RepairWrite::ExpandText, K::TextFile, "", 0, TextFileCommand, TextFileCommandLength, TextFileRow}}},
        {IDS_REPAIR_NOTEPAD, "HKEY_LOCAL_MACHINE\\SOFTWARE\\CLASSES\\txtfile\\shell\\open\\command", {}, {}},
    };
    return table;
}

LONG WriteAction(HKEY key, const RepairAction& action)
{
    switch (action.write) {
    case RepairWrite::Delete: {
        const LONG result = RegDeleteValueA(key, action.value);
        return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
    }
    case RepairWrite::Number:
        return RegSetValueExA(key, action.value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&action.number),
                              sizeof action.number);
    case RepairWrite::Text:
    case RepairWrite::ExpandText: {
        // Written from a zero-filled buffer of the fixed length.
        std::vector<BYTE> data(action.length, 0);
        const size_t textLength = std::strlen(action.text);
        if (textLength >= data.size())
            return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(data.data(), action.text, textLength);
        return RegSetValueExA(key, action.value, 0, action.write == RepairWrite::Text ? REG_SZ : REG_EXPAND_SZ,
                              data.data(), action.length);
    }
    }
    return ERROR_INVALID_PARAMETER;
}

// Runs one action; false when it failed. A key that does not exist leaves
// nothing to delete, and a missing System policies key means no policy locks
// the registry editor: neither is a failure. No key is created here.
bool RunAction(const RepairRoots& roots, HKEY explorerPolicies, const RepairAction& action)
{
    if (action.key == RepairKey::ExplorerPolicies)
        return WriteAction(explorerPolicies, action) == ERROR_SUCCESS;
    const RepairKeyPlace place = PlaceOf(action.key);
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExA(place.machine ? roots.machine : roots.user, place.path, 0,
                                      KEY_QUERY_VALUE | KEY_SET_VALUE | (place.machine ? roots.machineView : 0),
                                      &key);
    if (opened != ERROR_SUCCESS)
        return opened == ERROR_FILE_NOT_FOUND &&
               (action.write == RepairWrite::Delete || action.key == RepairKey::SystemPolicies);
    const LONG result = WriteAction(key, action);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------
// Disk cleanup

bool SameTextNoCaseAnsi(const char* a, const char* b, size_t length)
{
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, static_cast<int>(length), b,
                          static_cast<int>(length)) == CSTR_EQUAL;
}

std::string WithBackslash(std::string path)
{
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path;
}

void ReportFile(const std::string& path, const RepairRowSink& report)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    const bool deleted = DeleteFileA(path.c_str()) != FALSE;
    report({path, static_cast<UINT>(deleted ? IDS_STATE_DELETED : IDS_STATE_DELETE_FAILED), false});
}

// The first or next cache entry into `buffer`, grown when the entry needs more.
bool NextCacheEntry(HANDLE* find, std::vector<BYTE>& buffer)
{
    for (;;) {
        buffer.assign(buffer.size() < 4096 ? 4096 : buffer.size(), 0);
        auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
        entry->dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFOA);
        DWORD size = static_cast<DWORD>(buffer.size());
        bool found;
        if (*find == nullptr) {
            *find = FindFirstUrlCacheEntryA(nullptr, entry, &size);
            found = *find != nullptr;
        } else {
            found = FindNextUrlCacheEntryA(*find, entry, &size) != FALSE;
        }
        if (found)
            return true;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size())
            return false;
        buffer.resize(size);
    }
}

} // namespace

bool RepairRegistry(const RepairRoots& roots, const RepairRowSink& report)
{
    // A profile where no policy was ever set has no such key: it is made here
    // (for the autorun value); only a key that can be neither opened nor
    // created stops the repair.
    HKEY explorerPolicies = nullptr;
    if (RegCreateKeyExA(roots.user, PlaceOf(RepairKey::ExplorerPolicies).path, 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &explorerPolicies, nullptr) != ERROR_SUCCESS)
        return false;

    const std::vector<RepairTableRow>& table = RepairTable();
    // A row is shown once it is reached and every action reporting to it has run.
    std::vector<int> pending(table.size() + 1, 0);
    for (size_t row = 0; row < table.size(); ++row) {
        for (const auto* actions : {&table[row].before, &table[row].after}) {
            for (const RepairAction& action : *actions)
                ++pending[action.reportsTo != 0 ? action.reportsTo : static_cast<int>(row) + 1];
        }
    }
    std::vector<bool> failed(table.size() + 1, false);
    size_t reached = 0;
    size_t shown = 0;
    const auto run = [&](const std::vector<RepairAction>& actions, size_t row) {
        for (const RepairAction& action : actions) {
            const int reportsTo = action.reportsTo != 0 ? action.reportsTo : static_cast<int>(row) + 1;
            if (!RunAction(roots, explorerPolicies, action))
                failed[reportsTo] = true;
            --pending[reportsTo];
        }
    };
    const auto showReady = [&]() {
        while (shown < reached && pending[shown + 1] == 0) {
            report({table[shown].keyText, table[shown].state, failed[shown + 1]});
            ++shown;
        }
    };
    constexpr size_t LastExplorerRow = 25;
    for (size_t row = 0; row < table.size(); ++row) {
        run(table[row].before, row);
        reached = row + 1;
        run(table[row].after, row);
        if (row + 1 == LastExplorerRow) {
            RegCloseKey(explorerPolicies);
            explorerPolicies = nullptr;
        }
        showReady();
    }
    return true;
}

std::string NormalizeFolder(const std::string& path)
{
    if (path.empty())
        return std::string();
    char full[1024];
    const DWORD fullLength = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (fullLength == 0 || fullLength >= sizeof full)
        return std::string();
    // Short 8.3 names would hide that two paths are the same folder.
    char longPath[1024];
    const DWORD longLength = GetLongPathNameA(full, longPath, sizeof longPath);
    if (longLength > 0 && longLength < sizeof longPath)
        return WithBackslash(longPath);
    return WithBackslash(full);
}

std::vector<std::string> ProtectedFolders()
{
    std::vector<std::string> folders;
    char path[MAX_PATH];
    for (int csidl : {CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL}) {
        if (SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK)
            folders.push_back(NormalizeFolder(path));
    }
    // Where the temporary path falls back to when TMP and TEMP are unset.
    const DWORD profileLength = GetEnvironmentVariableA("USERPROFILE", path, sizeof path);
    if (profileLength > 0 && profileLength < sizeof path)
        folders.push_back(NormalizeFolder(path));
    UINT length = GetWindowsDirectoryA(path, sizeof path);
    if (length > 0 && length < sizeof path)
        folders.push_back(NormalizeFolder(path));
    length = GetSystemDirectoryA(path, sizeof path);
    if (length > 0 && length < sizeof path)
        folders.push_back(NormalizeFolder(path));
    // The program's own folder holds the quarantine.
    const DWORD moduleLength = GetModuleFileNameA(nullptr, path, sizeof path);
    if (moduleLength > 0 && moduleLength < sizeof path) {
        std::string program(path, moduleLength);
        folders.push_back(NormalizeFolder(program.substr(0, program.find_last_of('\\') + 1)));
    }
    return folders;
}

bool IsSweepableFolder(const std::string& folder, const std::vector<std::string>& protectedFolders)
{
    if (folder.size() < 4 || folder.back() != '\\')
        return false;
    if (folder.find("\\.\\") != std::string::npos || folder.find("\\..\\") != std::string::npos)
        return false;
    const bool drivePath = ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z')) &&
                           folder[1] == ':' && folder[2] == '\\';
    const bool sharePath = folder[0] == '\\' && folder[1] == '\\' && folder[2] != '?' && folder[2] != '.';
    if (!drivePath && !sharePath)
        return false;
    if (sharePath) {
        // "\\server\share\" is the root of a share.
        const size_t server = folder.find('\\', 2);
        const size_t share = server == std::string::npos ? server : folder.find('\\', server + 1);
        if (share == std::string::npos || share + 1 >= folder.size())
            return false;
    }
    for (const std::string& kept : protectedFolders) {
        if (kept.empty())
            continue;
        // The folder is the protected one or one of its ancestors.
        if (kept.size() >= folder.size() && SameTextNoCaseAnsi(kept.c_str(), folder.c_str(), folder.size()))
            return false;
    }
    return true;
}

std::vector<std::string> CleanupFolders()
{
    std::vector<std::string> found;
    char path[MAX_PATH];
    for (int csidl : {CSIDL_COOKIES, CSIDL_RECENT}) {
        if (SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE))
            found.push_back(NormalizeFolder(std::string(path) + "\\"));
    }
    char temp[500];
    const DWORD tempLength = GetTempPathA(sizeof temp, temp);
    if (tempLength > 0 && tempLength < sizeof temp)
        found.push_back(NormalizeFolder(temp));

    const std::vector<std::string> kept = ProtectedFolders();
    std::vector<std::string> folders;
    for (const std::string& folder : found) {
        if (IsSweepableFolder(folder, kept))
            folders.push_back(folder);
    }
    return folders;
}

void SweepFolder(const std::string& folder, const RepairRowSink& report)
{
    // Asked without the trailing backslash: with it, a link answers for its target.
    const std::string root = folder.size() > 3 && folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder;
    const DWORD rootAttributes = GetFileAttributesA(root.c_str());
    if (rootAttributes == INVALID_FILE_ATTRIBUTES || (rootAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return;
    // Folders still to search, the most recently found first: depth first.
    std::vector<std::string> pending;
    std::string current = folder;
    for (;;) {
        WIN32_FIND_DATAA entry;
        HANDLE find = FindFirstFileA((current + "*.*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0)
                    continue;
                // A link may lead anywhere, the user's own files included.
                if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                    continue;
                const std::string path = current + entry.cFileName;
                if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                    pending.push_back(path + "\\");
                else
                    ReportFile(path, report);
            } while (FindNextFileA(find, &entry));
            FindClose(find);
        }
        if (pending.empty())
            return;
        current = pending.back();
        pending.pop_back();
    }
}

void ClearBrowserCache(const RepairRowSink& report)
{
    std::vector<BYTE> buffer;
    HANDLE find = nullptr;
    while (NextCacheEntry(&find, buffer)) {
        const auto* entry = reinterpret_cast<const INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
        const char* url = entry->lpszSourceUrlName != nullptr ? entry->lpszSourceUrlName : "";
        const bool hasFile = entry->lpszLocalFileName != nullptr && entry->lpszLocalFileName[0] != '\0';
        const std::string content = hasFile ? entry->lpszLocalFileName : url;
        const bool deleted = DeleteUrlCacheEntryA(url) != FALSE;
        report({content, static_cast<UINT>(deleted ? IDS_CACHE_DELETED : IDS_STATE_DELETE_FAILED), false});
    }
    if (find != nullptr)
        FindCloseUrlCache(find);
}

// ---------------------------------------------------------------------------
// The panel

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
    return new Job{*this, m_listGeneration, m_roots, {}};
}

void CRepairPanel::StartWorker(WorkerProc proc, Job* job)
{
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
    std::unique_ptr<Job> job(static_cast<Job*>(param));
    const auto report = [&job](const RepairRow& row) {
        SendMessageA(job->panel, WM_REPAIR_ROW, job->listGeneration, reinterpret_cast<LPARAM>(&row));
    };
    if (!RepairRegistry(job->roots, report))
        AppMessageBox(RepairAccessErrorText);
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
    SendMessageA(job->panel, WM_REPAIR_FINISHED, job->listGeneration, TRUE);
    return 0;
}

LRESULT CRepairPanel::OnRepairRow(WPARAM generation, LPARAM row)
{
    if (generation != m_listGeneration)
        return 0;
    m_rows.push_back(*reinterpret_cast<const RepairRow*>(row));
    ListView_SetItemCountEx(m_list, static_cast<int>(m_rows.size()), LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    return 0;
}

LRESULT CRepairPanel::OnRepairFinished(WPARAM generation, LPARAM bringForward)
{
    if (generation != m_listGeneration)
        return 0;
    m_running = false;
    EnableButtons(true);
    Animate_Close(m_animation);
    InvalidateRect(m_animation, nullptr, TRUE);
    if (bringForward)
        PostMessageA(GetAncestor(*this, GA_ROOT), WM_BRING_FORWARD, PanelRepair, 0);
    return 0;
}

const std::string& CRepairPanel::StateText(UINT id)
{
    std::string& text = m_stateTexts[id];
    if (text.empty())
        text = LoadResString(id);
    return text;
}

std::string CRepairPanel::CellText(int row, int column)
{
    const RepairRow& cells = m_rows[row];
    if (column == 0)
        return cells.content;
    // A repair that could not be made in full must not read as done.
    return cells.failed ? FormatResString(IDS_REPAIR_FAILED, StateText(cells.state).c_str())
                        : StateText(cells.state);
}

void CRepairPanel::OnGetDisplayInfoA(NMHDR* header, LRESULT*)
{
    LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(header)->item;
    if (!AsksRowText(item, m_rows.size()))
        return;
    SetRowText(item, CellText(item.iItem, item.iSubItem));
}

