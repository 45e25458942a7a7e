// The main program's update check: a worker that, some time after start-up,
// downloads the signed "update.ini" and offers a version above its own.
#pragma once

#include "update/HttpDownload.h"
#include "update/UpdateRules.h"

#include <windows.h>

#include <string>

// What the check needs, copied for the worker.
struct UpdateCheckJob {
    std::string url;            // of "update.ini" on the server, http or https
    std::string publicKey;      // the description must be signed with it (LoadUpdateKey)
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
    Offered,   // the server names a higher version: `offer` is filled
    Latest,    // the server names the own version, a lower or a malformed one, or none
    Failed,    // no complete "update.ini" arrived; nothing is offered
    NotSigned, // it came without a valid signature of the key; nothing is offered
    Refused,   // signed and higher, but the updater would refuse its component list
};

// Downloads the signed "update.ini" into the program folder (replaced only by
// a verified one, see FetchSignedDescription) and offers its version when it
// is strictly higher than the own one, as numbers.
UpdateCheckResult CheckForUpdate(const UpdateCheckJob& job, UpdateOffer* offer);

// Worker thread: waits, checks and hands an offer to the dialog. Takes
// ownership of a heap-allocated UpdateCheckJob.
UINT UpdateCheckThreadProc(void* job);
