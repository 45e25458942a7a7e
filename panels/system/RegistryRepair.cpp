/*
 * Resets a fixed set of registry values: shell policy values are deleted or set, folder-view
 * options are set, and browser pages and the text-file open command are rewritten. RepairTable
 * lists the rows in display order, each with actions run before and after the row counts as
 * reached, and an action may report its outcome to another row. RepairRegistry holds the per-user
 * Explorer policies key open and runs every row in table order, closing that key after its last
 * use. RunAction opens any other key for each action, and each row goes to the report sink, in
 * table order, once every action reporting to it has run.
 */
#include "panels/system/RegistryRepair.h"

#include "panels/system/RepairPanelRes.h"

#include <algorithm>
#include <cstring>
#include <vector>

// These texts are written as REG_SZ data of a fixed length (StartPageLength, SearchPageLength);
// the static_asserts below check that each text and its zero fit.
const char BrowserStartPage[] = "http://go.microsoft.com/fwlink/?LinkId=69157";
const char BrowserSearchPage[] = "http://go.microsoft.com/fwlink/?LinkId=54896";
const char RepairAccessErrorText[] = "Plugwarden failed in accessing the registry.\r\n"
                                     "Please check if the current user has right to access the registry.";

namespace {

// PlaceOf maps each key to a root and a path, except that RunAction never opens ExplorerPolicies:
// it writes through the handle RepairRegistry holds.
enum class RepairKey { ExplorerPolicies, SystemPolicies, ShowAll, HideFileExt, BrowserMachine, BrowserUser, TextFile };

// When machine is true the path is opened under roots.machine with roots.machineView added to the
// access; otherwise it is opened under roots.user.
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
    // Not reached for any listed RepairKey; it keeps every path of the switch returning a value.
    return {false, ""};
}

// Delete counts an absent value as done; Number writes REG_DWORD; Text and ExpandText write REG_SZ
// or REG_EXPAND_SZ.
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
    bool reportsElsewhere;
    // Read only when reportsElsewhere is true; the own-row helpers fill it with FolderOptions,
    // which is then ignored.
    RepairRowTag reportsTo; // the row it reports to when not its own
};

// Delete and Number report to the row that holds them; the "For" forms name the row they report
// to.
RepairAction Delete(RepairKey key, const char* value)
{
    return {RepairWrite::Delete, key, value, 0, nullptr, 0, false, RepairRowTag::FolderOptions};
}
RepairAction DeleteFor(RepairRowTag row, RepairKey key, const char* value)
{
    return {RepairWrite::Delete, key, value, 0, nullptr, 0, true, row};
}
RepairAction Number(RepairKey key, const char* value, DWORD number)
{
    return {RepairWrite::Number, key, value, number, nullptr, 0, false, RepairRowTag::FolderOptions};
}
RepairAction TextFor(RepairRowTag row, RepairKey key, const char* value, const char* text, DWORD length)
{
    return {RepairWrite::Text, key, value, 0, text, length, true, row};
}
RepairAction ExpandTextFor(RepairRowTag row, RepairKey key, const char* value, const char* text, DWORD length)
{
    return {RepairWrite::ExpandText, key, value, 0, text, length, true, row};
}

// A row is reported once it has been reached and every action counted against it has run,
// whichever row holds those actions.
struct RepairTableRow {
    RepairRowTag tag;
    UINT state;
    const char* keyText;
    std::vector<RepairAction> before;
    std::vector<RepairAction> after;
};

