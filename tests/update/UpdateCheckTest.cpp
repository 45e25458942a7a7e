// The main program's update check against a real loopback server, the web
// check dialog it fills, and the hand-over to the updater.
// The test server's Winsock must come before windows.h.
#include "support/HttpTestServer.h"

#include "framework/MessageBox.h"
#include "framework/Thread.h"
#include "support/Programs.h"
#include "support/TempFolder.h"
#include "update/LaunchUpdater.h"
#include "update/UpdateCheck.h"
#include "update/WebCheckDlg.h"
#include "update/WebCheckRes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const char OwnVersion[] = "5.0.0.80";
const char DefaultChange[] = "Click on Download button to launch a Web browser.";
const char IniPath[] = "/update/update.ini";

std::string Ini(const std::string& entries)
{
    return "[Plugwarden]\r\n" + entries;
}

class UpdateCheckTest : public testing::Test {
protected:
    UpdateCheckJob Job()
    {
        UpdateCheckJob job;
        job.url = m_server.Url(IniPath);
        job.programFolder = m_folder.Path();
        job.ownVersion = OwnVersion;
        job.defaultChange = DefaultChange;
        job.agent = "Plugwarden";
        job.delayMs = 0;
        return job;
    }

    HttpTestServer m_server;
    TempFolder m_folder;
};

struct CheckCase {
    const char* name;
    HttpTestServer::Answer answer;
    UpdateCheckResult result;
    const char* version;
    const char* change;
};

std::ostream& operator<<(std::ostream& out, const CheckCase& c)
{
    return out << c.name;
}

class CheckForUpdateTest : public UpdateCheckTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(CheckForUpdateTest, OffersAnyOtherVersion)
{
    const CheckCase& c = GetParam();
    ASSERT_TRUE(m_server.Listening());
    m_server.Serve(IniPath, c.answer);
    UpdateOffer offer;
    EXPECT_EQ(c.result, CheckForUpdate(Job(), &offer));
    EXPECT_EQ(c.version, offer.version);
    EXPECT_EQ(c.change, offer.change);
    EXPECT_EQ("Plugwarden", m_server.LastUserAgent());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, CheckForUpdateTest,
    testing::Values(
        CheckCase{"equal", HttpTestServer::Response(200, Ini("VERSION=5.0.0.80\r\nCHANGE=Nothing\r\n")),
                  UpdateCheckResult::Latest, "", ""},
        CheckCase{"higher", HttpTestServer::Response(200, Ini("VERSION=5.0.0.81\r\nCHANGE=Faster scans\r\n")),
                  UpdateCheckResult::Offered, "5.0.0.81", "Faster scans"},
        CheckCase{"lower", HttpTestServer::Response(200, Ini("VERSION=5.0.0.79\r\nCHANGE=Back\r\n")),
                  UpdateCheckResult::Offered, "5.0.0.79", "Back"},
        CheckCase{"appended", HttpTestServer::Response(200, Ini("VERSION=5.0.0.80b\r\nCHANGE=Fix\r\n")),
                  UpdateCheckResult::Offered, "5.0.0.80b", "Fix"},
        CheckCase{"no_change", HttpTestServer::Response(200, Ini("VERSION=5.0.0.81\r\n")),
                  UpdateCheckResult::Offered, "5.0.0.81", DefaultChange},
        CheckCase{"page_without_version", HttpTestServer::Response(200, "<html>Welcome</html>"),
                  UpdateCheckResult::Latest, "", ""},
        // An error page is never read, whatever it holds.
        CheckCase{"error_status", HttpTestServer::Response(500, Ini("VERSION=5.0.0.99\r\n")),
                  UpdateCheckResult::Failed, "", ""},
        CheckCase{"not_found", HttpTestServer::Response(404, Ini("VERSION=5.0.0.99\r\n")),
                  UpdateCheckResult::Failed, "", ""},
        CheckCase{"cut_short", HttpTestServer::CutShort(Ini("VERSION=5.0.0.81\r\n"), 400),
                  UpdateCheckResult::Failed, "", ""}),
    [](const testing::TestParamInfo<CheckCase>& param) { return std::string(param.param.name); });

