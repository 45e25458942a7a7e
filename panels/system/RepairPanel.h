// The system repair panel: registry repair and disk cleanup, both on worker
// threads that report their rows into the panel's one list.
#pragma once

#include "controls/ImageButton.h"
#include "framework/Dialog.h"
#include "framework/Thread.h"

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// One row of the repair panel's list: what was treated and how it went.
struct RepairRow {
    std::string content;
    UINT state;  // string number of column 1
    bool failed; // a registry repair that could not be made in full
};
using RepairRowSink = std::function<void(const RepairRow&)>;

// Where the registry repair writes. The default is the real computer; the
// machine's keys are reached in the 64-bit view, the one the shell reads.
struct RepairRoots {
    HKEY user = HKEY_CURRENT_USER;
    HKEY machine = HKEY_LOCAL_MACHINE;
    REGSAM machineView = KEY_WOW64_64KEY;
};

// The browser texts the repair writes, each within its fixed data length.
extern const char BrowserStartPage[];
extern const char BrowserSearchPage[];
// Shown when the Explorer policies key cannot be opened or created.
extern const char RepairAccessErrorText[];

// Applies the 31 repairs in order and reports one row for each. False, having
// changed nothing and reported nothing, when the current user's Explorer
// policies key can be neither opened nor created.
bool RepairRegistry(const RepairRoots& roots, const RepairRowSink& report);

// Disk cleanup. The folders swept: cookies, recent documents and the
// temporary folder, each with a trailing backslash; a folder that cannot be
// found or that the sweep must never touch is left out.
std::vector<std::string> CleanupFolders();
// The folders no sweep may empty or contain: the profile, Windows and system
// folders, with trailing backslashes.
std::vector<std::string> ProtectedFolders();
// `path` made absolute, in its long form where it exists, with a trailing
// backslash; empty when it cannot be.
std::string NormalizeFolder(const std::string& path);
// Pure: false for an empty or relative path, a drive or share root, and a
// folder that is or contains one of `protectedFolders` (all normalized).
bool IsSweepableFolder(const std::string& folder, const std::vector<std::string>& protectedFolders);
// Deletes every file below `folder` (trailing backslash), depth first, and
// reports one row per file. Links are neither entered nor deleted; folders stay.
void SweepFolder(const std::string& folder, const RepairRowSink& report);
// Deletes every entry of the browser's URL cache and reports one row per entry.
void ClearBrowserCache(const RepairRowSink& report);

class CRepairPanel : public CDialog {
public:
    CRepairPanel();

    HWND RepairList() const { return m_list; }
    // Where the registry repair writes (tests point it elsewhere).
    void SetRepairRoots(const RepairRoots& roots) { m_roots = roots; }

protected:
    BOOL OnInitDialog() override;

private:
    // What a worker reports to the panel (sent, so it waits).
    enum : UINT {
        WM_REPAIR_ROW = WM_APP + 1, // wParam: list generation, lParam: const RepairRow*
        WM_REPAIR_FINISHED,         // wParam: list generation, lParam: bring the main window forward
    };
    struct Job {
        HWND panel;
        unsigned listGeneration;
        RepairRoots roots;
        std::vector<std::string> folders;
    };

    void OnRepairRegistry();
    void OnDiskCleanup();
    // Disables both buttons and empties the list: a run has begun.
    Job* BeginRun();
    void StartWorker(WorkerProc proc, Job* job);
    static UINT RepairRegistryThreadProc(void* param);
    static UINT CleanDiskThreadProc(void* param);
    LRESULT OnRepairRow(WPARAM generation, LPARAM row);
    LRESULT OnRepairFinished(WPARAM generation, LPARAM bringForward);
    void EnableButtons(bool enable);

    void OnGetDisplayInfoA(NMHDR* header, LRESULT*);
    std::string CellText(int row, int column);
    const std::string& StateText(UINT id);

    HWND m_list = nullptr;
    HWND m_animation = nullptr;
    CImageButton m_repair;
    CImageButton m_cleanup;
    RepairRoots m_roots;
    // The rows the list shows; only the UI thread touches them.
    std::vector<RepairRow> m_rows;
    std::map<UINT, std::string> m_stateTexts;
    // Counts the lists the panel has shown; a worker's rows carry theirs.
    unsigned m_listGeneration = 0;
    bool m_running = false;

    DECLARE_MESSAGE_TABLE()
};
