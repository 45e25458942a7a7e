// Downloading one file over HTTP with WinINet, shared by the update check and
// the updater (linked into each, nothing shared at run time). Results, never
// exceptions: a file is put in place only when it arrived whole.
#pragma once

#include "update/DownloadRules.h"

#include <windows.h>

#include <wininet.h>

#include <functional>
#include <string>

// One WinINet handle, closed when it goes.
class CInternetHandle {
public:
    CInternetHandle() = default;
    explicit CInternetHandle(HINTERNET handle) : m_handle(handle) {}
    ~CInternetHandle() { Close(); }
    CInternetHandle(CInternetHandle&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    CInternetHandle& operator=(CInternetHandle&& other) noexcept;
    CInternetHandle(const CInternetHandle&) = delete;
    CInternetHandle& operator=(const CInternetHandle&) = delete;

    void Close();
    HINTERNET Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HINTERNET m_handle = nullptr;
};

struct InternetTimeouts {
    DWORD connectMs = 5000;
    // How long a read waits for the next bytes: a stalled server ends the
    // download instead of freezing its caller.
    DWORD receiveMs = 30000;
};

// A synchronous session with the pre-configured proxy settings, sending
// `agent` as user agent; empty on failure.
CInternetHandle OpenHttpSession(const std::string& agent, const InternetTimeouts& timeouts);
// An HTTP connection to `server`:`port` (no connection is made until a request is sent).
CInternetHandle ConnectHttp(HINTERNET session, const std::string& server, unsigned short port);

enum class DownloadResult {
    Completed,     // the file is in place
    SendFailed,    // no answer: server down, refused, timed out
    NotFound,      // status 404
    BadStatus,     // any other status than 200
    CreateFailed,  // the ".upg" file could not be created
    TransferFailed, // reading or writing failed, or the server stalled
    Incomplete,    // fewer bytes than the announced length
    HashMismatch,  // the SHA-256 differs from the expected one
    ReplaceFailed, // the old file could not be replaced; the new one stays as ".upg"
    TooLong,       // more bytes than the caller takes into memory
};

struct DownloadReport {
    DownloadResult result = DownloadResult::SendFailed;
    DWORD httpStatus = 0; // 0 when no answer came
    DWORD error = 0;      // the platform's error code where one applies
};

struct DownloadRequest {
    bool secure = false; // over TLS (an https URL)
    std::string object;  // path on the server
    std::string target;  // full local path of the file to replace
    std::string sha256;  // expected SHA-256 in hex; empty: not checked
};

// Bytes received so far and the announced length (0 when none was announced).
using DownloadProgress = std::function<void(ULONGLONG received, ULONGLONG length)>;

// GET `request.object` on `connection` (no redirects followed, no cache) into
// target + ".upg"; only a complete 200 answer with the expected hash then
// replaces target in one step. A failed download removes its ".upg" file; a
// failed replacement keeps it beside the old file.
DownloadReport DownloadFile(HINTERNET connection, const InternetTimeouts& timeouts, const DownloadRequest& request,
                            const DownloadProgress& progress = DownloadProgress());

// GET `request.object` into `bytes` (its target and hash are not used): only
// a complete 200 answer of at most `maxLength` bytes fills it.
DownloadReport DownloadBytes(HINTERNET connection, const InternetTimeouts& timeouts, const DownloadRequest& request,
                             size_t maxLength, std::string* bytes);

// The suffix of a downloaded file until it replaces the old one.
extern const char DownloadSuffix[];

// The platform's text for a WinINet or system error code, without the line break.
std::string InternetErrorText(DWORD error);
