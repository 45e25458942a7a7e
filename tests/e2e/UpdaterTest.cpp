// The real Plugrenew.exe in a program folder whose path has a space, beside a
// stub Plugwarden.exe that records how it was started, against a loopback
// HTTP server. The updater is started exactly as the main program starts it.
// Both programs are copies of the built ones whose update key the test
// replaces with a throwaway key of its own.
// The test server's Winsock must come before windows.h.
#include "support/HttpTestServer.h"

#include "support/Programs.h"
#include "support/TempFolder.h"
#include "support/UpdateSigning.h"
#include "support/WaitUntil.h"
#include "update/LaunchUpdater.h"
#include "update/UpdateSignature.h"
#include "update/WebCheckRes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char UpdaterCaption[] = "Update product online";
const char IniPath[] = "/update/update.ini";
const char SigPath[] = "/update/update.ini.sig";

// One key per test process, made on first use and shared by every test, so the public blob planted
// in the programs matches each signature served.
const TestSigningKey& Key()
{
    static const TestSigningKey key;
    return key;
}
// Control ids in the updater's dialog: the status text and the list whose first line shows program
// and version.
constexpr int StatusControl = 1012;
constexpr int ComponentsControl = 1011;

std::string FileContent(const std::string& path)
{
    // A file that cannot be read reads as "<missing>", which tests compare against to show a file
    // is absent.
    std::string content = "<missing>";
    ReadTestFile(path, &content);
    return content;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Text(HWND window)
{
    char text[512] = {};
    // Text beyond the 511 characters the buffer holds is cut off.
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A shown dialog with the caption `text`, or a shown message box with the text `text`.
HWND WaitForWindow(const std::string& text, bool messageBoxText)
{
    const auto match = [&](HWND window) {
        char className[32] = {};
        GetClassNameA(window, className, sizeof className);
        // "#32770" is the class of dialogs and message boxes alike; a message box's text is read
        // from its control 0xFFFF instead of the caption.
        return std::string(className) == "#32770" && IsWindowVisible(window) &&
               (messageBoxText ? Text(GetDlgItem(window, 0xFFFF)) : Text(window)) == text;
    };
    HWND found = nullptr;
    // Gives up after 20 seconds and returns nullptr.
    WaitUntil([&] { return (found = FindTopLevelWindow(match)) != nullptr; }, 20000);
    return found;
}

// Waits until control `id` of `dialog` shows `text`; returns what it shows last.
std::string WaitForText(HWND dialog, int id, const std::string& text)
{
    std::string shown;
    // Returning the last text seen lets EXPECT_EQ print what the control showed when the wait
    // timed out.
    WaitUntil([&] { return (shown = Text(GetDlgItem(dialog, id))) == text; }, 20000);
    return shown;
}

std::string ListLine(HWND dialog)
{
    // The wide query: the ANSI one is not carried whole across processes.
    wchar_t line[256] = {};
    // Reads only index 0 of the list, converted to the ANSI code page for comparison with narrow
    // strings.
    SendDlgItemMessageW(dialog, ComponentsControl, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
    char narrow[256] = {};
    WideCharToMultiByte(CP_ACP, 0, line, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

void Press(HWND dialog, int id)
{
    // Posted rather than sent, so the test goes on while the click opens a message box whose modal
    // loop would otherwise hold it.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Presses Next, and Update once the button offers it; returns what the button
// showed last.
std::string PressNextThenUpdate(HWND dialog)
{
    Press(dialog, IDOK);
    const std::string offered = WaitForText(dialog, IDOK, "Update");
    // If Update never shows within 20 seconds nothing more is pressed, and the last button text
    // goes back for the caller to assert on.
    if (offered == "Update")
        Press(dialog, IDOK);
    return offered;
}

// Cancels the updater's dialog; how the wait for its process ended.
DWORD Cancel(HWND dialog, HANDLE updater)
{
    Press(dialog, IDCANCEL);
    // WAIT_OBJECT_0 if the updater ended within 15 seconds, otherwise WAIT_TIMEOUT.
    return WaitForSingleObject(updater, 15000);
}

class UpdaterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Listening());
        ASSERT_TRUE(Key().Valid());
        // Two folder levels below the temp folder, created one at a time, both with a space in
        // their names.
        m_program = m_base / "Program Files\\";
        ASSERT_TRUE(CreateDirectoryA(m_program.c_str(), nullptr));
        m_program += "Thumb fort\\";
        ASSERT_TRUE(CreateDirectoryA(m_program.c_str(), nullptr));
        ASSERT_TRUE(CopyFileA(BuildPath(PLUGRENEW_EXE).c_str(), (m_program + "Plugrenew.exe").c_str(), FALSE));
        // The copied updater now carries the test key's public blob, so only descriptions signed
        // by Key() verify.
        ASSERT_TRUE(ReplaceUpdateKey(m_program + "Plugrenew.exe", Key().PublicBlob()));
        // The stub's bytes stay in m_stub: later tests extend them as a new release or write them
        // as the updater.
        ASSERT_TRUE(ReadTestFile(BuildPath(RECORDING_STUB_EXE), &m_stub));
        ASSERT_TRUE(WriteTestFile(m_program + "Plugwarden.exe", m_stub));
    }
    void TearDown() override
    {
        // Lets every stub still running end.
        DeleteFileA((m_program + "stub-stay").c_str());
        for (HANDLE process : m_processes) {
            // A process still running after five seconds is terminated so no test leaves one
            // behind.
            if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0)
                TerminateProcess(process, 1);
            CloseHandle(process);
        }
        Sleep(300);
    }

    // Starts `exe` with `arguments` and keeps its process for TearDown.
    HANDLE Start(const std::string& exe, const std::string& arguments)
    {
        PROCESS_INFORMATION process = {};
        // The process handle goes to m_processes, where TearDown waits for and closes it, so
        // callers must not close it.
        if (!StartProgram(exe, arguments, nullptr, &process))
            return nullptr;
        CloseHandle(process.hThread);
        m_processes.push_back(process.hProcess);
        return process.hProcess;
    }
    // "first" marks this start in started.txt, telling it apart from the updater's restart, which
    // passes no argument.
    HANDLE StartStub() { return Start(m_program + "Plugwarden.exe", "first"); }
    // Starts the updater as the main program does, for the served update.ini;
    // its dialog, and a handle to wait for its process.
    HWND StartUpdaterWindow(HANDLE* process)
    {
        if (!StartUpdater(m_program, "5.0.0.80", m_server.Url("/update/update.ini"))) {
            ADD_FAILURE() << "the updater did not start";
            return nullptr;
        }
        HWND dialog = WaitForWindow(UpdaterCaption, false);
        if (dialog == nullptr)
            return nullptr;
        DWORD id = 0;
        GetWindowThreadProcessId(dialog, &id);
        *process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
        m_processes.push_back(*process);
        return dialog;
    }
    std::string StartedLines() { return FileContent(m_program + "started.txt"); }
    // Serves `ini` as the description with its signature by the test key.
    void ServeSigned(const std::string& ini)
    {
        m_server.Serve(IniPath, HttpTestServer::Response(200, ini));
        m_server.Serve(SigPath, HttpTestServer::Response(200, Key().Sign(ini)));
    }
    // Serves `content` at `object`; returns its SHA256_n line for "update.ini".
    std::string ServeComponent(int n, const std::string& object, const std::string& content)
    {
        m_server.Serve(object, HttpTestServer::Response(200, content));
        // For n = 0 this gives "SHA256_0=", the hex digest and "\r\n", ready to join into a
        // description.
        return "SHA256_" + std::to_string(n) + "=" + Sha256Hex(content) + "\r\n";
    }
    // What the stub has recorded once it is no longer `before`, or `before`
    // after ten seconds.
    std::string StartedLinesOtherThan(const std::string& before)
    {
        std::string started;
        WaitUntil([&] { return (started = StartedLines()) != before; }, 10000);
        return started;
    }

    HttpTestServer m_server;
    TempFolder m_base;
    std::string m_program;
    std::string m_stub;
    ProcessWatcherKeptAway m_watchAway;
    std::vector<HANDLE> m_processes;
};

TEST_F(UpdaterTest, ReplacesComponentsAndRestartsTheProgram)
{
    const std::string newProgram = m_stub + "\r\nsecond release\r\n"; // still runs: data after the image
    const std::string readme = "Thumbfort 5.0.0.81\r\n";
    const std::string hash0 = ServeComponent(0, "/update/files/Plugwarden.exe", newProgram);
    const std::string hash1 = Sha256Hex(readme);
    m_server.Serve("/update/files/readme.txt", HttpTestServer::Response(200, readme, false));
    m_server.Serve("/update/files/never.txt", HttpTestServer::Response(200, "never"));
    // FILE0 and FILE1, then FILE3 with no FILE2: the listing stops after FILE1, so never.txt is
    // neither fetched nor written.
    ServeSigned("[Plugwarden]\r\nVERSION=5.0.0.81\r\nFILE0=/update/files/Plugwarden.exe\r\n" + hash0 +
                "FILE1=/update/files/readme.txt\r\nSHA256_1=" + hash1 + "\r\nFILE3=/update/files/never.txt\r\n"
                "SHA256_3=" + Sha256Hex("never") + "\r\n");

    // stub-stay is what TearDown deletes to let stubs end; while it exists the stub keeps running,
    // so the updater finds the program running.
    ASSERT_TRUE(WriteTestFile(m_program + "stub-stay", ""));
    HANDLE running = StartStub();
    ASSERT_NE(nullptr, running);
    HANDLE updater = nullptr;
    HWND dialog = StartUpdaterWindow(&updater);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ("Plugwarden 5.0.0.80", ListLine(dialog)) << "the arguments arrived whole";
    EXPECT_EQ("Press the Next button to check for update", Text(GetDlgItem(dialog, StatusControl)));

    Press(dialog, IDOK);
    EXPECT_EQ("New update is available: Plugwarden 5.0.0.81",
              WaitForText(dialog, StatusControl, "New update is available: Plugwarden 5.0.0.81"));
    EXPECT_EQ("Update", WaitForText(dialog, IDOK, "Update"));

    Press(dialog, IDOK);
    // The updater asks to end the running program; posting OK lets it terminate the stub.
    HWND question = WaitForWindow("Plugwarden is running\r\nPlease exit the program\r\nPress the OK button to "
                                  "terminate the program",
                                  true);
    ASSERT_NE(nullptr, question);
    PostMessageA(question, WM_COMMAND, IDOK, 0);
    EXPECT_EQ("Update completed", WaitForText(dialog, StatusControl, "Update completed"));
    EXPECT_EQ("Completed", WaitForText(dialog, IDOK, "Completed"));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    // A zero timeout: the stub must already have ended.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(running, 0)) << "the running program was ended";
    EXPECT_EQ("Plugwarden 5.0.0.81", ListLine(dialog));
    EXPECT_TRUE(newProgram == FileContent(m_program + "Plugwarden.exe")) << "replaced byte for byte";
    EXPECT_EQ(readme, FileContent(m_program + "readme.txt"));
    EXPECT_FALSE(Exists(m_program + "never.txt")) << "the list ends at the first missing FILE key";
    EXPECT_EQ(0, m_server.RequestCount("/update/files/never.txt"));
    EXPECT_FALSE(Exists(m_program + "update.ini"));
    EXPECT_FALSE(Exists(m_program + "Plugwarden.exe.upg"));

    // The stub records each start as a line of quoted path plus arguments.
    const std::string firstStart = "\"" + m_program + "Plugwarden.exe\" first\n";
    EXPECT_EQ(firstStart, StartedLines());
    // Pressing Completed ends the updater, which restarts the program without arguments, adding a
    // second line.
    Press(dialog, IDOK);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(updater, 15000));
    EXPECT_EQ(firstStart + "\"" + m_program + "Plugwarden.exe\"\n", StartedLinesOtherThan(firstStart))
        << "restarted, path quoted";
}

TEST_F(UpdaterTest, RefusesAHostileFileNameAndWritesNothing)
{
    ServeSigned("[Plugwarden]\r\nVERSION=5.0.0.81\r\nFILE0=/update/files/readme.txt\r\n" +
                ServeComponent(0, "/update/files/readme.txt", "new") + "FILE1=/update/..\\..\\evil.exe\r\n"
                "SHA256_1=" + Sha256Hex("evil") + "\r\n");
    HANDLE updater = nullptr;
    HWND dialog = StartUpdaterWindow(&updater);
    ASSERT_NE(nullptr, dialog);
    ASSERT_EQ("Update", PressNextThenUpdate(dialog));
    // The names are refused before any download: readme.txt, though valid and listed first, is
    // never requested.
    const std::string refused = "/update/..\\..\\evil.exe is not a plain file name";
    EXPECT_EQ(refused, WaitForText(dialog, StatusControl, refused));
    EXPECT_EQ("Update", Text(GetDlgItem(dialog, IDOK)));
    EXPECT_FALSE(Exists(m_program + "readme.txt"));
    EXPECT_EQ(0, m_server.RequestCount("/update/files/readme.txt"));
    EXPECT_EQ(0, m_server.RequestCount("/update/..\\..\\evil.exe"));
    EXPECT_FALSE(Exists(m_base / "evil.exe"));
    EXPECT_TRUE(Exists(m_program + "update.ini")) << "kept for another try";
    ASSERT_EQ(WAIT_OBJECT_0, Cancel(dialog, updater));
}

TEST_F(UpdaterTest, AFileInUseKeepsTheUpdateOpen)
{
    ServeSigned("[Plugwarden]\r\nVERSION=5.0.0.81\r\nFILE0=/update/files/SkinLoad.dll\r\n" +
                ServeComponent(0, "/update/files/SkinLoad.dll", "new skin") + "FILE1=/update/files/readme.txt\r\n" +
                ServeComponent(1, "/update/files/readme.txt", "new readme"));
    ASSERT_TRUE(WriteTestFile(m_program + "SkinLoad.dll", "old skin"));
    // Share mode 0 makes every other open of SkinLoad.dll fail while this handle lives, so the
    // updater cannot replace it.
    HANDLE inUse = CreateFileA((m_program + "SkinLoad.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                               nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, inUse);
    HANDLE updater = nullptr;
    HWND dialog = StartUpdaterWindow(&updater);
    ASSERT_NE(nullptr, dialog);
    ASSERT_EQ("Update", PressNextThenUpdate(dialog));
    const std::string left = "Update not completed: 1 file(s) still wait as .upg";
    EXPECT_EQ(left, WaitForText(dialog, StatusControl, left));
    // Released only after the status was seen, so pressing Update again below can replace the
    // file.
    CloseHandle(inUse);
    EXPECT_EQ("Update", Text(GetDlgItem(dialog, IDOK)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    EXPECT_EQ("Plugwarden 5.0.0.80", ListLine(dialog));
    EXPECT_EQ("old skin", FileContent(m_program + "SkinLoad.dll"));
    EXPECT_EQ("new skin", FileContent(m_program + "SkinLoad.dll.upg"));
    EXPECT_EQ("new readme", FileContent(m_program + "readme.txt")) << "the next file was still done";
    EXPECT_TRUE(Exists(m_program + "update.ini")) << "kept for another try";

    // Once the file is free, pressing Update again finishes the job.
    Press(dialog, IDOK);
    EXPECT_EQ("Update completed", WaitForText(dialog, StatusControl, "Update completed"));
    EXPECT_EQ("new skin", FileContent(m_program + "SkinLoad.dll"));
    EXPECT_FALSE(Exists(m_program + "SkinLoad.dll.upg"));
    ASSERT_EQ(WAIT_OBJECT_0, Cancel(dialog, updater));
}

TEST_F(UpdaterTest, ErrorPageIsNotTheLatestVersion)
{
    // A 500 with an HTML body must count as a failed connection, not as a description.
    m_server.Serve("/update/update.ini", HttpTestServer::Response(500, "<html>Server error</html>"));
    HANDLE updater = nullptr;
    HWND dialog = StartUpdaterWindow(&updater);
    ASSERT_NE(nullptr, dialog);
    Press(dialog, IDOK);
    EXPECT_EQ("Connecting to server failed", WaitForText(dialog, StatusControl, "Connecting to server failed"));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK))) << "Next may be pressed again";
    EXPECT_EQ("Next", Text(GetDlgItem(dialog, IDOK)));
    ASSERT_EQ(WAIT_OBJECT_0, Cancel(dialog, updater));
}

TEST_F(UpdaterTest, ACommandLineNamingAnOldVersionBringsBackNoOldRelease)
{
    // The program file says 5.0.0.80; the command line says less.
    ASSERT_TRUE(CopyVersionResource(BuildPath(PLUGWARDEN_EXE), m_program + "Plugwarden.exe"));
    ServeSigned("[Plugwarden]\r\nVERSION=5.0.0.79\r\n");
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(StartProgram(m_program + "Plugrenew.exe", "Plugwarden 5.0.0.1 " + m_server.Url(IniPath), nullptr,
                             &process));
    CloseHandle(process.hThread);
    m_processes.push_back(process.hProcess);
    HWND dialog = WaitForWindow(UpdaterCaption, false);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ("Plugwarden 5.0.0.80", ListLine(dialog)) << "the installed version shown is the true one";
    Press(dialog, IDOK);
    const std::string latest = "Your product version is the latest";
    EXPECT_EQ(latest, WaitForText(dialog, StatusControl, latest));
    ASSERT_EQ(WAIT_OBJECT_0, Cancel(dialog, process.hProcess));
}

TEST_F(UpdaterTest, AnHttpsUrlIsAskedForOverTls)
{
    // The test server speaks no TLS: it sees the client's greeting instead
    // of a request, and the updater reports the failed connection.
    const std::string url = "https://127.0.0.1:" + std::to_string(m_server.Port()) + IniPath;
    ASSERT_TRUE(StartUpdater(m_program, "5.0.0.80", url));
    HWND dialog = WaitForWindow(UpdaterCaption, false);
    ASSERT_NE(nullptr, dialog) << "an https URL is taken";
    DWORD id = 0;
    GetWindowThreadProcessId(dialog, &id);
    HANDLE updater = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
    m_processes.push_back(updater);
    Press(dialog, IDOK);
    EXPECT_EQ("Connecting to server failed", WaitForText(dialog, StatusControl, "Connecting to server failed"));
    HWND error = nullptr;
    WaitUntil(
        [&] {
            error = FindTopLevelWindow(
                [&](HWND window) { return IsWindowVisible(window) && GetWindow(window, GW_OWNER) == dialog; });
            return error != nullptr;
        },
        10000);
    ASSERT_NE(nullptr, error) << "the platform's error is shown";
    PostMessageA(error, WM_COMMAND, IDOK, 0);
    // At least one TLS greeting reached the server and no plain request for the description did.
    EXPECT_LE(1, m_server.TlsGreetingCount());
    EXPECT_EQ(0, m_server.RequestCount(IniPath));
    ASSERT_EQ(WAIT_OBJECT_0, Cancel(dialog, updater));
}

TEST_F(UpdaterTest, TwoArgumentsShowTheUsageAndStartNothing)
{
    // Program name and version only, without the URL.
    HANDLE updater = Start(m_program + "Plugrenew.exe", "Plugwarden 5.0.0.80");
    ASSERT_NE(nullptr, updater);
    HWND usage = WaitForWindow("usage:Plugrenew.exe program version URL\r\n"
                               "Plugrenew.exe Plugwarden 3.0.0.0 http://www.tarnwick.com/update/update.ini",
                               true);
    ASSERT_NE(nullptr, usage);
    PostMessageA(usage, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(updater, 15000));
    EXPECT_FALSE(Exists(m_program + "started.txt")) << "no restart: the window never existed";
}

TEST(ShippedProgramsTest, CarryTheReleaseKeyOfTheRepository)
{
    std::string release;
    ASSERT_TRUE(ReadTestFile(BuildPath(RELEASE_KEY_FILE), &release));
    // The key file must have exactly this length before its bytes are compared.
    ASSERT_EQ(72u, release.size());
    for (const char* exe : {PLUGRENEW_EXE, PLUGWARDEN_EXE}) {
        // Loaded as a data file, so resources are read without running any code of the program.
        HMODULE module = LoadLibraryExA(BuildPath(exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module) << exe;
        EXPECT_TRUE(release == LoadUpdateKey(module)) << exe;
        FreeLibrary(module);
    }
}

// How a case's description reaches the programs.
enum class Forgery { None, NoSignature, ShortSignature, OtherKey, ChangedAfterSigning };

struct SignedCase {
    const char* name;
    const char* version;
    bool withHash;      // FILE0 has its SHA256_0
    bool hashMatches;   // and it is the hash of what the server sends
    Forgery forgery;
    const char* checked; // the updater's status after Next
    const char* updated; // its status after Update; null when Update is not offered
    bool offered;        // the main program's check shows its dialog
};

// Lets gtest print a failing parameter by its name.
std::ostream& operator<<(std::ostream& out, const SignedCase& c)
{
    return out << c.name;
}

const char NewReadme[] = "new readme";
const char OldReadme[] = "old readme";
const char OldDescription[] = "[Plugwarden]\r\nVERSION=5.0.0.80\r\n";
const char NotSigned[] = "The update information is not signed by the vendor";
const char Latest[] = "Your product version is the latest";
const char Offered[] = "New update is available: Plugwarden 5.0.0.81";

// The two programs differ on some rows: file_without_sha256 shows the offer after Next yet the
// main program's check offers nothing, while component_hash_differs is offered by both and fails
// only on Update. An equal version counts as latest, like an older one.
const SignedCase SignedCases[] = {
    {"signed_and_good", "5.0.0.81", true, true, Forgery::None, Offered, "Update completed", true},
    {"no_signature", "5.0.0.81", true, true, Forgery::NoSignature, NotSigned, nullptr, false},
    {"signature_of_the_wrong_length", "5.0.0.81", true, true, Forgery::ShortSignature, NotSigned, nullptr, false},
    {"signed_by_another_key", "5.0.0.81", true, true, Forgery::OtherKey, NotSigned, nullptr, false},
    {"changed_after_signing", "5.0.0.81", true, true, Forgery::ChangedAfterSigning, NotSigned, nullptr, false},
    {"signed_older_version", "5.0.0.79", true, true, Forgery::None, Latest, nullptr, false},
    {"signed_equal_version", "5.0.0.80", true, true, Forgery::None, Latest, nullptr, false},
    {"file_without_sha256", "5.0.0.81", false, true, Forgery::None, Offered, "/update/files/readme.txt has no checksum",
     false},
    // The check downloads no component, so it cannot see this one; the updater refuses it.
    {"component_hash_differs", "5.0.0.81", true, false, Forgery::None, Offered,
     "/update/files/readme.txt does not match its checksum", true},
};

// Serves the description of `c` and its component; returns the description.
std::string ServeCase(HttpTestServer& server, const SignedCase& c)
{
    // The component always has the new content; only the hash written in the description varies.
    server.Serve("/update/files/readme.txt", HttpTestServer::Response(200, NewReadme));
    std::string ini = std::string("[Plugwarden]\r\nVERSION=") + c.version +
                      "\r\nCHANGE=Signed release\r\nFILE0=/update/files/readme.txt\r\n";
    if (c.withHash)
        ini += "SHA256_0=" + Sha256Hex(c.hashMatches ? NewReadme : "another readme") + "\r\n";
    // The signature covers the untouched text; each forgery then changes either the signature or
    // the served text.
    std::string signature = Key().Sign(ini);
    std::string served = ini;
    if (c.forgery == Forgery::ShortSignature)
        signature.pop_back();
    if (c.forgery == Forgery::OtherKey) {
        // A fresh key whose public half is in neither program.
        const TestSigningKey other;
        signature = other.Sign(ini);
    }
    if (c.forgery == Forgery::ChangedAfterSigning)
        served.replace(served.find("5.0.0.81"), 8, "5.0.0.91");
    server.Serve(IniPath, HttpTestServer::Response(200, served));
    if (c.forgery != Forgery::NoSignature)
        server.Serve(SigPath, HttpTestServer::Response(200, signature));
    return served;
}

class SignedUpdateTest : public UpdaterTest, public testing::WithParamInterface<SignedCase> {};

TEST_P(SignedUpdateTest, OnlyASignedHigherAndWholeUpdateIsInstalled)
{
    const SignedCase& c = GetParam();
    // An old readme and an old description are placed first so any replacement shows.
    ASSERT_TRUE(WriteTestFile(m_program + "readme.txt", OldReadme));
    ASSERT_TRUE(WriteTestFile(m_program + "update.ini", OldDescription));
    const std::string served = ServeCase(m_server, c);
    HANDLE updater = nullptr;
    HWND dialog = StartUpdaterWindow(&updater);
    ASSERT_NE(nullptr, dialog);
    Press(dialog, IDOK);
    EXPECT_EQ(c.checked, WaitForText(dialog, StatusControl, c.checked));
    if (c.updated != nullptr) {
        EXPECT_EQ("Update", WaitForText(dialog, IDOK, "Update"));
        Press(dialog, IDOK);
        EXPECT_EQ(c.updated, WaitForText(dialog, StatusControl, c.updated));
    } else {
        EXPECT_EQ("Next", Text(GetDlgItem(dialog, IDOK))) << "no update offered";
    }
    // Only "Update completed" counts as installed; component_hash_differs reaches Update but
    // installs nothing.
    const bool installed = c.updated != nullptr && std::string(c.updated) == "Update completed";
    EXPECT_EQ(installed ? NewReadme : OldReadme, FileContent(m_program + "readme.txt"));
    EXPECT_FALSE(Exists(m_program + "readme.txt.upg"));
    const bool verified = c.checked != std::string(NotSigned);
    EXPECT_EQ(installed ? "<missing>" : verified ? served : OldDescription, FileContent(m_program + "update.ini"))
        << "replaced only by a verified description";
    ASSERT_EQ(WAIT_OBJECT_0, Cancel(dialog, updater));
}

// Test names come from the case names, which therefore use only letters and underscores.
INSTANTIATE_TEST_SUITE_P(Descriptions, SignedUpdateTest, testing::ValuesIn(SignedCases),
                         [](const testing::TestParamInfo<SignedCase>& param) { return std::string(param.param.name); });

// The main program's "Update Now" (notification-area command 32776) hands over
// to the updater the way the e2e above starts it.
class UpdateNowTest : public UpdaterTest {
protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        // Neither the autorun question nor an update check is what this is about.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\tarnwick", 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &m_settings, nullptr));
        SYSTEMTIME today;
        GetLocalTime(&today);
        SetValue("autorun", "1");
        // Today's day of the month, e.g. "14" on the 14th.
        SetValue("lastcheck", std::to_string(today.wDay));
        // The real program replaces the stub that the base setup wrote as Plugwarden.exe.
        ASSERT_TRUE(CopyFileA(BuildPath(PLUGWARDEN_EXE).c_str(), (m_program + "Plugwarden.exe").c_str(), FALSE));
    }
    void TearDown() override
    {
        // Both values are removed so they do not carry over to other tests; the key itself stays.
        RegDeleteValueA(m_settings, "autorun");
        RegDeleteValueA(m_settings, "lastcheck");
        RegCloseKey(m_settings);
        UpdaterTest::TearDown();
    }
    void SetValue(const char* name, const std::string& value)
    {
        // The length counts the terminating zero, which REG_SZ data includes.
        RegSetValueExA(m_settings, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    }
    // Starts the main program and sends it "Update Now"; returns its process.
    HANDLE StartAndUpdateNow()
    {
        HANDLE process = Start(m_program + "Plugwarden.exe", "");
        if (process == nullptr)
            return nullptr;
        HWND mainWindow = nullptr;
        if (!WaitUntil([&] { return (mainWindow = FindWindowA(nullptr, "Thumbfort - tarnwick")) != nullptr; }, 15000))
            return nullptr;
        // Kept so a test can post Quit to the main program later.
        m_mainWindow = mainWindow;
        PostMessageA(mainWindow, WM_COMMAND, CommandUpdateNow, 0);
        HWND notice = WaitForWindow(QuitNotice, true);
        if (notice == nullptr)
            return nullptr;
        // OK on the quit notice lets the program go on to start the updater.
        PostMessageA(notice, WM_COMMAND, IDOK, 0);
        return process;
    }

    static constexpr UINT CommandUpdateNow = 32776;
    static constexpr UINT CommandQuit = 1062;
    static constexpr const char* QuitNotice =
        "The program will quit to update.\r\nPlease don't run the program until the update program quit.";
    HKEY m_settings = nullptr;
    HWND m_mainWindow = nullptr;
};

TEST_F(UpdateNowTest, StartsTheUpdaterQuotedAndEnds)
{
    // The stub stands in for the updater, so its record shows the exact command line the main
    // program used.
    ASSERT_TRUE(WriteTestFile(m_program + "Plugrenew.exe", m_stub));
    HANDLE program = StartAndUpdateNow();
    ASSERT_NE(nullptr, program);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(program, 15000)) << "the main program ends for the updater";
    EXPECT_EQ("\"" + m_program + "Plugrenew.exe\" Plugwarden 5.0.0.80 http://www.tarnwick.com/update/update.ini\n",
              StartedLinesOtherThan("<missing>"));
}

TEST_F(UpdateNowTest, MissingUpdaterKeepsTheProgramRunning)
{
    ASSERT_TRUE(DeleteFileA((m_program + "Plugrenew.exe").c_str()));
    HANDLE program = StartAndUpdateNow();
    ASSERT_NE(nullptr, program);
    HWND notFound = WaitForWindow("Update program not found!", true);
    ASSERT_NE(nullptr, notFound);
    PostMessageA(notFound, WM_COMMAND, IDOK, 0);
    // A one-second timeout shows the program kept running after the not-found message; Quit then
    // ends it.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(program, 1000)) << "still running";
    PostMessageA(m_mainWindow, WM_COMMAND, CommandQuit, 0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(program, 15000));
}

// The real check of Plugwarden.exe, in a copy that carries the test key, asks
// the loopback server and checks at once after start-up.
class SignedCheckTest : public UpdateNowTest, public testing::WithParamInterface<SignedCase> {
protected:
    void SetUp() override
    {
        // The base setups already put the real program in place, so the key and strings are
        // patched into that copy.
        UpdateNowTest::SetUp();
        SetValue("lastcheck", "0"); // a check is due
        const std::string program = m_program + "Plugwarden.exe";
        ASSERT_TRUE(ReplaceUpdateKey(program, Key().PublicBlob()));
        // The check is pointed at the loopback description and its delay set to zero, so it runs
        // right after start-up.
        ASSERT_TRUE(ReplaceString(program, IDS_UPDATE_URL, m_server.Url(IniPath)));
        ASSERT_TRUE(ReplaceString(program, IDS_UPDATE_CHECK_DELAY, "0"));
    }
};

TEST_P(SignedCheckTest, OnlyASignedHigherVersionIsOffered)
{
    const SignedCase& c = GetParam();
    ASSERT_TRUE(WriteTestFile(m_program + "update.ini", OldDescription));
    const std::string served = ServeCase(m_server, c);
    HANDLE program = Start(m_program + "Plugwarden.exe", "");
    ASSERT_NE(nullptr, program);
    HWND webCheck = nullptr;
    WaitUntil(
        [&] {
            webCheck = FindWindowOf(GetProcessId(program), "Plugwarden Web Check");
            // The check has run once the signature was requested; the Web Check window alone does
            // not prove it.
            return webCheck != nullptr && m_server.RequestCount(SigPath) != 0;
        },
        20000);
    ASSERT_NE(nullptr, webCheck);
    ASSERT_EQ(1, m_server.RequestCount(SigPath)) << "the check ran";
    // An offer comes at once after the signature; give a wrong one as long.
    const bool shown = WaitUntil([&] { return IsWindowVisible(webCheck) != FALSE; }, c.offered ? 10000 : 2000);
    EXPECT_EQ(c.offered, shown);
    EXPECT_EQ(c.offered ? "5.0.0.81" : "", Text(GetDlgItem(webCheck, IDC_WEBCHECK_VERSION)));
    EXPECT_EQ(0, m_server.RequestCount("/update/files/readme.txt")) << "the check downloads no component";
    const bool verified = c.checked != std::string(NotSigned);
    // The description on disk follows the updater's rule: replaced only by a verified one.
    EXPECT_EQ(verified ? served : OldDescription, FileContent(m_program + "update.ini"));
    HWND mainWindow = FindWindowOf(GetProcessId(program), "Thumbfort - tarnwick");
    ASSERT_NE(nullptr, mainWindow);
    // Quit through the program's own command so it ends without being terminated.
    PostMessageA(mainWindow, WM_COMMAND, CommandQuit, 0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(program, 15000));
}

INSTANTIATE_TEST_SUITE_P(Descriptions, SignedCheckTest, testing::ValuesIn(SignedCases),
                         [](const testing::TestParamInfo<SignedCase>& param) { return std::string(param.param.name); });

} // namespace
