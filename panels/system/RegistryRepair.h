// The registry repair: one fixed, ordered list of repairs that undo what
// malicious programs change to lock the user out, one row reported for each.
#pragma once

#include "panels/system/RepairRows.h"

#include <windows.h>

#include <cstddef>

// Where the registry repair writes. The default is the real computer; the
// machine's keys are reached in the 64-bit view, the one the shell reads.
struct RepairRoots {
    HKEY user = HKEY_CURRENT_USER;
    HKEY machine = HKEY_LOCAL_MACHINE;
    REGSAM machineView = KEY_WOW64_64KEY;
};

// The rows of the repair, by what they restore, in the order they are shown.
enum class RepairRowTag {
    FolderOptions,
    MyDocuments,
    RecentDocuments,
    History,
    Favorites,
    Help,
    Search,
    Run,
    LogOff,
    TurnOff,
    ControlPanel,
    Taskbar,
    WindowsUpdate,
    ActiveDesktop,
    FileMenu,
    NetworkDrive,
    WebView,
    DesktopIcon,
    NetworkNeighbor,
    InternetIcon,
    RightClick,
    Printer,
    Drive,
    AutoRun,
    RunProgram,
    Regedit,
    ShowHidden,
    Extensions,
    BrowserUser,
    BrowserMachine,
    Notepad,
};
// Where the row of `tag` stands in the list, counted from 0.
size_t RepairRowIndex(RepairRowTag tag);

// The browser texts the repair writes, each within its fixed data length.
extern const char BrowserStartPage[];
extern const char BrowserSearchPage[];
// Shown when the Explorer policies key cannot be opened or created.
extern const char RepairAccessErrorText[];

// Applies the 31 repairs in order and reports one row for each. False, having
// changed nothing and reported nothing, when the current user's Explorer
// policies key can be neither opened nor created.
bool RepairRegistry(const RepairRoots& roots, const RepairRowSink& report);