TEST_F(UpdateCheckTest, AFailedCheckKeepsTheOldDescriptionAndOffersNothing)
{
    ASSERT_TRUE(WriteTestFile(m_folder / "update.ini", Ini("VERSION=5.0.0.81\r\n")));
    m_server.Serve(IniPath, HttpTestServer::Response(500, "<html>oops</html>"));
    UpdateCheckJob job = Job();
    EXPECT_EQ(UpdateCheckResult::Failed, CheckForUpdate(job, nullptr));
    job.url = "http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort()) + IniPath;
    EXPECT_EQ(UpdateCheckResult::Failed, CheckForUpdate(job, nullptr));
    job.url = "https://127.0.0.1/update/update.ini";
    EXPECT_EQ(UpdateCheckResult::Failed, CheckForUpdate(job, nullptr));
    std::string content;
    ASSERT_TRUE(ReadTestFile(m_folder / "update.ini", &content));
    EXPECT_EQ(Ini("VERSION=5.0.0.81\r\n"), content);
}

HWND PlacedWindow = nullptr;
void RecordPlacement(HWND window)
{
    PlacedWindow = window;
    ShowWindow(window, SW_SHOWNOACTIVATE);
}

TEST_F(UpdateCheckTest, WorkerFillsAndShowsTheDialogThroughItsMessage)
{
    m_server.Serve(IniPath, HttpTestServer::Response(200, Ini("VERSION=5.0.0.81\r\nCHANGE=Faster scans\r\n")));
    CWebCheckDlg dialog(RecordPlacement);
    ASSERT_TRUE(dialog.Create());
    EXPECT_FALSE(IsWindowVisible(dialog)) << "hidden until a check finds a version";
    PlacedWindow = nullptr;
    auto* job = new UpdateCheckJob(Job());
    job->dialog = dialog;
    ASSERT_NE(0u, BeginWorkerThread(UpdateCheckThreadProc, job));
    // The worker hands its result to this thread: pump until it is shown.
    for (int i = 0; i < 400 && PlacedWindow == nullptr; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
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
    std::vector<std::string> shown;
    const MessageBoxAnswerer previous = SetMessageBoxAnswerer([&](const std::string& text, UINT) {
        shown.push_back(text);
        return IDOK;
    });
    CWebCheckDlg dialog(nullptr);
    ASSERT_TRUE(dialog.Create());
    ShowWindow(dialog, SW_SHOWNOACTIVATE);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_WEBCHECK_UPDATE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(dialog.GetDlgItem(IDC_WEBCHECK_UPDATE)));
    SetMessageBoxAnswerer(previous);
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("Update program not found!", shown[1]);
    EXPECT_FALSE(IsWindowVisible(dialog));
}

class LaunchUpdaterTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_previous = SetMessageBoxAnswerer([this](const std::string& text, UINT) {
            m_shown.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override { SetMessageBoxAnswerer(m_previous); }

    MessageBoxAnswerer m_previous;
    std::vector<std::string> m_shown;
    TempFolder m_folder;
};

TEST_F(LaunchUpdaterTest, MissingUpdaterIsReportedAfterTheNotice)
{
    EXPECT_FALSE(LaunchUpdaterFrom(m_folder.Path(), "http://127.0.0.1/update/update.ini"));
    const std::vector<std::string> expected = {
        "The program will quit to update.\r\nPlease don't run the program until the update program quit.",
        "Update program not found!"};
    EXPECT_EQ(expected, m_shown);
}

TEST_F(LaunchUpdaterTest, StartsTheUpdaterInAFolderWithSpaces)
{
    const std::string folder = m_folder / "Program Files\\Thumb fort\\";
    ASSERT_TRUE(CreateDirectoryA((m_folder / "Program Files").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(BuildPath(RECORDING_STUB_EXE).c_str(), (folder + "Plugrenew.exe").c_str(), FALSE));
    const std::string url = "http://127.0.0.1:8080/update/update.ini";
    ASSERT_TRUE(LaunchUpdaterFrom(folder, url));
    EXPECT_EQ(1u, m_shown.size());
    std::string started;
    for (int i = 0; i < 200 && started.empty(); ++i) {
        Sleep(50);
        ReadTestFile(folder + "started.txt", &started);
    }
    EXPECT_EQ("\"" + folder + "Plugrenew.exe\" Plugwarden 5.0.0.80 " + url + "\n", started);
}

} // namespace
