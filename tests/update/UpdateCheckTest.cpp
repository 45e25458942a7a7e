// The main program's update check against a real loopback server, the web
// check dialog it fills, and the hand-over to the updater.
// The test server's Winsock must come before windows.h.
#include "support/HttpTestServer.h"

#include "framework/Thread.h"
#include "support/MessageBoxAnswers.h"
#include "support/Programs.h"
#include "support/TempFolder.h"
#include "update/LaunchUpdater.h"
#include "support/UpdateSigning.h"
#include "support/WaitUntil.h"
#include "update/UpdateCheck.h"
#include "update/UpdateSignature.h"
#include "update/WebCheckDlg.h"
#include "update/WebCheckRes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const char OwnVersion[] = "5.0.0.80";
const char DefaultChange[] = "Click on Download button to launch a Web browser.";
const char IniPath[] = "/update/update.ini";

// Puts the section header the check reads in front of `entries`, which must bring their own line
// endings.
std::string Ini(const std::string& entries)
{
    return "[Plugwarden]\r\n" + entries;
}

// A valid SHA-256 text for FILE entries the check does not download.
const std::string AnyHash(64, 'a');

// The key the tests sign with, made once per run.
const TestSigningKey& Key()
{
    // A function-local static, so every test shares one key pair and a signature from Sign
    // verifies against the PublicBlob that Job() puts in the job.
    static const TestSigningKey key;
    return key;
}

class UpdateCheckTest : public testing::Test {
protected:
    // Stops a test before its body when the key was not made, so no case reports a rejection
    // caused only by a missing key.
    void SetUp() override { ASSERT_TRUE(Key().Valid()); }

    UpdateCheckJob Job()
    {
        UpdateCheckJob job;
        job.url = m_server.Url(IniPath);
        job.publicKey = Key().PublicBlob();
        job.programFolder = m_folder.Path();
        job.ownVersion = OwnVersion;
        job.defaultChange = DefaultChange;
        // The parameterized test expects the server to record this text as the User-Agent.
        job.agent = "Plugwarden";
        job.delayMs = 0;
        return job;
    }
    // Serves `ini` signed with the test key.
    void ServeSigned(const std::string& ini)
    {
        m_server.Serve(IniPath, HttpTestServer::Response(200, ini));
        m_server.Serve(std::string(IniPath) + ".sig", HttpTestServer::Response(200, Key().Sign(ini)));
    }

    HttpTestServer m_server;
    TempFolder m_folder;
};

// How a case serves "update.ini.sig".
enum class Signature { Good, None, Short, Long, OtherKey, ChangedAfter, Der };

// One row of the parameterized test: the description, how its signature is served, and the result,
// offered version and change text the check must give, with empty strings meaning no offer.
struct CheckCase {
    const char* name;
    std::string ini;
    Signature signature;
    UpdateCheckResult result;
    const char* version;
    const char* change;
    HttpTestServer::Answer answer = HttpTestServer::Answer(); // instead of a 200 with `ini`, when given
};

std::ostream& operator<<(std::ostream& out, const CheckCase& c)
{
    return out << c.name;
}

class CheckForUpdateTest : public UpdateCheckTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(CheckForUpdateTest, OffersOnlyASignedHigherVersion)
{
    const CheckCase& c = GetParam();
    ASSERT_TRUE(m_server.Listening());
    // An older saved description, written first so that a rejected check can be seen to leave the
    // file as it was.
    const std::string before = Ini("VERSION=5.0.0.70\r\n");
    ASSERT_TRUE(WriteTestFile(m_folder / "update.ini", before));
    const std::string sig = std::string(IniPath) + ".sig";
    // Signed over the unchanged `ini`, before the switch alters either the signature or the served
    // text.
    std::string signature = Key().Sign(c.ini);
    std::string served = c.ini;
    switch (c.signature) {
    case Signature::Good:
        break;
    case Signature::None:
        // The cleared text is never served: the .sig path is left unserved for this case.
        signature.clear();
        break;
    case Signature::Short:
        signature.pop_back();
        break;
    case Signature::Long:
        signature += '\0';
        break;
    case Signature::OtherKey: {
        // A fresh key pair: the signature is well formed but not made by the key in Job().
        const TestSigningKey other;
        signature = other.Sign(c.ini);
        break;
    }
    case Signature::ChangedAfter:
        // Flips the lowest bit of the middle byte of the served text, so the signature covers
        // bytes other than those received.
        served[served.size() / 2] ^= 1;
        break;
    // Wraps the two halves of a good signature, split at byte 32, each after a zero byte; the case
    // expects NotSigned, so only the bare concatenation is accepted.
    case Signature::Der: {
        // What openssl writes, unconverted: SEQUENCE { INTEGER r, INTEGER s }.
        signature = "\x30\x46\x02\x21" + std::string(1, '\0') + signature.substr(0, 32) + "\x02\x21" +
                    std::string(1, '\0') + signature.substr(32);
        break;
    }
    }
    // An Answer with no bytes is the default, and the case then serves the possibly altered text
    // with status 200.
    m_server.Serve(IniPath, c.answer.bytes.empty() ? HttpTestServer::Response(200, served) : c.answer);
    if (c.signature != Signature::None)
        m_server.Serve(sig, HttpTestServer::Response(200, signature));

