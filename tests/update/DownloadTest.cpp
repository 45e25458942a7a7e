// Downloads from a real HTTP server on a loopback port: only a whole 200
// answer with the expected hash replaces the old file.
// The test server's Winsock must come before windows.h.
#include "support/HttpTestServer.h"

#include "support/TempFolder.h"
#include "update/HttpDownload.h"

#include <gtest/gtest.h>

namespace {

// The body a successful download should leave in the target.
const char Body[] = "abc";
// SHA-256 of "abc".
const char BodyHash[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// Written to the target first, so any case that must not replace it can be checked by comparing
// with this.
const char OldContent[] = "old";

// Used by hash_matches to show the expected hash is compared without regard to case.
std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// One parameterised case: the server's answer for the object, the expected hash (empty when none
// is checked), and the result and HTTP status the download must report.
struct DownloadCase {
    const char* name;
    HttpTestServer::Answer answer;
    std::string sha256;
    DownloadResult result;
    DWORD httpStatus;
};

// Lets gtest print a case by its name in failure messages instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const DownloadCase& c)
{
    return out << c.name;
}

class DownloadTest : public testing::Test {
protected:
    // Opens a session and a loopback connection to the test server, then downloads. EXPECT is
    // used, not ASSERT, because gtest's ASSERT needs a function returning void.
    DownloadReport Download(const std::string& object, const std::string& target, const std::string& sha256,
                            const InternetTimeouts& timeouts = InternetTimeouts())
    {
        CInternetHandle session = OpenHttpSession("DownloadTest", timeouts);
        EXPECT_TRUE(session);
        CInternetHandle connection = ConnectHttp(session.Get(), "127.0.0.1", m_server.Port());
        EXPECT_TRUE(connection);
        DownloadRequest request;
        request.object = object;
        request.target = target;
        request.sha256 = sha256;
        return DownloadFile(connection.Get(), timeouts, request);
    }
    // Starts as "<missing>", so a target that cannot be read shows up as that rather than as empty
    // content.
    std::string Content(const std::string& path)
    {
        std::string content = "<missing>";
        ReadTestFile(path, &content);
        return content;
    }

    HttpTestServer m_server;
    TempFolder m_folder;
};

// Fixture for the parameterised cases; the helpers and the server come from DownloadTest.
class DownloadFileTest : public DownloadTest, public testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadFileTest, ReplacesOnlyWithAWholeAnswer)
{
    const DownloadCase& c = GetParam();
    ASSERT_TRUE(m_server.Listening());
    // Each case gets its own path, named after it, on the server.
    const std::string object = std::string("/files/") + c.name;
    m_server.Serve(object, c.answer);
    // Served so that a followed redirect would show up as a request counted below.
    m_server.Serve("/files/elsewhere", HttpTestServer::Response(200, "redirected"));
    const std::string target = m_folder / "component.bin";
    ASSERT_TRUE(WriteTestFile(target, OldContent));

    const DownloadReport report = Download(object, target, c.sha256);

