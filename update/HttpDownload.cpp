/*
 * Downloads over WinINet: Receive sends one GET, accepts only status 200, calls an open callback
 * once and then hands the body to a sink in blocks of up to 2048 bytes. DownloadFile's open
 * creates target + ".upg" through CPartFile, and its sink writes each block and feeds CSha256 when
 * a hash is expected; after a complete body it closes the file, compares digests, marks the file
 * kept and renames it over the target. DownloadBytes' sink appends to a string within a length
 * bound and copies it out only on Completed. CInternetHandle owns the handles, and
 * OpenHttpSession, then ConnectHttp, must come before either download.
 */
#include "update/HttpDownload.h"

#include <bcrypt.h>

#include <cctype>
#include <memory>
#include <vector>

// Appended to the target path for the file being written; SaveWhole in SignedDescription.cpp uses
// it too.
const char DownloadSuffix[] = ".upg";

namespace {

// Use an existing connection, write nothing to the cache and read nothing
// from it, follow no redirect, a file is needed.
constexpr DWORD RequestFlags = INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD |
                               INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NEED_FILE;
// Size of the read buffer in Receive, so each sink call gets between 1 and 2048 bytes.
constexpr DWORD BlockLength = 2048;

// SHA-256 of a stream of blocks through the platform's CNG.
class CSha256 {
public:
    CSha256()
    {
        // On failure both handles stay null, so Add returns false and Finish returns an empty
        // text.
        if (BCryptOpenAlgorithmProvider(&m_algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) {
            m_algorithm = nullptr;
            return;
        }
        // With no object buffer given, CNG allocates the hash state itself; on failure only m_hash
        // is null and the destructor still closes the provider.
        if (BCryptCreateHash(m_algorithm, &m_hash, nullptr, 0, nullptr, 0, 0) != 0)
            m_hash = nullptr;
    }
    ~CSha256()
    {
        // The hash is destroyed before the provider it was created from is closed.
        if (m_hash != nullptr)
            BCryptDestroyHash(m_hash);
        if (m_algorithm != nullptr)
            BCryptCloseAlgorithmProvider(m_algorithm, 0);
    }
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    bool Add(const char* data, DWORD length)
    {
        // Returns false without hashing when construction failed; the cast is needed only because
        // the CNG signature takes a non-const pointer.
        return m_hash != nullptr &&
               BCryptHashData(m_hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data)), length, 0) == 0;
    }
    // Lower-case hex digest; empty when hashing failed.
    std::string Finish()
    {
        unsigned char digest[32];
        // 32 bytes is the SHA-256 digest size; each byte becomes two digits, high nibble first, so
        // 0x3a gives "3a" and the text is 64 characters.
        if (m_hash == nullptr || BCryptFinishHash(m_hash, digest, sizeof digest, 0) != 0)
            return std::string();
        static const char Digits[] = "0123456789abcdef";
        std::string text;
        for (unsigned char byte : digest) {
            text += Digits[byte >> 4];
            text += Digits[byte & 15];
        }
        return text;
    }

private:
    BCRYPT_ALG_HANDLE m_algorithm = nullptr;
    BCRYPT_HASH_HANDLE m_hash = nullptr;
};

// Only the expected side is lowered, because Finish writes lower-case digits; an empty actual text
// from a failed hash never matches a non-empty expected one.
bool SameHash(const std::string& expected, const std::string& actual)
{
    if (expected.size() != actual.size())
        return false;
    for (size_t i = 0; i < expected.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(expected[i])) != actual[i])
            return false;
    return true;
}