    UpdateOffer offer;
    EXPECT_EQ(c.result, CheckForUpdate(Job(), &offer));
    EXPECT_EQ(c.version, offer.version);
    EXPECT_EQ(c.change, offer.change);
    EXPECT_EQ("Plugwarden", m_server.LastUserAgent());
    // The results at which the check has accepted the signature; Refused counts too, since
    // file_without_sha256 is signed and its description is still expected to be saved.
    const bool verified = c.result == UpdateCheckResult::Offered || c.result == UpdateCheckResult::Latest ||
                          c.result == UpdateCheckResult::Refused;
    std::string content;
    ASSERT_TRUE(ReadTestFile(m_folder / "update.ini", &content));
    EXPECT_EQ(verified ? c.ini : before, content) << "only a verified description is saved";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((m_folder / "update.ini.upg").c_str()));
}

// One version above OwnVersion, with a FILE entry and a well-formed hash so that its component
// list is accepted.
const std::string Higher = Ini("VERSION=5.0.0.81\r\nCHANGE=Faster scans\r\nFILE0=/u/Plugwarden.exe\r\n"
                               "SHA256_0=" + AnyHash + "\r\n");

// Test names come from the case names. numbers_not_text is offered because 100 is above 80 as a
// number, though "100" sorts before "80" as text; a malformed version or a page with no VERSION
// gives Latest, while error statuses and a cut response give Failed even with a good signature.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, CheckForUpdateTest,
    testing::Values(
        CheckCase{"signed_higher", Higher, Signature::Good, UpdateCheckResult::Offered, "5.0.0.81", "Faster scans"},
        CheckCase{"no_signature", Higher, Signature::None, UpdateCheckResult::NotSigned, "", ""},
        CheckCase{"signature_too_short", Higher, Signature::Short, UpdateCheckResult::NotSigned, "", ""},
        CheckCase{"signature_too_long", Higher, Signature::Long, UpdateCheckResult::NotSigned, "", ""},
        CheckCase{"signature_in_der", Higher, Signature::Der, UpdateCheckResult::NotSigned, "", ""},
        CheckCase{"another_key", Higher, Signature::OtherKey, UpdateCheckResult::NotSigned, "", ""},
        CheckCase{"changed_after_signing", Higher, Signature::ChangedAfter, UpdateCheckResult::NotSigned, "", ""},
        CheckCase{"signed_lower", Ini("VERSION=5.0.0.79\r\nCHANGE=Back\r\n"), Signature::Good,
                  UpdateCheckResult::Latest, "", ""},
        CheckCase{"signed_equal", Ini("VERSION=5.0.0.80\r\nCHANGE=Nothing\r\n"), Signature::Good,
                  UpdateCheckResult::Latest, "", ""},
        CheckCase{"signed_malformed", Ini("VERSION=5.0.0.81b\r\nCHANGE=Fix\r\n"), Signature::Good,
                  UpdateCheckResult::Latest, "", ""},
        CheckCase{"numbers_not_text", Ini("VERSION=5.0.0.100\r\n"), Signature::Good, UpdateCheckResult::Offered,
                  "5.0.0.100", DefaultChange},
        CheckCase{"file_without_sha256", Ini("VERSION=5.0.0.81\r\nFILE0=/u/Plugwarden.exe\r\n"), Signature::Good,
                  UpdateCheckResult::Refused, "", ""},
        CheckCase{"signed_page_without_version", "<html>Welcome</html>", Signature::Good, UpdateCheckResult::Latest,
                  "", ""},
        // An error page is never read, whatever it holds.
        CheckCase{"error_status", Higher, Signature::Good, UpdateCheckResult::Failed, "", "",
                  HttpTestServer::Response(500, Higher)},
        CheckCase{"not_found", Higher, Signature::Good, UpdateCheckResult::Failed, "", "",
                  HttpTestServer::Response(404, Higher)},
        CheckCase{"cut_short", Higher, Signature::Good, UpdateCheckResult::Failed, "", "",
                  HttpTestServer::CutShort(Higher, Higher.size() + 10)}),
    [](const testing::TestParamInfo<CheckCase>& param) { return std::string(param.param.name); });

