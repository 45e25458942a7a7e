/*
 * Tests the USB safe-removal code at three levels: the pure rules, EjectDrive against a fake
 * volume control, and RemoveDrivesSafely and the tools panel against a TestPlatform. The
 * TestPlatform lists real processes but really ends only the test's own helpers. FakeVolumes and
 * TestPlatform share one CallLog by reference, so each volume call and scan-stop request is
 * appended in order. Tests then compare that log with an exact expected sequence, such as the one
 * EjectCalls builds. The last tests run the Win32 platform itself: starting and ending a program,
 * listing processes of both bitnesses, and refusing to end a process whose id now runs another
 * program.
 */
#include "panels/usb/SafeRemoval.h"
#include "panels/usb/ScanPanel.h"
#include "panels/usb/ToolsPanel.h"
#include "panels/usb/ToolsPanelRes.h"
#include "support/HelperProcess.h"
#include "support/MessageBoxAnswers.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <winioctl.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Exact question texts: AnswersByText matches on them and Texts() is compared with them, so any
// change in wording must be made here too.
const char AskExited[] = "Have you exited all the programs that are using USB disk?";
const char AskLogOff[] = "You should log off the current user to safely remove USB storage device.";

// What the fakes saw, in order: volume calls, the scan stop.
using CallLog = std::vector<std::string>;

// How one drive answers the volume calls.
struct FakeDrive {
    // The defaults are a removable drive on which every call succeeds, so a letter missing from
    // `drives` ejects fully.
    UINT type = DRIVE_REMOVABLE;
    bool open = true;
    bool lock = true;
    bool dismount = true;
    bool removal = true;
    bool eject = true;
    bool close = true;
};

class FakeVolumes : public VolumeControl {
public:
    // The log is held by reference and must outlive the fake.
    explicit FakeVolumes(CallLog& log) : m_log(log) {}
    std::map<char, FakeDrive> drives;

    UINT DriveType(const char* root) const override
    {
        // Each override logs before it answers, so calls that fail still show up in the sequence.
        m_log.push_back(std::string("type ") + root);
        return Drive(root[0]).type;
    }
    HANDLE Open(const char* device, DWORD access) const override
    {
        // Access is logged as " rw", " r" or " ?", so a case can check that a CD-ROM is opened
        // read only.
        m_log.push_back(std::string("open ") + device + (access == (GENERIC_READ | GENERIC_WRITE) ? " rw"
                                                         : access == GENERIC_READ                 ? " r"
                                                                                                  : " ?"));
        // The device looks like \\.\E:, so index 4 is the drive letter.
        if (!Drive(device[4]).open)
            return INVALID_HANDLE_VALUE;
        // The fake handle encodes the letter, e.g. 0x100 + 'E' (0x45) = 0x145; Control and Close
        // subtract 0x100 to get 'E' back.
        return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x100 + device[4]));
    }
    bool Control(HANDLE volume, DWORD code, const void* input, DWORD inputLength) const override
    {
        const FakeDrive& drive = Drive(static_cast<char>(reinterpret_cast<INT_PTR>(volume) - 0x100));
        switch (code) {
        case FSCTL_LOCK_VOLUME: m_log.push_back("lock"); return drive.lock;
        case FSCTL_DISMOUNT_VOLUME: m_log.push_back("dismount"); return drive.dismount;
        case IOCTL_STORAGE_MEDIA_REMOVAL:
            // Logs the input length and its first byte, so "removal 1:0" means a one-byte input
            // holding 0.
            m_log.push_back("removal " + std::to_string(inputLength) + ":" +
                            std::to_string(*static_cast<const BYTE*>(input)));
            return drive.removal;
        case IOCTL_STORAGE_EJECT_MEDIA: m_log.push_back("eject"); return drive.eject;
        // Unknown codes fail and are logged with their number, so an unexpected call breaks the
        // comparison.
        default: m_log.push_back("control " + std::to_string(code)); return false;
        }
    }
    bool Close(HANDLE volume) const override
    {
        m_log.push_back("close");
        return Drive(static_cast<char>(reinterpret_cast<INT_PTR>(volume) - 0x100)).close;
    }

