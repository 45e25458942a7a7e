// The drive scan panel: every file of every USB drive on demand, judged by the
// deep-scan rule, listed as "Suspicious" and deleted into quarantine.
#pragma once

#include "controls/ImageButton.h"
#include "panels/ThreatListPanel.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Sent to the scan panel before anything locks a drive (safe removal): stops
// a running scan and waits for its thread to end, at most wParam
// milliseconds. Returns TRUE when no scan runs any more, FALSE when one still
// does after the wait.
constexpr UINT WM_STOP_SCAN = WM_APP + 0x100;

// The roots ("E:\\") a scan walks, asked for on the scan's worker thread; they
// are drive roots, so ANSI text spells them. What is found below them is wide.
using ScanRootSource = std::function<std::vector<std::string>()>;

class CScanPanel : public CThreatListPanel {
public:
    CScanPanel();
    ~CScanPanel() override;

    // The roots later scans walk instead of the USB drives' (a copy goes to
    // each scan's worker).
    void SetRootSource(ScanRootSource source) { m_rootSource = std::move(source); }
    HWND FileList() const { return List(); }
    bool IsScanning() const { return m_scanning; }
    // The thread id of the last scan started, 0 before the first.
    DWORD ScanThreadId() const { return m_scanThreadId; }

    // Rows a worker sends at most in one message.
    static constexpr size_t RowBatchCount = 256;
    // A row found this long after the last batch is sent at once.
    static constexpr DWORD RowBatchDelayMs = 100;

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void UpdateButtons() override;
    bool IsRunningOwnWork() const override { return m_scanning; }

private:
    // What the scan worker reports to the panel. Sent messages make the worker
    // wait until the UI thread has taken the data; the last one is posted.
    enum : UINT {
        WM_SCAN_BEGIN = WM_APP + 1, // sent; returns the new list generation
        WM_SCAN_ROWS,               // sent; wParam: generation, lParam: const std::vector<std::wstring>*
        WM_SCAN_DONE,               // posted; wParam: rows found, lParam: generation (0: no list begun)
    };
    struct ScanJob {
        HWND panel;
        std::shared_ptr<std::atomic<bool>> running;
        ScanRootSource roots;
    };

    void OnScan();
    void OnStop();
    LRESULT OnStopScan(WPARAM waitMs, LPARAM);
    static UINT ScanThreadProc(void* param);

    LRESULT OnScanBegin(WPARAM, LPARAM);
    LRESULT OnScanRows(WPARAM generation, LPARAM rows);
    LRESULT OnScanDone(WPARAM count, LPARAM generation);

    HWND m_animation = nullptr;
    CImageButton m_scan;
    CImageButton m_stop;
    CImageButton m_delete;
    CImageButton m_deleteAll;
    bool m_scanning = false;
    // The running scan's flag; Stop and closing the panel clear it.
    std::shared_ptr<std::atomic<bool>> m_running;
    DWORD m_scanThreadId = 0;
    ScanRootSource m_rootSource;

    DECLARE_MESSAGE_TABLE()
};