// A 500 answer, a closed port and an unsupported scheme each give Failed, and an empty public key
// gives NotSigned; none of the four replaces the saved description, and a null offer pointer is
// passed throughout.
TEST_F(UpdateCheckTest, AFailedCheckKeepsTheOldDescriptionAndOffersNothing)
{
    ASSERT_TRUE(WriteTestFile(m_folder / "update.ini", Ini("VERSION=5.0.0.81\r\n")));
    m_server.Serve(IniPath, HttpTestServer::Response(500, "<html>oops</html>"));
    UpdateCheckJob job = Job();
    EXPECT_EQ(UpdateCheckResult::Failed, CheckForUpdate(job, nullptr));
    job.url = "http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort()) + IniPath;
    EXPECT_EQ(UpdateCheckResult::Failed, CheckForUpdate(job, nullptr));
    job.url = "ftp://127.0.0.1/update/update.ini";
    EXPECT_EQ(UpdateCheckResult::Failed, CheckForUpdate(job, nullptr));
    // No key in the program: nothing can be verified.
    ServeSigned(Ini("VERSION=5.0.0.82\r\n"));
    // A fresh job points at this server again before the key is removed.
    job = Job();
    job.publicKey.clear();
    EXPECT_EQ(UpdateCheckResult::NotSigned, CheckForUpdate(job, nullptr));
    std::string content;
    ASSERT_TRUE(ReadTestFile(m_folder / "update.ini", &content));
    EXPECT_EQ(Ini("VERSION=5.0.0.81\r\n"), content);
}

TEST_F(UpdateCheckTest, AnHttpsUrlIsAskedForOverTls)
{
    // The test server speaks no TLS: it sees the client's greeting instead of
    // a GET, and the check fails without reading anything.
    UpdateCheckJob job = Job();
    job.url = "https://127.0.0.1:" + std::to_string(m_server.Port()) + IniPath;
    EXPECT_EQ(UpdateCheckResult::Failed, CheckForUpdate(job, nullptr));
    EXPECT_LE(1, m_server.TlsGreetingCount());
    EXPECT_EQ(0, m_server.RequestCount(IniPath));
}

TEST_F(UpdateCheckTest, ASignatureMadeByTheScriptsVerifies)
{
    // scripts/make-update-key and scripts/sign-update, run by the build.
    std::string key;
    std::string ini;
    std::string signature;
    // Files the build writes with the scripts named above, read from SCRIPT_SIGNED_DIR.
    ASSERT_TRUE(ReadTestFile(BuildPath(SCRIPT_SIGNED_DIR "/update-key.bin"), &key));
    ASSERT_TRUE(ReadTestFile(BuildPath(SCRIPT_SIGNED_DIR "/update.ini"), &ini));
    ASSERT_TRUE(ReadTestFile(BuildPath(SCRIPT_SIGNED_DIR "/update.ini.sig"), &signature));
    EXPECT_TRUE(IsSignedBy(key, ini, signature));
    // Flipping one bit of the first byte must make the same signature fail, so the first
    // expectation cannot come from a check that accepts anything.
    ini[0] ^= 1;
    EXPECT_FALSE(IsSignedBy(key, ini, signature));
}

// Set by the dialog's placement callback; the worker test clears it and polls it to learn when the
// dialog was shown.
HWND PlacedWindow = nullptr;
void RecordPlacement(HWND window)
{
    PlacedWindow = window;
    ShowWindow(window, SW_SHOWNOACTIVATE);
}