const char ExplorerText[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
// These are fixed data sizes, with zero bytes after the text and its terminator. TextFileCommand,
// for example, is 36 characters, 37 bytes with its zero, and 50 bytes are written.
constexpr DWORD StartPageLength = 50;
constexpr DWORD SearchPageLength = 100;
constexpr DWORD WindowTitleLength = 50;
constexpr DWORD TextFileCommandLength = 50;
const char WindowTitle[] = "Microsoft Internet Explorer";
const char TextFileCommand[] = "%SystemRoot%\\system32\\NOTEPAD.EXE %1";

// sizeof includes the terminating zero, so each check covers the text plus its zero; WriteAction
// still checks again at run time.
static_assert(sizeof BrowserStartPage <= StartPageLength, "start page within its data length");
static_assert(sizeof BrowserSearchPage <= SearchPageLength, "search page within its data length");
static_assert(sizeof WindowTitle <= WindowTitleLength, "window title within its data length");
static_assert(sizeof TextFileCommand <= TextFileCommandLength, "text-file command within its data length");

// The table is built on the first call and kept. Each tag appears once, and row order is the order
// of running and of reporting.
const std::vector<RepairTableRow>& RepairTable()
{
    using K = RepairKey;
    using T = RepairRowTag;
    // The browser rows chain: BrowserUser's before action and three of its after actions report to
    // BrowserMachine, and BrowserMachine's only action reports to Notepad, which has no actions of
    // its own.
    static const std::vector<RepairTableRow> table = {
        {T::FolderOptions, IDS_REPAIR_FOLDER_OPTIONS, ExplorerText, {Delete(K::ExplorerPolicies, "NoFolderOptions")}, {}},
        {T::MyDocuments, IDS_REPAIR_MY_DOCUMENTS, ExplorerText, {Delete(K::ExplorerPolicies, "NoRecentDocsMenu")}, {}},
        {T::RecentDocuments, IDS_REPAIR_RECENT_DOCUMENTS, ExplorerText, {Delete(K::ExplorerPolicies, "NoRecentDocsHistory")}, {}},
        {T::History, IDS_REPAIR_HISTORY, ExplorerText, {Delete(K::ExplorerPolicies, "ClearRecentDocsOnExit")}, {}},
        {T::Favorites, IDS_REPAIR_FAVORITES, ExplorerText, {Delete(K::ExplorerPolicies, "NoFavoritesMenu")}, {}},
        {T::Help, IDS_REPAIR_HELP, ExplorerText, {Delete(K::ExplorerPolicies, "NoSMHelp")}, {}},
        {T::Search, IDS_REPAIR_SEARCH, ExplorerText, {Delete(K::ExplorerPolicies, "NoFind")}, {}},
        {T::Run, IDS_REPAIR_RUN, ExplorerText, {Delete(K::ExplorerPolicies, "NoRun")}, {}},
        {T::LogOff, IDS_REPAIR_LOG_OFF, ExplorerText, {Delete(K::ExplorerPolicies, "NoLogOff")},
         {Delete(K::ExplorerPolicies, "StartMenuLogOff")}},
        {T::TurnOff, IDS_REPAIR_TURN_OFF, ExplorerText, {Delete(K::ExplorerPolicies, "NoClose")}, {}},
        {T::ControlPanel, IDS_REPAIR_CONTROL_PANEL, ExplorerText, {Delete(K::ExplorerPolicies, "NoSetFolders")}, {}},
        {T::Taskbar, IDS_REPAIR_TASKBAR, ExplorerText, {Delete(K::ExplorerPolicies, "NoSetTaskbar")},
         {Delete(K::ExplorerPolicies, "NoFolderOptions")}},
        {T::WindowsUpdate, IDS_REPAIR_WINDOWS_UPDATE, ExplorerText, {Delete(K::ExplorerPolicies, "NoWindowsUpdate")}, {}},
        {T::ActiveDesktop, IDS_REPAIR_ACTIVE_DESKTOP, ExplorerText, {Delete(K::ExplorerPolicies, "NoSetActiveDesktop")},
         {Delete(K::ExplorerPolicies, "NoActiveDesktop"), Delete(K::ExplorerPolicies, "NoActiveDesktopChanges")}},
        {T::FileMenu, IDS_REPAIR_FILE_MENU, ExplorerText, {Delete(K::ExplorerPolicies, "NoFileMenu")}, {}},
        {T::NetworkDrive, IDS_REPAIR_NETWORK_DRIVE, ExplorerText, {Delete(K::ExplorerPolicies, "NoNetConnectDisconnect")}, {}},
        {T::WebView, IDS_REPAIR_WEB_VIEW, ExplorerText, {Delete(K::ExplorerPolicies, "NoWebView")}, {}},
        {T::DesktopIcon, IDS_REPAIR_DESKTOP_ICON, ExplorerText, {Delete(K::ExplorerPolicies, "Nodesktop")}, {}},
        {T::NetworkNeighbor, IDS_REPAIR_NETWORK_NEIGHBOR, ExplorerText, {Delete(K::ExplorerPolicies, "NoNetHood")}, {}},
        {T::InternetIcon, IDS_REPAIR_INTERNET_ICON, ExplorerText, {Delete(K::ExplorerPolicies, "NoInternetIcon")}, {}},
        {T::RightClick, IDS_REPAIR_RIGHT_CLICK, ExplorerText, {Delete(K::ExplorerPolicies, "NoViewContextMenu")},
         {Delete(K::ExplorerPolicies, "NoTrayContextMenu"), Delete(K::ExplorerPolicies, "NoChangeStartMenu")}},
        {T::Printer, IDS_REPAIR_PRINTER, ExplorerText, {Delete(K::ExplorerPolicies, "NoAddPrinter")},
         {Delete(K::ExplorerPolicies, "NoDeletePrinter"), Delete(K::ExplorerPolicies, "NoPrinterTabs")}},
        {T::Drive, IDS_REPAIR_DRIVE, ExplorerText, {Delete(K::ExplorerPolicies, "NoDrives")}, {}},
        {T::AutoRun, IDS_REPAIR_AUTORUN, ExplorerText, {Number(K::ExplorerPolicies, "NoDriveTypeAutoRun", 0x95)}, {}},
        {T::RunProgram, IDS_REPAIR_RUN_PROGRAM, ExplorerText, {Delete(K::ExplorerPolicies, "RestrictRun")}, {}},
        {T::Regedit, IDS_REPAIR_REGEDIT, "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
         {Number(K::SystemPolicies, "DisableRegistryTools", 0)}, {}},
        {T::ShowHidden, IDS_REPAIR_SHOW_HIDDEN,
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\Folder\\Hidden\\SHOWALL",
         {Number(K::ShowAll, "CheckedValue", 1)}, {}},
        {T::Extensions, IDS_REPAIR_EXTENSIONS,
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\Folder\\HideFileExt",
         {Number(K::HideFileExt, "CheckedValue", 1)}, {}},
        {T::BrowserUser, IDS_REPAIR_BROWSER, "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\",
         {TextFor(T::BrowserMachine, K::BrowserMachine, "Start Page", BrowserStartPage, StartPageLength)},
         {
             TextFor(T::BrowserUser, K::BrowserUser, "Start Page", BrowserStartPage, StartPageLength),
             TextFor(T::BrowserMachine, K::BrowserMachine, "default_page_url", BrowserStartPage, StartPageLength),
             TextFor(T::BrowserUser, K::BrowserUser, "default_page_url", BrowserStartPage, StartPageLength),
             TextFor(T::BrowserMachine, K::BrowserMachine, "Search Page", BrowserSearchPage, SearchPageLength),
             TextFor(T::BrowserUser, K::BrowserUser, "Search Page", BrowserSearchPage, SearchPageLength),
             DeleteFor(T::BrowserUser, K::BrowserUser, "Settings"),
             DeleteFor(T::BrowserUser, K::BrowserUser, "Links"),
             DeleteFor(T::BrowserUser, K::BrowserUser, "SecAddSites"),
             TextFor(T::BrowserMachine, K::BrowserMachine, "Window Title", WindowTitle, WindowTitleLength),
             TextFor(T::BrowserUser, K::BrowserUser, "Window Title", WindowTitle, WindowTitleLength),
         }},
        {T::BrowserMachine, IDS_REPAIR_BROWSER, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\", {},
         {ExpandTextFor(T::Notepad, K::TextFile, "", TextFileCommand, TextFileCommandLength)}},
        {T::Notepad, IDS_REPAIR_NOTEPAD, "HKEY_LOCAL_MACHINE\\SOFTWARE\\CLASSES\\txtfile\\shell\\open\\command", {}, {}},
    };
    return table;
}

// Returns the registry call's error code; deleting a value that is already absent counts as
// success.
LONG WriteAction(HKEY key, const RepairAction& action)
{
    switch (action.write) {
    case RepairWrite::Delete: {
        const LONG result = RegDeleteValueA(key, action.value);
        return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
    }
    case RepairWrite::Number:
        // The four bytes of the stored DWORD are written as they are.
        return RegSetValueExA(key, action.value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&action.number),
                              sizeof action.number);
    case RepairWrite::Text:
    case RepairWrite::ExpandText: {
        // Written from a zero-filled buffer of the fixed length.
        std::vector<BYTE> data(action.length, 0);
        // Text that leaves no room for its terminating zero is refused. The 36-character text-file
        // command against its length of 50 passes this check.
        const size_t textLength = std::strlen(action.text);
        if (textLength >= data.size())
            return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(data.data(), action.text, textLength);
        // The whole fixed length is written, so the stored data carries zero bytes after the
        // terminator.
        return RegSetValueExA(key, action.value, 0, action.write == RepairWrite::Text ? REG_SZ : REG_EXPAND_SZ,
                              data.data(), action.length);
    }
    }
    // Reached only for a value outside RepairWrite.
    return ERROR_INVALID_PARAMETER;
}