private:
    // Returns a copy, with a default drive for letters not configured.
    FakeDrive Drive(char letter) const
    {
        auto drive = drives.find(letter);
        return drive != drives.end() ? drive->second : FakeDrive{};
    }
    CallLog& m_log;
};

// The real process list and the real ending of the test's own helpers; the
// shell and every other process are only recorded as ended, and starting
// programs and logging off only recorded.
class TestPlatform : public RemovalPlatform {
public:
    // The volumes write to the same log as the platform's owner reads.
    explicit TestPlatform(CallLog& log) : volumes(log) {}

    std::string letters;
    DWORD family = OsFamilyNt;
    std::string windows = "W:\\WINDOWS";
    // Defaults to the test runner, so ShouldEndProcess treats the runner as the program itself.
    DWORD ownId = GetCurrentProcessId();
    // Only ids in this set are really terminated; all other ends are only recorded.
    std::set<DWORD> reallyEnd;
    bool logOffWorks = true;
    FakeVolumes volumes;

    // Mutable because the overrides are const; these fields record what the code under test asked
    // for.
    mutable std::set<DWORD> ended;
    mutable std::vector<std::string> started;
    mutable int logOffs = 0;

    size_t UsbDriveLetters(DriveLetterList list) const override
    {
        std::copy(letters.begin(), letters.end(), list);
        // Returns the number of letters copied into `list`.
        return letters.size();
    }
    DWORD OsFamily() const override { return family; }
    std::string WindowsFolder() const override { return windows; }
    DWORD OwnProcessId() const override { return ownId; }
    std::vector<ProcessProgram> Programs() const override
    {
        // Drops every id recorded as ended, so a process that was only recorded (such as a real
        // shell) vanishes from later listings as if it had ended.
        std::vector<ProcessProgram> programs = RemovalPlatform::Programs();
        programs.erase(std::remove_if(programs.begin(), programs.end(),
                                      [this](const ProcessProgram& p) { return ended.count(p.id) != 0; }),
                       programs.end());
        return programs;
    }
    bool EndProcess(const ProcessProgram& program) const override
    {
        ended.insert(program.id);
        // Ids outside reallyEnd report success without being touched; for ids in it, the base
        // class's real ending decides the result.
        return reallyEnd.count(program.id) == 0 || RemovalPlatform::EndProcess(program);
    }
    bool StartProgram(const std::string& commandLine) const override
    {
        started.push_back(commandLine);
        return true;
    }
    bool LogOff() const override
    {
        ++logOffs;
        return logOffWorks;
    }
    const VolumeControl& Volumes() const override { return volumes; }
};