TEST_F(UpdateCheckTest, WorkerFillsAndShowsTheDialogThroughItsMessage)
{
    CWebCheckDlg dialog(RecordPlacement);
    ASSERT_TRUE(dialog.Create());
    EXPECT_FALSE(IsWindowVisible(dialog)) << "hidden until a check finds a version";
    PlacedWindow = nullptr;
    ServeSigned(Ini("VERSION=5.0.0.81\r\nCHANGE=Faster scans\r\n"));
    // Copied from Job() onto the heap and given to the worker thread as its argument; `dialog`
    // names the window the worker reports to.
    auto* job = new UpdateCheckJob(Job());
    job->dialog = dialog;
    ASSERT_NE(0u, BeginWorkerThread(UpdateCheckThreadProc, job));
    // The worker hands its result to this thread: pump until it is shown.
    for (int i = 0; i < 400 && PlacedWindow == nullptr; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        // With no handles this waits only for new input in the queue, or 25 ms.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 25, QS_ALLINPUT);
    }
    EXPECT_EQ(dialog.GetSafeHwnd(), PlacedWindow);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ("5.0.0.81", dialog.GetItemText(IDC_WEBCHECK_VERSION));
    EXPECT_EQ("Faster scans", dialog.GetItemText(IDC_WEBCHECK_CHANGES));
    // Cancel hides it again.
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindowVisible(dialog));
}

TEST_F(UpdateCheckTest, UpdateButtonWithoutUpdaterHidesTheDialog)
{
    // This test program's folder holds no updater.
    MessageBoxAnswers answers;
    CWebCheckDlg dialog(nullptr);
    ASSERT_TRUE(dialog.Create());
    ShowWindow(dialog, SW_SHOWNOACTIVATE);
    // Sent as a button click: the notification code in the high word and the button's window as
    // lParam.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_WEBCHECK_UPDATE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(dialog.GetDlgItem(IDC_WEBCHECK_UPDATE)));
    const std::vector<std::string> shown = answers.Texts();
    // Two message boxes: the quit notice first, then the error, the same order LaunchUpdaterFrom
    // shows in the test below.
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("Update program not found!", shown[1]);
    EXPECT_FALSE(IsWindowVisible(dialog));
}

class LaunchUpdaterTest : public testing::Test {
protected:
    MessageBoxAnswers m_answers;
    TempFolder m_folder;
};

TEST_F(LaunchUpdaterTest, MissingUpdaterIsReportedAfterTheNotice)
{
    // The empty folder holds no updater, so the launch fails after the notice has been shown.
    EXPECT_FALSE(LaunchUpdaterFrom(m_folder.Path(), "http://127.0.0.1/update/update.ini"));
    const std::vector<std::string> expected = {
        "The program will quit to update.\r\nPlease don't run the program until the update program quit.",
        "Update program not found!"};
    EXPECT_EQ(expected, m_answers.Texts());
}

TEST_F(LaunchUpdaterTest, StartsTheUpdaterInAFolderWithSpaces)
{
    // Two nested folders whose names contain spaces, ending in a backslash like every program
    // folder in these tests.
    const std::string folder = m_folder / "Program Files\\Thumb fort\\";
    // The parent is made first; CreateDirectoryA does not create missing intermediate folders.
    ASSERT_TRUE(CreateDirectoryA((m_folder / "Program Files").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // The recording stub, copied under the updater's file name, is expected to write its command
    // line to started.txt in its folder.
    ASSERT_TRUE(CopyFileA(BuildPath(RECORDING_STUB_EXE).c_str(), (folder + "Plugrenew.exe").c_str(), FALSE));
    const std::string url = "http://127.0.0.1:8080/update/update.ini";
    ASSERT_TRUE(LaunchUpdaterFrom(folder, url));
    // Only the notice was shown; no error followed.
    EXPECT_EQ(1u, m_answers.Texts().size());
    std::string started;
    // The stub runs on its own, so this waits up to 10000 ms for a non-empty file.
    WaitUntil([&] { return ReadTestFile(folder + "started.txt", &started) && !started.empty(); }, 10000);
    // The quoted path keeps the spaces inside the first argument; name, own version and URL follow
    // after single spaces.
    EXPECT_EQ("\"" + folder + "Plugrenew.exe\" Plugwarden 5.0.0.80 " + url + "\n", started);
}

} // namespace