// Runs one action; false when it failed. A key that does not exist leaves
// nothing to delete, and a missing System policies key means no policy locks
// the registry editor: neither is a failure. No key is created here.
bool RunAction(const RepairRoots& roots, HKEY explorerPolicies, const RepairAction& action)
{
    // This uses the handle held by RepairRegistry, which is closed and set to null after
    // LastExplorerRow, so no later row may hold such an action.
    if (action.key == RepairKey::ExplorerPolicies)
        return WriteAction(explorerPolicies, action) == ERROR_SUCCESS;
    const RepairKeyPlace place = PlaceOf(action.key);
    HKEY key = nullptr;
    // The key is opened, not created, and only for querying and setting values.
    const LONG opened = RegOpenKeyExA(place.machine ? roots.machine : roots.user, place.path, 0,
                                      KEY_QUERY_VALUE | KEY_SET_VALUE | (place.machine ? roots.machineView : 0),
                                      &key);
    // A missing key passes only for a delete or for the System policies key; any other open error,
    // or a missing browser or text-file key, marks the action failed.
    if (opened != ERROR_SUCCESS)
        return opened == ERROR_FILE_NOT_FOUND &&
               (action.write == RepairWrite::Delete || action.key == RepairKey::SystemPolicies);
    const LONG result = WriteAction(key, action);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// The row an action reports to: its own, or the one it names.
size_t ReportRow(const RepairAction& action, size_t ownRow)
{
    // RepairRowIndex returns table.size() for a tag not in the table; every tag that actions name
    // here is in it.
    return action.reportsElsewhere ? RepairRowIndex(action.reportsTo) : ownRow;
}

// The last row with an action on the Explorer policies key, after which it is closed.
size_t LastExplorerRow(const std::vector<RepairTableRow>& table)
{
    // This starts at 0, so if no row used the key it would be closed after row 0. With the table
    // as it stands, the last such row is RunProgram, row 24 of 31.
    size_t last = 0;
    for (size_t row = 0; row < table.size(); ++row) {
        for (const auto* actions : {&table[row].before, &table[row].after}) {
            for (const RepairAction& action : *actions) {
                if (action.key == RepairKey::ExplorerPolicies)
                    last = row;
            }
        }
    }
    return last;
}

} // namespace