// Closes and, unless kept, deletes the ".upg" file of a download.
class CPartFile {
public:
    explicit CPartFile(const std::string& path) : m_path(path)
    {
        // CREATE_ALWAYS truncates a ".upg" left from an earlier run; others may read the file but
        // not write it while it is open.
        m_file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~CPartFile()
    {
        Close();
        // m_created is set only by Created, so a file that was never confirmed is never deleted.
        if (!m_keep && m_created)
            DeleteFileA(m_path.c_str());
    }
    CPartFile(const CPartFile&) = delete;
    CPartFile& operator=(const CPartFile&) = delete;

    // Called by DownloadFile right after construction; the result decides between Completed and
    // CreateFailed.
    bool Created()
    {
        m_created = m_file != INVALID_HANDLE_VALUE;
        return m_created;
    }
    bool Write(const char* data, DWORD length)
    {
        DWORD written = 0;
        // A short write fails just as a failed call does.
        return WriteFile(m_file, data, length, &written, nullptr) && written == length;
    }
    // Repeatable: after the first call the handle is INVALID_HANDLE_VALUE and later calls return
    // true, which the destructor relies on after DownloadFile's own Close.
    bool Close()
    {
        if (m_file == INVALID_HANDLE_VALUE)
            return true;
        const bool closed = CloseHandle(m_file) != FALSE;
        m_file = INVALID_HANDLE_VALUE;
        return closed;
    }
    // DownloadFile sets this before the rename, so a ".upg" whose rename fails stays beside the
    // old file.
    void Keep() { m_keep = true; }

private:
    std::string m_path;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    bool m_created = false;
    bool m_keep = false;
};

// error stays 0 for results without a platform code, such as a bad status.
DownloadReport Report(DownloadResult result, DWORD status, DWORD error = 0)
{
    DownloadReport report;
    report.result = result;
    report.httpStatus = status;
    report.error = error;
    return report;
}

// Copied into locals because InternetSetOptionA takes a non-const buffer; the receive time-out
// bounds control reads and data reads alike.
void SetTimeouts(HINTERNET handle, const InternetTimeouts& timeouts)
{
    DWORD connect = timeouts.connectMs;
    DWORD receive = timeouts.receiveMs;
    InternetSetOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
    InternetSetOptionA(handle, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &receive, sizeof receive);
}

} // namespace

// The self-check keeps a self-move from closing the handle it would then keep.
CInternetHandle& CInternetHandle::operator=(CInternetHandle&& other) noexcept
{
    if (this != &other) {
        Close();
        m_handle = other.m_handle;
        other.m_handle = nullptr;
    }
    return *this;
}

// Nulling the member lets the destructor call Close again without effect.
void CInternetHandle::Close()
{
    if (m_handle != nullptr)
        InternetCloseHandle(m_handle);
    m_handle = nullptr;
}

