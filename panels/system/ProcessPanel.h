// The process shield panel: running processes whose program file looks planted.
#pragma once

#include "controls/ImageButton.h"
#include "framework/Dialog.h"
#include "panels/ReportList.h"
#include "panels/StatusFont.h"
#include "panels/system/ProcessVerdicts.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// The watcher's delays: the first pass comes `firstMs` after the panel
// initialises, then one pass every `periodMs`.
struct ProcessWatchDelays {
    DWORD firstMs = 5000;
    DWORD periodMs = 10000;
};

// The delays a text "first,period" names; false, leaving `delays` alone, for any other text.
bool ParseProcessWatchDelays(const std::string& text, ProcessWatchDelays* delays);

class CProcessPanel : public CDialog {
public:
    CProcessPanel();
    ~CProcessPanel() override;

    // Set before Create. Where the watcher takes its processes from.
    void SetProcessSource(std::shared_ptr<const ProcessSource> source);
    void SetWatchDelays(const ProcessWatchDelays& delays) { m_delays = delays; }
    // The thread the watcher's passes run on, one that runs
    // RunSharedMessageLoop; without one the watcher has a thread of its own.
    void SetWatchThread(DWORD threadId) { m_watchThreadId = threadId; }
    // The window the watcher posts `message` (with wParam `param`) to when the
    // user should look at the panel.
    void SetAttentionWindow(HWND window, UINT message, WPARAM param);
    // How long a delete waits for the ended process to be gone before it
    // quarantines the program file.
    void SetExitWait(DWORD milliseconds) { m_exitWaitMs = milliseconds; }

    // Rebuilds the list and the status line from a new pass; returns the row count.
    size_t RefreshProcessList();
    // Ends the selected row's process and quarantines its program file (button 1003).
    void DeleteSelectedProcess();
    // Stops the watcher; it ends after the pass it may be in. Also done when
    // the panel is destroyed.
    void StopWatch();

    HWND ProcessList() const { return m_list; }
    // Passes the watcher has finished (applied, dropped as late, or found
    // unchanged and not sent); for tests.
    unsigned WatchPassesSeen() const { return m_watch != nullptr ? static_cast<unsigned>(m_watch->finished) : 0; }

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;

private:
    // Sent by the watcher with one pass's rows; lParam: const Batch*.
    enum : UINT { WM_PROCESS_BATCH = WM_APP + 1 };

    // What the panel and its watcher share: the stop signal and the numbers
    // of the passes, so that a pass begun before a newer one is dropped.
    struct Watcher;
    struct WatchShared {
        WatchShared();
        ~WatchShared();
        WatchShared(const WatchShared&) = delete;
        WatchShared& operator=(const WatchShared&) = delete;
        HANDLE stop;
        volatile LONG passes = 0;
        unsigned NextPass() { return static_cast<unsigned>(InterlockedIncrement(&passes)); }
        volatile LONG finished = 0;
        // The number of the panel's own last rebuild of the list: the
        // watcher's next pass after it is sent even if it found what the
        // last one sent (a pass begun before the rebuild is dropped).
        volatile LONG rebuilt = 0;
        // The watcher's thread's own: its running watcher, and whether it has ended.
        Watcher* watcher = nullptr;
        bool ended = false;
    };
    struct WatchJob {
        HWND panel;
        HWND attention;
        UINT attentionMessage;
        WPARAM attentionParam;
        ProcessWatchDelays delays;
        std::shared_ptr<WatchShared> shared;
        std::shared_ptr<const ProcessSource> source;
    };
    struct Batch {
        unsigned pass;
        std::vector<ProcessRow> rows;
    };

    // The watcher's passes, on a waitable timer of the thread they run on.
    static void CALLBACK StartWatch(ULONG_PTR job);
    static void CALLBACK OnWatchTimer(void* watcher, DWORD, DWORD);
    static void CALLBACK EndWatch(ULONG_PTR shared);
    static UINT OwnWatchThread(void* job);
    LRESULT OnProcessBatch(WPARAM, LPARAM batch);
    void ApplyRows(unsigned pass, std::vector<ProcessRow> rows);
    void OnDelete();
    // The list asks for wide text: program files may bear any name.
    LRESULT OnNotifyFormat(WPARAM from, LPARAM);
    void OnGetDisplayInfoW(NMHDR* header, LRESULT*);
    const std::wstring& CellText(const ProcessRow& row, int column);

    HWND m_list = nullptr;
    CStatusFont m_statusFont;
    CImageButton m_delete;
    // The rows the list shows, with their process ids; only the UI thread touches them.
    std::vector<ProcessRow> m_rows;
    unsigned m_appliedPass = 0;
    bool m_drawn = false; // the list and status line show m_rows
    CStateTexts m_stateTexts;

    std::shared_ptr<const ProcessSource> m_source;
    std::shared_ptr<WatchShared> m_watch;
    DWORD m_watchThreadId = 0;
    HANDLE m_watchThread = nullptr; // held to queue the watcher's end to it
    ProcessWatchDelays m_delays;
    HWND m_attention = nullptr;
    UINT m_attentionMessage = 0;
    WPARAM m_attentionParam = 0;
    DWORD m_exitWaitMs = 5000;

    DECLARE_MESSAGE_TABLE()
};

// True when the process held by `process` runs the program file `path`. Ids
// are reused once a process has ended: ask the handle, not the id.
bool ProcessRunsProgram(HANDLE process, const std::wstring& path);