// This is a linear search over the table; a tag that is not found yields table.size().
size_t RepairRowIndex(RepairRowTag tag)
{
    const std::vector<RepairTableRow>& table = RepairTable();
    const auto found =
        std::find_if(table.begin(), table.end(), [tag](const RepairTableRow& row) { return row.tag == tag; });
    return static_cast<size_t>(found - table.begin());
}

// Returns false only when the Explorer policies key can neither be opened nor created, and then
// nothing is reported; a failed action only sets its row's failed flag.
bool RepairRegistry(const RepairRoots& roots, const RepairRowSink& report)
{
    // A profile where no policy was ever set has no such key: it is made here
    // (for the autorun value); only a key that can be neither opened nor
    // created stops the repair.
    HKEY explorerPolicies = nullptr;
    // The key is created under roots.user with the same query-and-set access that RunAction uses
    // for the other keys.
    if (RegCreateKeyExA(roots.user, PlaceOf(RepairKey::ExplorerPolicies).path, 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &explorerPolicies, nullptr) != ERROR_SUCCESS)
        return false;

    const std::vector<RepairTableRow>& table = RepairTable();
    // A row is shown once it is reached and every action reporting to it has run.
    std::vector<int> pending(table.size(), 0);
    // Every count is taken before anything runs, so a row that another row's actions report to
    // starts with work pending. For example, BrowserMachine starts at 4 and Notepad at 1.
    for (size_t row = 0; row < table.size(); ++row) {
        for (const auto* actions : {&table[row].before, &table[row].after}) {
            for (const RepairAction& action : *actions)
                ++pending[ReportRow(action, row)];
        }
    }
    std::vector<bool> failed(table.size(), false);
    size_t reached = 0;
    size_t shown = 0;
    // The count is decremented even when the action fails, so a failure marks its row without
    // holding the row back.
    const auto run = [&](const std::vector<RepairAction>& actions, size_t row) {
        for (const RepairAction& action : actions) {
            const size_t reportsTo = ReportRow(action, row);
            if (!RunAction(roots, explorerPolicies, action))
                failed[reportsTo] = true;
            --pending[reportsTo];
        }
    };
    // Rows are reported strictly in table order. The loop stops at the first row that is unreached
    // or still pending, so a ready row behind it waits.
    const auto showReady = [&]() {
        while (shown < reached && pending[shown] == 0) {
            report({table[shown].keyText, table[shown].state, failed[shown]});
            ++shown;
        }
    };
    const size_t lastExplorerRow = LastExplorerRow(table);
    // Trace the browser rows: after row 28 runs, rows 28 and 29 both have no actions pending, but
    // only 28 is reached. Row 29 is shown after its own iteration, and Notepad (row 30), already
    // at zero, is shown last.
    for (size_t row = 0; row < table.size(); ++row) {
        run(table[row].before, row);
        // The row counts as reached from here. showReady is called only at the end of the
        // iteration, after the row's after actions have run.
        reached = row + 1;
        run(table[row].after, row);
        // Closed right after the last row that writes through it, so the handle is not held while
        // the later rows run.
        if (row == lastExplorerRow) {
            RegCloseKey(explorerPolicies);
            explorerPolicies = nullptr;
        }
        showReady();
    }
    // Each action decrements exactly the count it raised, and the last iteration reaches every
    // row, so every row has been reported once by this point.
    return true;
}