    EXPECT_EQ(c.result, report.result);
    EXPECT_EQ(c.httpStatus, report.httpStatus);
    // Only a Completed download may replace the old content.
    EXPECT_EQ(c.result == DownloadResult::Completed ? Body : OldContent, Content(target));
    // No case here ends in ReplaceFailed, the one result that keeps the downloaded file beside the
    // target.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((target + DownloadSuffix).c_str()))
        << "a failed download leaves no .upg file";
    EXPECT_EQ(0, m_server.RequestCount("/files/elsewhere")) << "redirects are not followed";
}

// The case name becomes the test name suffix, e.g.
// Answers/DownloadFileTest.ReplacesOnlyWithAWholeAnswer/not_found.
INSTANTIATE_TEST_SUITE_P(
    Answers, DownloadFileTest,
    testing::Values(
        DownloadCase{"ok_with_length", HttpTestServer::Response(200, Body), "", DownloadResult::Completed, 200},
        DownloadCase{"ok_without_length", HttpTestServer::Response(200, Body, false), "", DownloadResult::Completed, 200},
        DownloadCase{"not_found", HttpTestServer::Response(404, "<html>no</html>"), "", DownloadResult::NotFound, 404},
        DownloadCase{"server_error", HttpTestServer::Response(500, "<html>oops</html>"), "", DownloadResult::BadStatus, 500},
        DownloadCase{"redirect", HttpTestServer::Redirect("/files/elsewhere"), "", DownloadResult::BadStatus, 302},
        DownloadCase{"cut_with_length", HttpTestServer::CutShort("ab", 3), "", DownloadResult::Incomplete, 200},
        // A cut chunked body reads as a normal end; only the hash can tell.
        DownloadCase{"cut_chunked_with_hash", HttpTestServer::ChunkedCutShort("ab"), BodyHash,
                     DownloadResult::HashMismatch, 200},
        DownloadCase{"hash_matches", HttpTestServer::Response(200, Body), Upper(BodyHash), DownloadResult::Completed, 200},
        DownloadCase{"hash_differs", HttpTestServer::Response(200, "abd"), BodyHash, DownloadResult::HashMismatch, 200}),
    [](const testing::TestParamInfo<DownloadCase>& param) { return std::string(param.param.name); });

// Nothing listens on the closed port, so the failure shows up when the request is sent, as
// SendFailed with a nonzero error that has text, and the old file stays.
TEST_F(DownloadTest, ServerDownIsASendFailure)
{
    CInternetHandle session = OpenHttpSession("DownloadTest", InternetTimeouts());
    CInternetHandle connection = ConnectHttp(session.Get(), "127.0.0.1", HttpTestServer::ClosedPort());
    DownloadRequest request;
    request.object = "/files/any";
    request.target = m_folder / "component.bin";
    ASSERT_TRUE(WriteTestFile(request.target, OldContent));
    const DownloadReport report = DownloadFile(connection.Get(), InternetTimeouts(), request);
    EXPECT_EQ(DownloadResult::SendFailed, report.result);
    EXPECT_NE(0u, report.error);
    EXPECT_FALSE(InternetErrorText(report.error).empty());
    EXPECT_EQ(OldContent, Content(request.target));
}

TEST_F(DownloadTest, StalledServerEndsAtTheReceiveTimeout)
{
    m_server.Serve("/files/stalled", HttpTestServer::Stalled("ab", 3));
    InternetTimeouts timeouts;
    // A 500 ms receive timeout makes the stalled answer end as TransferFailed quickly instead of
    // waiting on the default timeouts.
    timeouts.receiveMs = 500;
    const std::string target = m_folder / "component.bin";
    ASSERT_TRUE(WriteTestFile(target, OldContent));
    const DownloadReport report = Download("/files/stalled", target, "", timeouts);
    EXPECT_EQ(DownloadResult::TransferFailed, report.result);
    EXPECT_EQ(OldContent, Content(target));
}

TEST_F(DownloadTest, FileInUseStaysAndTheNewOneWaitsBesideIt)
{
    m_server.Serve("/files/in_use", HttpTestServer::Response(200, Body));
    const std::string target = m_folder / "component.bin";
    ASSERT_TRUE(WriteTestFile(target, OldContent));
    // Share mode 0 holds the target exclusively, so the download cannot replace it; the handle is
    // closed only after the download returns.
    HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    const DownloadReport report = Download("/files/in_use", target, "");
    CloseHandle(held);
    EXPECT_EQ(DownloadResult::ReplaceFailed, report.result);
    EXPECT_EQ(OldContent, Content(target));
    // The verified new content is left at target plus DownloadSuffix instead of being thrown away.
    EXPECT_EQ(Body, Content(target + DownloadSuffix));
}

TEST_F(DownloadTest, MissingFolderIsACreateFailure)
{
    m_server.Serve("/files/no_folder", HttpTestServer::Response(200, Body));
    // The target's parent folder does not exist, so the download file cannot be created.
    EXPECT_EQ(DownloadResult::CreateFailed, Download("/files/no_folder", m_folder / "absent\\component.bin", "").result);
}

} // namespace
