// A real HTTP server on a loopback port, on threads inside the test program:
// each path answers with bytes given by the test, sent as they are.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpTestServer {
public:
    struct Answer {
        std::string bytes;  // status line, headers and body, sent as they are
        bool stall = false; // after the bytes, keep the connection open (at most ten seconds)
    };

    HttpTestServer();  // listens on 127.0.0.1 at a free port
    ~HttpTestServer(); // stops and closes every connection
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool Listening() const { return m_listener != INVALID_SOCKET; }
    unsigned short Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    // Paths without an answer get a 404 page.
    void Serve(const std::string& path, const Answer& answer);
    // The request lines received for `path` ("GET /x HTTP/1.1"), with their user agent.
    int RequestCount(const std::string& path);
    std::string LastUserAgent();
    // Connections that opened with a TLS handshake instead of a request.
    int TlsGreetingCount();

    // Complete answers: status, Content-Length (unless `withLength` is false:
    // then the end of the connection ends the body) and the body.
    static Answer Response(int status, const std::string& body, bool withLength = true);
    // A 200 answer announcing `length` bytes but sending only `body`.
    static Answer CutShort(const std::string& body, size_t length);
    // A chunked 200 answer whose last chunk and terminator never come.
    static Answer ChunkedCutShort(const std::string& body);
    // A 200 answer announcing `length` bytes, sending `body`, then nothing more.
    static Answer Stalled(const std::string& body, size_t length);
    // A 302 pointing at `location`.
    static Answer Redirect(const std::string& location);

    // A loopback port on which nothing listens.
    static unsigned short ClosedPort();

private:
    void AcceptLoop();
    void Handle(SOCKET client);

    SOCKET m_listener = INVALID_SOCKET;
    unsigned short m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::map<std::string, int> m_requests;
    std::string m_lastUserAgent;
    int m_tlsGreetings = 0;
    std::vector<SOCKET> m_clients;
    std::vector<std::thread> m_clientThreads;
};
