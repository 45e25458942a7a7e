// The main program's update check: a worker that, some time after start-up,
// downloads "update.ini" and offers a version that differs from its own.
#pragma once

#include "update/HttpDownload.h"
#include "update/UpdateRules.h"

#include <windows.h>

#include <string>

// What the check needs, copied for the worker.
struct UpdateCheckJob {
    std::string url;            // of "update.ini" on the server; only http is used
    std::string programFolder;  // with trailing backslash; "update.ini" is saved here
    std::string ownVersion;
    std::string defaultChange;  // shown when the server gives no change text
    std::string agent;          // the user agent sent
    DWORD delayMs = 120000;     // so that the check never competes with start-up
    InternetTimeouts timeouts;
    HWND dialog = nullptr;      // gets WM_WEBCHECK_OFFER when a version is offered
};

// Sent to the web check dialog: lParam is a const UpdateOffer*.
constexpr UINT WM_WEBCHECK_OFFER = WM_APP + 1;

struct UpdateOffer {
    std::string version;
    std::string change;
};

enum class UpdateCheckResult {
    Offered, // the server names another version: `offer` is filled
    Latest,  // the server names the own version, or none
    Failed,  // no complete "update.ini" arrived; nothing is offered
};

// Downloads "update.ini" into the program folder (replaced only by a complete
// 200 answer) and compares its version with the own one, byte by byte: any
// difference is offered, also a lower version.
UpdateCheckResult CheckForUpdate(const UpdateCheckJob& job, UpdateOffer* offer);

// Worker thread: waits, checks and hands an offer to the dialog. Takes
// ownership of a heap-allocated UpdateCheckJob.
UINT UpdateCheckThreadProc(void* job);
