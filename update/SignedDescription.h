// Fetching "update.ini" with its detached signature "update.ini.sig": the
// description beside the programs is replaced only by one that the built-in
// key has signed. Both programs read it only after this.
#pragma once

#include "update/HttpDownload.h"

#include <string>

enum class DescriptionResult {
    Verified,   // signed by the key: saved as the target
    SendFailed, // no answer from the server (`error` says why)
    Failed,     // no whole 200 answer for the description, or it could not be saved
    NotSigned,  // no whole signature beside it, or not one made with the key
};

struct DescriptionReport {
    DescriptionResult result = DescriptionResult::Failed;
    DWORD error = 0; // the platform's error code of a SendFailed
};

// The largest description taken into memory; a real one is a few hundred bytes.
constexpr size_t MaxDescriptionLength = 1 << 20;

// GETs `request.object` and the same with ".sig" appended into memory, checks
// the signature against `publicKey` and only then writes the description to
// `request.target` (whole, under a temporary name first). On any other
// result the target is left as it was.
DescriptionReport FetchSignedDescription(HINTERNET connection, const InternetTimeouts& timeouts,
                                         const DownloadRequest& request, const std::string& publicKey);
