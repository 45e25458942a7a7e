// The drive scan panel: every file of every USB drive on demand.
#pragma once

#include "framework/Dialog.h"

#include <windows.h>

// Sent to the scan panel before anything locks a drive (safe removal): stops
// a running scan and waits for its thread to end, at most wParam
// milliseconds. Returns TRUE when no scan runs any more, FALSE when one still
// does after the wait.
constexpr UINT WM_STOP_SCAN = WM_APP + 0x100;

class CScanPanel : public CDialog {
public:
    CScanPanel();

private:
    LRESULT OnStopScan(WPARAM waitMs, LPARAM);

    DECLARE_MESSAGE_TABLE()
};
