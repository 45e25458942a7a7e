#include "support/HttpTestServer.h"

#include <ws2tcpip.h>

#include <chrono>

namespace {

// Only the statuses the builders here use get their usual phrase; any other code gets the generic
// word "Status", so 418 gives the line "HTTP/1.1 418 Status".
const char* ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// send may take only part of the buffer, so this loops on from the offset reached; on an error or
// a closed connection it stops silently and the rest stays unsent.
void SendAll(SOCKET socket, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = send(socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

// Searches for CRLF, the name and ": ", so the request line can never match and the name is
// case-sensitive; e.g. "...\r\nUser-Agent: x\r\n" gives "x", and a missing header gives an empty
// string.
std::string Header(const std::string& request, const std::string& name)
{
    const std::string key = "\r\n" + name + ": ";
    const size_t at = request.find(key);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + key.size();
    // When no CRLF follows, find returns npos and the length wraps, so substr takes the rest of
    // the request.
    return request.substr(start, request.find("\r\n", start) - start);
}

} // namespace

HttpTestServer::HttpTestServer()
{
    WSADATA data;
    // Each server holds one Winsock reference, released by the WSACleanup in the destructor, which
    // also runs after a failed start.
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname then reads which one was chosen.
    address.sin_port = 0;
    int length = sizeof address;
    if (m_listener == INVALID_SOCKET || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 16) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // On any failure the server stays not Listening with port 0 and no accept thread, so the
        // destructor has nothing to join.
        if (m_listener != INVALID_SOCKET)
            closesocket(m_listener);
        m_listener = INVALID_SOCKET;
        return;
    }
    m_port = ntohs(address.sin_port);
    // Started last, once m_listener and m_port are final, because AcceptLoop uses the listener at
    // once.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer()
{
    // Set before the listener closes, so a client accepted in the meantime is closed by AcceptLoop
    // instead of getting a handler.
    m_stopping = true;
    // Closing the listener makes the blocked accept fail, which ends AcceptLoop.
    if (m_listener != INVALID_SOCKET)
        closesocket(m_listener);
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Shutting down both directions wakes handlers blocked in recv, stalled answers included,
        // so the joins below finish; each handler closes its own socket.
        for (SOCKET client : m_clients)
            shutdown(client, SD_BOTH);
    }
    for (std::thread& thread : m_clientThreads)
        thread.join();
    WSACleanup();
}

std::string HttpTestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void HttpTestServer::Serve(const std::string& path, const Answer& answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[path] = answer;
}

int HttpTestServer::RequestCount(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests[path];
}

int HttpTestServer::TlsGreetingCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tlsGreetings;
}

std::string HttpTestServer::LastUserAgent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastUserAgent;
}

void HttpTestServer::AcceptLoop()
{
    for (;;) {
        SOCKET client = accept(m_listener, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return; // the listener was closed
        // The stop check and the push share the mutex the destructor takes to walk m_clients.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            closesocket(client);
            return;
        }
        m_clients.push_back(client);
        m_clientThreads.emplace_back([this, client] { Handle(client); });
    }
}

void HttpTestServer::Handle(SOCKET client)
{
    std::string request;
    char buffer[4096];
    // Reads only until the blank line ending the headers; a request body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const int n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, static_cast<size_t>(n));
        // A TLS client greets first (a handshake record); it is counted and
        // the connection ends, as no TLS is spoken here.
        if (request[0] == '\x16') {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_tlsGreetings;
            break;
        }
    }
    // Reached again after the TLS break above, so the first byte is tested once more to close such
    // a connection with no reply.
    if (!request.empty() && request[0] == '\x16') {
        shutdown(client, SD_BOTH);
        closesocket(client);
        return;
    }
    // The path is the text between the first two spaces, e.g. "GET /x?a=1 HTTP/1.1" gives
    // "/x?a=1", query included.
    const size_t pathStart = request.find(' ') + 1;
    const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
    Answer answer = Response(404, "<html><body>Not found</body></html>");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted even for paths with no answer; the User-Agent is replaced on every request, so
        // it reflects the latest one handled.
        ++m_requests[path];
        m_lastUserAgent = Header(request, "User-Agent");
        const auto found = m_answers.find(path);
        if (found != m_answers.end())
            answer = found->second;
    }
    SendAll(client, answer.bytes);
    if (answer.stall) {
        // Held open until the client gives up, the server stops (shutdown
        // wakes the recv) or ten seconds have passed, so that a client that
        // waits without limit fails its test soon.
        DWORD limit = 10000;
        // SO_RCVTIMEO takes milliseconds as a DWORD here; when it runs out recv fails and the loop
        // ends.
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
        // recv gives 0 when the client closes and fails after the destructor's shutdown or the
        // timeout; anything the client sends meanwhile is discarded.
        while (!m_stopping && recv(client, buffer, sizeof buffer, 0) > 0) {
        }
    }
    // Sending the end before closing lets a client see where a body without Content-Length ends.
    shutdown(client, SD_SEND);
    closesocket(client);
}

// Status line, fixed headers, an optional Content-Length of the body's byte count, a blank line,
// then the body; Response(200, "abc") ends with "Content-Length: 3\r\n\r\nabc".
HttpTestServer::Answer HttpTestServer::Response(int status, const std::string& body, bool withLength)
{
    Answer answer;
    answer.bytes = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) +
                   "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
    if (withLength)
        answer.bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    answer.bytes += "\r\n" + body;
    return answer;
}

// Announces `length` but sends `body` as it is; with length above body.size() the close leaves the
// body short.
HttpTestServer::Answer HttpTestServer::CutShort(const std::string& body, size_t length)
{
    Answer answer;
    answer.bytes = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n" +
                   body;
    return answer;
}

HttpTestServer::Answer HttpTestServer::ChunkedCutShort(const std::string& body)
{
    char size[16];
    // The chunk size line is body.size() in hex, e.g. "1a" for 26 bytes; no zero-size last chunk
    // follows.
    snprintf(size, sizeof size, "%zx", body.size());
    Answer answer;
    answer.bytes = "HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) +
                   "\r\n" + body + "\r\n";
    return answer;
}

HttpTestServer::Answer HttpTestServer::Stalled(const std::string& body, size_t length)
{
    // The same bytes as CutShort; only the stall flag makes Handle hold the connection open
    // afterwards.
    Answer answer = CutShort(body, length);
    answer.stall = true;
    return answer;
}

HttpTestServer::Answer HttpTestServer::Redirect(const std::string& location)
{
    Answer answer;
    answer.bytes = "HTTP/1.1 302 Found\r\nLocation: " + location +
                   "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    return answer;
}

// Binds a socket to a free loopback port without listening, reads the port and closes it; 0 when
// the bind fails. Its own WSAStartup and WSACleanup let it run with no server alive.
unsigned short HttpTestServer::ClosedPort()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    unsigned short port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    closesocket(probe);
    WSACleanup();
    return port;
}