// A folder on drive Z: (Wine's view of the Unix root), for programs that run
// from a drive other than the Windows drive.
class DriveZFolder {
public:
    DriveZFolder()
    {
        char name[64];
        // The process id keeps parallel runs apart; the trailing backslash lets operator/ just
        // append a file name.
        std::snprintf(name, sizeof name, "Z:\\tmp\\pwsafe%lu\\", GetCurrentProcessId());
        m_path = name;
        CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~DriveZFolder() { RemoveTree(m_path); }
    std::string operator/(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

// What the fakes see of a drive that ejects: opened for writing, every step done.
CallLog EjectCalls(char letter)
{
    // For 'Z' this gives "type Z:\", "open \\.\Z: rw", then lock, dismount, a removal call with a
    // one-byte 0, eject and close.
    const std::string drive = std::string(1, letter) + ":";
    return {"type " + drive + "\\", "open \\\\.\\" + drive + " rw", "lock", "dismount", "removal 1:0", "eject",
            "close"};
}

// A removable drive on which the volume call `step` fails.
FakeDrive Failing(bool FakeDrive::*step)
{
    // The member pointer picks the failing step, e.g. Failing(&FakeDrive::lock) gives a drive
    // whose lock call returns false.
    FakeDrive drive;
    drive.*step = false;
    return drive;
}

FakeDrive OfType(UINT type)
{
    FakeDrive drive;
    drive.type = type;
    return drive;
}

// Puts each item on its own indented line so failure messages stay readable.
std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += "\n  " + item;
    return text;
}

// Matching is case-insensitive and needs a backslash right before the name: a bare "explorer.exe",
// a longer name or a folder with that name does not count.
TEST(SafeRemovalRules, ShellProgramIsAFileNamedExplorerExe)
{
    const struct {
        const char* path;
        bool shell;
    } cases[] = {
        {"C:\\WINDOWS\\EXPLORER.EXE", true},
        {"c:\\windows\\explorer.exe", true},
        {"C:\\Windows\\Explorer.Exe", true},
        {"\\explorer.exe", true},
        {"explorer.exe", false},
        {"D:\\Tools\\FileExplorer.exe", false},
        {"D:\\Tools\\explorer.exe.bak", false},
        {"D:\\explorer.exe\\run.exe", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shell, IsShellProgram(c.path)) << c.path;
}

// A process is ended when its path's drive letter is in `letters`, or when it is the shell
// whatever the letters; the own id and an empty path are never ended.
TEST(SafeRemovalRules, WhichProcessesAreEnded)
{
    const DWORD own = 40;
    const struct {
        DWORD id;
        const char* path;
        const char* letters;
        bool ended;
    } cases[] = {
        {7, "E:\\tools\\run.exe", "E", true},
        {7, "E:\\tools\\run.exe", "FE", true},
        {7, "e:\\tools\\run.exe", "E", false}, // the letters are upper-case, compared as they are
        {7, "F:\\tools\\run.exe", "E", false},
        {7, "C:\\WINDOWS\\explorer.exe", "", true},
        {7, "D:\\Tools\\FileExplorer.exe", "", false},
        {own, "E:\\Plugwarden.exe", "E", false}, // never the program itself
        {own, "C:\\WINDOWS\\explorer.exe", "", false},
        {7, "", "E", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ended, ShouldEndProcess(c.id, c.path, c.letters, own)) << c.id << " " << c.path << " " << c.letters;
}

// The drive of the Windows folder is dropped case-insensitively; an empty folder drops nothing.
TEST(SafeRemovalRules, TheWindowsDriveIsNeverRemoved)
{
    const struct {
        const char* letters;
        const char* windows;
        const char* removable;
    } cases[] = {
        {"EF", "C:\\WINDOWS", "EF"},
        {"CE", "C:\\WINDOWS", "E"},
        {"CE", "c:\\windows", "E"},
        {"E", "E:\\WINDOWS", ""},
        {"EF", "", "EF"},
    };
    for (const auto& c : cases) {
        const std::string letters = c.letters;
        EXPECT_EQ(c.removable, RemovableLetters(reinterpret_cast<const BYTE*>(letters.data()), letters.size(), c.windows))
            << c.letters << " " << c.windows;
    }
}

TEST(SafeRemovalRules, AppletCommandLine)
{
    // The applet runs from the given folder's system32, whatever the case of that folder.
    EXPECT_EQ("C:\\WINDOWS\\system32\\RUNDLL32.EXE shell32.dll,Control_RunDLL hotplug.dll",
              RemovalAppletCommandLine("C:\\WINDOWS"));
}

// Taken together, the cases show: any failure after a successful open still closes the handle; a
// failed removal or eject yields EjectDismounted; a failed close turns a full run into
// EjectFailed.
TEST(EjectDrive, ResultsAndCalls)
{
    const CallLog all = EjectCalls('E');
    const struct {
        const char* name;
        FakeDrive drive;
        EjectResult result;
        std::vector<std::string> calls;
    } cases[] = {
        {"all succeed", FakeDrive(), EjectDone, all},
        {"fixed", OfType(DRIVE_FIXED), EjectDone, all},
        {"cd-rom, read only", OfType(DRIVE_CDROM), EjectDone,
         {"type E:\\", "open \\\\.\\E: r", "lock", "dismount", "removal 1:0", "eject", "close"}},
        {"other type", OfType(DRIVE_REMOTE), EjectFailed, {"type E:\\"}},
        {"open fails", Failing(&FakeDrive::open), EjectFailed, {"type E:\\", "open \\\\.\\E: rw"}},
        {"lock fails", Failing(&FakeDrive::lock), EjectFailed, {"type E:\\", "open \\\\.\\E: rw", "lock", "close"}},
        {"dismount fails", Failing(&FakeDrive::dismount), EjectFailed,
         {"type E:\\", "open \\\\.\\E: rw", "lock", "dismount", "close"}},
        {"removal fails", Failing(&FakeDrive::removal), EjectDismounted,
         {"type E:\\", "open \\\\.\\E: rw", "lock", "dismount", "removal 1:0", "close"}},
        {"eject fails", Failing(&FakeDrive::eject), EjectDismounted, all},
        {"close fails", Failing(&FakeDrive::close), EjectFailed, all},
    };
    for (const auto& c : cases) {
        CallLog log;
        FakeVolumes volumes(log);
        volumes.drives['E'] = c.drive;
        EXPECT_EQ(c.result, EjectDrive('E', volumes)) << c.name;
        EXPECT_EQ(c.calls, log) << c.name;
    }
}

TEST(EjectDrive, RealVolumes)
{
    // No drive at all, and a fixed drive: Wine locks any volume but
    // dismounts none.
    char absent = 0;
    // Searches Q: down to D: and stops at the first letter with no root directory.
    for (char letter = 'Q'; letter >= 'D' && absent == 0; --letter) {
        const char root[] = {letter, ':', '\\', 0};
        if (GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR)
            absent = letter;
    }
    ASSERT_NE(0, absent);
    EXPECT_EQ(EjectFailed, EjectDrive(absent));
    EXPECT_EQ(EjectFailed, EjectDrive('C'));
    // Writing to C: afterwards proves that the failed eject left the drive unlocked and mounted.
    EXPECT_TRUE(WriteTestFile("C:\\pw-still-mounted.txt", "x")) << "drive C: was left locked or dismounted";
    DeleteFileA("C:\\pw-still-mounted.txt");
}

class SafeRemoval : public testing::Test {
protected:
    CallLog m_log;
    // Declared after m_log, so the log exists before the platform takes a reference to it.
    TestPlatform m_platform{m_log};
    TempFolder m_folder;
};

// With no USB letters, no volume is touched and no question is asked; only the shell is ended and
// then started again.
TEST_F(SafeRemoval, WithoutDrivesTheShellIsEndedAndStartedAgain)
{
    ASSERT_TRUE(CreateDirectoryA((m_folder / "upper").c_str(), nullptr));
    HelperProcess shell(false, m_folder / "explorer.exe");
    HelperProcess upperShell(false, m_folder / "upper\\EXPLORER.EXE");
    HelperProcess lookalike(false, m_folder / "FileExplorer.exe");
    for (const HelperProcess* helper : {&shell, &upperShell, &lookalike}) {
        ASSERT_TRUE(helper->Started());
        // In reallyEnd, so these helpers are really terminated; any real shell is only recorded as
        // ended.
        m_platform.reallyEnd.insert(helper->Id());
    }
    MessageBoxAnswers answers;
    RemoveDrivesSafely(m_platform);

    EXPECT_TRUE(shell.WaitForEnd(5000));
    EXPECT_TRUE(upperShell.WaitForEnd(5000));
    EXPECT_TRUE(lookalike.Alive());
    EXPECT_EQ(0u, m_platform.ended.count(lookalike.Id()));
    // The test runner is the default ownId and must never be ended.
    EXPECT_EQ(0u, m_platform.ended.count(GetCurrentProcessId()));
    EXPECT_TRUE(m_log.empty()) << Joined(m_log);
    EXPECT_TRUE(answers.Texts().empty()) << Joined(answers.Texts());
    // The shell is restarted from platform.windows, which defaults to W:\WINDOWS.
    EXPECT_EQ(std::vector<std::string>{"W:\\WINDOWS\\explorer.exe"}, m_platform.started);
}

// Because C: holds the Windows folder, only Z: is ejected, so the log holds Z's calls alone.
TEST_F(SafeRemoval, ProgramsOnTheDrivesEndAndTheDrivesEject)
{
    // Z: stands for a USB drive here; C:, which holds the Windows folder, is
    // reported as one too and is left alone.
    DriveZFolder drive;
    HelperProcess onDrive(false, drive / "onusb.exe");
    HelperProcess onWindowsDrive(false, m_folder / "onwindows.exe");
    HelperProcess itself(false, drive / "itself.exe");
    for (const HelperProcess* helper : {&onDrive, &onWindowsDrive, &itself}) {
        ASSERT_TRUE(helper->Started());
        m_platform.reallyEnd.insert(helper->Id());
    }
    m_platform.letters = "CZ";
    m_platform.windows = "C:\\windows";
    // The helper on Z: is declared to be the program itself, so it is spared even though it runs
    // from the drive.
    m_platform.ownId = itself.Id();
    MessageBoxAnswers answers;
    RemoveDrivesSafely(m_platform);

    EXPECT_TRUE(onDrive.WaitForEnd(5000));
    // This helper does not run from Z:, so it must stay alive.
    EXPECT_TRUE(onWindowsDrive.Alive());
    EXPECT_TRUE(itself.Alive());
    EXPECT_EQ(EjectCalls('Z'), m_log);
    ASSERT_FALSE(m_platform.started.empty());
    // The applet comes first and keeps the Windows folder's case as given.
    EXPECT_EQ("C:\\windows\\system32\\RUNDLL32.EXE shell32.dll,Control_RunDLL hotplug.dll", m_platform.started[0]);
    EXPECT_TRUE(answers.Texts().empty()) << Joined(answers.Texts());
}

// T fails at lock and U fails at eject. Each drive that ejects or is only dismounted starts the
// applet once. A drive that fails leads to the log-off question, and confirming it replaces the
// shell restart.
TEST_F(SafeRemoval, EachDriveEjectsOrOffersToLogOff)
{
    const std::string applet = "W:\\WINDOWS\\system32\\RUNDLL32.EXE shell32.dll,Control_RunDLL hotplug.dll";
    const std::string shell = "W:\\WINDOWS\\explorer.exe";
    const struct {
        const char* name;
        const char* letters;
        int answer;
        int logOffs;
        std::vector<std::string> started;
    } cases[] = {
        {"both eject", "RS", IDOK, 0, {applet, applet, shell}},
        {"one fails, log off", "TS", IDOK, 1, {applet}},
        {"one fails, log-off cancelled", "TS", IDCANCEL, 0, {applet, shell}},
        {"dismounted only", "U", IDOK, 0, {applet, shell}},
    };
    for (const auto& c : cases) {
        CallLog log;
        TestPlatform platform(log);
        platform.letters = c.letters;
        platform.volumes.drives['T'] = Failing(&FakeDrive::lock);
        platform.volumes.drives['U'] = Failing(&FakeDrive::eject);
        MessageBoxAnswers answers(AnswersByText({{AskLogOff, c.answer}}));
        RemoveDrivesSafely(platform);
        // The question is expected exactly once, and only when T is among the letters.
        const size_t questions = std::string(c.letters).find('T') != std::string::npos ? 1 : 0;
        EXPECT_EQ(std::vector<std::string>(questions, AskLogOff), answers.Texts()) << c.name;
        EXPECT_EQ(c.logOffs, platform.logOffs) << c.name;
        EXPECT_EQ(c.started, platform.started) << c.name;
    }
}

// Variant 0 is the 9x family with a second argument of true; variant 1 is NT with false, which the
// test name ties to a running scan. Both end the program on the drive but make no volume calls.
TEST_F(SafeRemoval, NoVolumeIsTouchedOutsideTheNtFamilyOrWhileAScanRuns)
{
    DriveZFolder drive;
    for (int variant = 0; variant < 2; ++variant) {
        // A fresh helper for each variant, since the previous one was really ended.
        HelperProcess onDrive(false, drive / "onusb.exe");
        ASSERT_TRUE(onDrive.Started());
        CallLog log;
        TestPlatform platform(log);
        platform.reallyEnd.insert(onDrive.Id());
        platform.letters = "Z";
        platform.family = variant == 0 ? static_cast<DWORD>(OsFamily9x) : static_cast<DWORD>(OsFamilyNt);
        MessageBoxAnswers answers;
        RemoveDrivesSafely(platform, variant == 0);
        EXPECT_TRUE(onDrive.WaitForEnd(5000)) << variant;
        EXPECT_TRUE(log.empty()) << variant << Joined(log);
        EXPECT_TRUE(answers.Texts().empty()) << variant;
    }
}

// A scan panel that records the stop request and answers it as told.
LRESULT CALLBACK ScanStandIn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logs the stop request with its wParam and reports success only while the window has the
    // "stops" property.
    if (message == WM_STOP_SCAN) {
        // The test stores the log pointer in GWLP_USERDATA before any click.
        auto* log = reinterpret_cast<CallLog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        log->push_back("stop scan " + std::to_string(wParam));
        return GetPropA(window, "stops") != nullptr;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Three clicks: cancelling the first question does nothing; with a scan that stops, the stop
// request comes before R's eject calls and the shell is ended; with a scan that will not stop,
// only the request is logged.
TEST_F(SafeRemoval, ToolsPanelAsksStopsTheScanAndRemoves)
{
    WNDCLASSA scanClass = {};
    scanClass.lpfnWndProc = ScanStandIn;
    scanClass.hInstance = GetModuleHandleA(nullptr);
    scanClass.lpszClassName = "SafeRemovalScanStandIn";
    RegisterClassA(&scanClass);
    HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    HWND scan = CreateWindowExA(0, scanClass.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(scan, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_log));
    CToolsPanel panel;
    ASSERT_TRUE(panel.Create(host));
    panel.SetRemovalPlatform(m_platform);
    panel.SetScanPanel(scan);
    m_platform.letters = "R";
    // Sends the safe-remove button's BN_CLICKED notification the way a real click would.
    const auto click = [&] {
        SendMessageA(panel, WM_COMMAND, MAKEWPARAM(IDC_TOOLS_SAFELY_REMOVE, BN_CLICKED), 0);
    };

    {
        MessageBoxAnswers answers(AnswersByText({{AskExited, IDCANCEL}}));
        click();
        EXPECT_EQ(std::vector<std::string>{AskExited}, answers.Texts());
        EXPECT_TRUE(m_log.empty()) << Joined(m_log);
        EXPECT_TRUE(m_platform.ended.empty());
        EXPECT_TRUE(m_platform.started.empty());
    }
    {
        SetPropA(scan, "stops", reinterpret_cast<HANDLE>(1));
        MessageBoxAnswers answers;
        click();
        EXPECT_EQ(std::vector<std::string>{AskExited}, answers.Texts());
        CallLog calls = EjectCalls('R');
        // The stop request, carrying the panel's wait time, must precede every volume call.
        calls.insert(calls.begin(), "stop scan " + std::to_string(CToolsPanel::ScanStopWaitMs));
        EXPECT_EQ(calls, m_log);
        EXPECT_FALSE(m_platform.ended.empty()) << "the shell was not ended";
    }
    {
        // A scan that will not stop keeps the volumes unlocked.
        m_log.clear();
        RemovePropA(scan, "stops");
        MessageBoxAnswers answers;
        click();
        EXPECT_EQ(std::vector<std::string>{"stop scan " + std::to_string(CToolsPanel::ScanStopWaitMs)}, m_log);
    }
    // The windows are destroyed in the opposite order to their creation.
    DestroyWindow(scan);
    DestroyWindow(host);
}

// The program the real platform finds running from `path`, waited for;
// `program->id` stays 0 when it is not found.
void FindRunning(const RemovalPlatform& platform, const std::string& path, ProcessProgram* program)
{
    // Polls up to 500 times, 10 ms apart (about 5 s), because a newly started process may not be
    // listed yet; paths are compared case-insensitively.
    for (int attempt = 0; attempt < 500 && program->id == 0; ++attempt) {
        for (ProcessProgram& found : platform.Programs())
            if (lstrcmpiA(found.path.c_str(), path.c_str()) == 0)
                *program = std::move(found);
        if (program->id == 0)
            Sleep(10);
    }
}

TEST(SafeRemovalPlatform, RealStartAndEnd)
{
    TempFolder folder;
    const std::string path = folder / "started.exe";
    // A copy under a new name, so FindRunning matches only this process.
    ASSERT_TRUE(CopyFileA(HelperProgram(false).c_str(), path.c_str(), FALSE));
    const RemovalPlatform& platform = Win32RemovalPlatform();
    ASSERT_TRUE(platform.StartProgram("\"" + path + "\" 20000"));
    // An id of 0 tells FindRunning that nothing has been found yet.
    ProcessProgram program{0, {}, {}};
    FindRunning(platform, path, &program);
    ASSERT_NE(0u, program.id) << "the started program was not found running";
    // The handle is taken before ending, so the end can be observed afterwards.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, program.id);
    ASSERT_NE(nullptr, process);
    EXPECT_TRUE(platform.EndProcess(program));
    // A zero timeout checks that EndProcess returns only once the process is gone.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 0)) << "ending waits until the process is gone";
    CloseHandle(process);
    // Starting a file that does not exist must report failure.
    EXPECT_FALSE(platform.StartProgram("\"" + folder / "missing.exe" + "\""));
}

// Every process is listed with the program file it runs, also one of the
// other bitness (the shell and the system's services are 64-bit where a
// 32-bit build runs): safe removal must see the shell to start it again.
TEST(SafeRemovalPlatform, ProgramsOfEveryBitnessAreKnown)
{
    std::string system;
    ASSERT_TRUE(SystemFolder(&system));
    bool services = false;
    for (const ProcessProgram& program : Win32RemovalPlatform().Programs())
        if (lstrcmpiA(program.path.c_str(), (system + "\\services.exe").c_str()) == 0)
            services = static_cast<bool>(program.process);
    EXPECT_TRUE(services) << "services.exe not found running from " << system;
}

// A process is ended only through the handle taken when it was found, and
// only while it still runs the program it was found with: by the time the
// user has answered, its id may name another process (Windows hands ids out
// again; Wine does not soon enough to show it, so the test gives the held
// process a program it does not run).
TEST(SafeRemovalPlatform, EndsOnlyTheProcessThatWasFound)
{
    TempFolder folder;
    const RemovalPlatform& platform = Win32RemovalPlatform();
    HelperProcess found(false, folder / "found.exe");
    ASSERT_TRUE(found.Started());
    ProcessProgram program{0, {}, {}};
    FindRunning(platform, found.Path(), &program);
    ASSERT_EQ(found.Id(), program.id);

    // Same id and a live handle, but a program path the process does not run, so EndProcess must
    // refuse.
    ProcessProgram renamed{program.id, folder / "other.exe", OpenHeldProcess(program.id, PROCESS_TERMINATE | SYNCHRONIZE)};
    EXPECT_FALSE(platform.EndProcess(renamed));
    EXPECT_TRUE(found.Alive());
}

} // namespace
