// The drive scan panel: every file of every USB drive on demand, judged by the
// deep-scan rule, listed as "Suspicious" and deleted into quarantine.
#pragma once

#include "controls/ImageButton.h"
#include "framework/Dialog.h"
#include "panels/StatusFont.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Sent to the scan panel before anything locks a drive (safe removal): stops
// a running scan and waits for its thread to end, at most wParam
// milliseconds. Returns TRUE when no scan runs any more, FALSE when one still
// does after the wait.
constexpr UINT WM_STOP_SCAN = WM_APP + 0x100;

// The roots ("E:\\") a scan walks, asked for on the scan's worker thread.
using ScanRootSource = std::function<std::vector<std::string>()>;

class CScanPanel : public CDialog {
public:
    CScanPanel();
    ~CScanPanel() override;

    // The roots later scans walk instead of the USB drives' (a copy goes to
    // each scan's worker).
    void SetRootSource(ScanRootSource source) { m_rootSource = std::move(source); }
    HWND FileList() const { return m_list; }
    bool IsScanning() const { return m_state == State::Scanning; }
    bool IsDeletingAll() const { return m_state == State::DeletingAll; }
    // The thread id of the last scan started, 0 before the first.
    DWORD ScanThreadId() const { return m_scanThreadId; }

    // Rows a worker sends at most in one message.
    static constexpr size_t RowBatchCount = 256;
    // A row found this long after the last batch is sent at once.
    static constexpr DWORD RowBatchDelayMs = 100;

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;

private:
    enum class State { Idle, Scanning, DeletingAll };

    // What the workers report to the panel. Sent messages make the worker wait
    // until the UI thread has taken the data; the last one of each job is posted.
    enum : UINT {
        WM_SCAN_BEGIN = WM_APP + 1, // sent; returns the new list generation
        WM_SCAN_ROWS,               // sent; wParam: generation, lParam: const std::vector<std::string>*
        WM_SCAN_DONE,               // posted; wParam: rows found
        WM_DELETE_ALL_ROW,          // sent; wParam: row, lParam: const RowState*
        WM_DELETE_ALL_DONE,         // posted
    };
    struct RowState {
        unsigned listGeneration;
        UINT stateText;
    };
    struct ScanJob {
        HWND panel;
        std::shared_ptr<std::atomic<bool>> running;
        ScanRootSource roots;
    };
    struct DeleteAllJob {
        HWND panel;
        unsigned listGeneration;
        std::vector<std::string> paths;
    };
    struct ScanRow {
        std::string path;
        UINT state; // string number of column 1
    };

    void OnScan();
    void OnStop();
    LRESULT OnStopScan(WPARAM waitMs, LPARAM);
    void OnDelete();
    void OnDeleteAll();
    static UINT ScanThreadProc(void* param);
    static UINT DeleteAllThreadProc(void* param);

    LRESULT OnScanBegin(WPARAM, LPARAM);
    LRESULT OnScanRows(WPARAM generation, LPARAM rows);
    LRESULT OnScanDone(WPARAM count, LPARAM);
    LRESULT OnDeleteAllRow(WPARAM row, LPARAM state);
    LRESULT OnDeleteAllDone(WPARAM, LPARAM);
    void OnGetDisplayInfo(NMHDR* header, LRESULT*);

    void UpdateButtons();
    void EmptyList();
    int FindRow(const std::string& path) const; // -1 when not listed
    void SetRowState(int row, UINT stateText);
    const std::string& StateText(UINT id);

    HWND m_list = nullptr;
    HWND m_animation = nullptr;
    CStatusFont m_statusFont;
    CImageButton m_scan;
    CImageButton m_stop;
    CImageButton m_delete;
    CImageButton m_deleteAll;
    State m_state = State::Idle;
    // Set while OnDelete waits for the user: Scan stays disabled meanwhile.
    bool m_deletingOne = false;
    // The running scan's flag; Stop and closing the panel clear it.
    std::shared_ptr<std::atomic<bool>> m_running;
    DWORD m_scanThreadId = 0;
    ScanRootSource m_rootSource;
    // The rows the list shows; only the UI thread touches them.
    std::vector<ScanRow> m_rows;
    std::map<UINT, std::string> m_stateTexts;
    // Counts the lists the panel has shown; workers' reports carry the
    // generation they belong to, and late ones for an emptied list are dropped.
    unsigned m_listGeneration = 1;

    DECLARE_MESSAGE_TABLE()
};