CInternetHandle OpenHttpSession(const std::string& agent, const InternetTimeouts& timeouts)
{
    // PRECONFIG takes the system's proxy settings; an empty handle skips the time-outs and is
    // returned as the failure.
    CInternetHandle session(InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (session)
        SetTimeouts(session.Get(), timeouts);
    return session;
}

CInternetHandle ConnectHttp(HINTERNET session, const std::string& server, unsigned short port)
{
    return CInternetHandle(
        InternetConnectA(session, server.c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 1));
}

namespace {

// Sends the GET of `request`; for a 200 answer calls `open` once, then hands
// each block to `sink`. Any other result than Completed from either ends the
// download with that result. Completed means the body ended as announced.
DownloadReport Receive(HINTERNET connection, const InternetTimeouts& timeouts, const DownloadRequest& request,
                       const std::function<DownloadResult(const char*, DWORD)>& sink,
                       const std::function<DownloadResult()>& open, const DownloadProgress& progress)
{
    // INTERNET_FLAG_SECURE is added only for https; everything else comes from RequestFlags.
    CInternetHandle file(HttpOpenRequestA(connection, "GET", request.object.c_str(), nullptr, nullptr, nullptr,
                                          RequestFlags | (request.secure ? INTERNET_FLAG_SECURE : 0), 1));
    if (!file)
        return Report(DownloadResult::SendFailed, 0, GetLastError());
    // Whether a request takes its session's time-outs differs between
    // platforms: set them on the request itself.
    SetTimeouts(file.Get(), timeouts);
    if (!HttpSendRequestA(file.Get(), nullptr, 0, nullptr, 0))
        return Report(DownloadResult::SendFailed, 0, GetLastError());

    DWORD status = 0;
    DWORD size = sizeof status;
    // HTTP_QUERY_FLAG_NUMBER returns the status as a DWORD instead of text.
    if (!HttpQueryInfoA(file.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        return Report(DownloadResult::BadStatus, 0, GetLastError());
    // Because redirects are not followed, a 301 or 302 ends up as BadStatus like any other status
    // except 200 and 404.
    if (status == HTTP_STATUS_NOT_FOUND)
        return Report(DownloadResult::NotFound, status);
    if (status != HTTP_STATUS_OK)
        return Report(DownloadResult::BadStatus, status);

    ULONGLONG length = 0;
    // A missing or unparsable Content-Length leaves length at 0, which switches off the Incomplete
    // check and reports 0 to progress.
    char lengthText[32] = {};
    size = sizeof lengthText;
    if (!HttpQueryInfoA(file.Get(), HTTP_QUERY_CONTENT_LENGTH, lengthText, &size, nullptr) ||
        !ParseContentLength(lengthText, &length))
        length = 0;

    // open runs only after a 200, so a failed request creates no ".upg" file.
    const DownloadResult opened = open();
    if (opened != DownloadResult::Completed)
        return Report(opened, status, GetLastError());
    std::vector<char> block(BlockLength);
    ULONGLONG received = 0;
    for (;;) {
        DWORD read = 0;
        // A server that stalls beyond the receive time-out fails here as TransferFailed.
        if (!InternetReadFile(file.Get(), block.data(), BlockLength, &read))
            return Report(DownloadResult::TransferFailed, status, GetLastError());
        // A successful read of zero bytes marks the end of the body.
        if (read == 0)
            break;
        received += read;
        if (progress)
            progress(received, length);
        // Any sink result other than Completed, such as TooLong or TransferFailed, stops reading
        // at once.
        const DownloadResult taken = sink(block.data(), read);
        if (taken != DownloadResult::Completed)
            return Report(taken, status, GetLastError());
    }
    // A cut connection reads as a normal end: only the announced length tells.
    if (length != 0 && received != length)
        return Report(DownloadResult::Incomplete, status);
    return Report(DownloadResult::Completed, status);
}

} // namespace

DownloadReport DownloadFile(HINTERNET connection, const InternetTimeouts& timeouts, const DownloadRequest& request,
                            const DownloadProgress& progress)
{
    // For the target "C:\P\app.exe" the body is written to "C:\P\app.exe.upg".
    const std::string partPath = request.target + DownloadSuffix;
    // Created by open, so it is null when Receive fails before a 200; it is dereferenced only
    // after open has succeeded.
    std::unique_ptr<CPartFile> part;
    // Always constructed, but fed and finished only when request.sha256 is not empty.
    CSha256 hash;
    const auto open = [&] {
        part.reset(new CPartFile(partPath));
        return part->Created() ? DownloadResult::Completed : DownloadResult::CreateFailed;
    };
    const auto sink = [&](const char* data, DWORD length) {
        if (!part->Write(data, length))
            return DownloadResult::TransferFailed;
        if (!request.sha256.empty())
            hash.Add(data, length);
        return DownloadResult::Completed;
    };
    const DownloadReport report = Receive(connection, timeouts, request, sink, open, progress);
    // Returning here destroys part, which closes the partial file and deletes it.
    if (report.result != DownloadResult::Completed)
        return report;
    // The file is closed before hashing ends and before the rename, so MoveFileExA can rename it;
    // a close error counts as a failed transfer.
    if (!part->Close())
        return Report(DownloadResult::TransferFailed, report.httpStatus, GetLastError());
    // part has not been kept yet, so on a mismatch the ".upg" is removed on return.
    if (!request.sha256.empty() && !SameHash(request.sha256, hash.Finish()))
        return Report(DownloadResult::HashMismatch, report.httpStatus);
    part->Keep();
    // MOVEFILE_WRITE_THROUGH returns only once the rename has reached the disk; the target is
    // replaced by this one rename.
    if (!MoveFileExA(partPath.c_str(), request.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Report(DownloadResult::ReplaceFailed, report.httpStatus, GetLastError());
    // The report from Receive, Completed with status 200.
    return report;
}

DownloadReport DownloadBytes(HINTERNET connection, const InternetTimeouts& timeouts, const DownloadRequest& request,
                             size_t maxLength, std::string* bytes)
{
    std::string body;
    const auto open = [] { return DownloadResult::Completed; };
    const auto sink = [&](const char* data, DWORD length) {
        // Written as a subtraction so the bound cannot overflow, since body.size() never exceeds
        // maxLength; with maxLength 65 and 64 bytes held, one more byte still fits, but a block of
        // two gives TooLong.
        if (length > maxLength - body.size())
            return DownloadResult::TooLong;
        body.append(data, length);
        return DownloadResult::Completed;
    };
    const DownloadReport report = Receive(connection, timeouts, request, sink, open, DownloadProgress());
    // bytes stays untouched on every other result.
    if (report.result == DownloadResult::Completed)
        *bytes = body;
    return report;
}

std::string InternetErrorText(DWORD error)
{
    char text[1024] = {};
    // The code is looked up in wininet.dll's message table first, and among system codes when that
    // finds nothing.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  GetModuleHandleA("wininet.dll"), error, 0, text, sizeof text, nullptr);
    if (length == 0)
        length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                sizeof text, nullptr);
    std::string result(text, length);
    // Strips the line break and blanks that the messages end with.
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' '))
        result.pop_back();
    // An unknown code still gives a text: 12345 becomes "Error 12345".
    if (result.empty())
        result = "Error " + std::to_string(error);
    return result;
}
