// Runs the real Plugwarden.exe from a folder of its own: the skin engine's
// three calls, and copies under different file names running side by side.
#include "support/Programs.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace {

constexpr UINT CommandQuit = 1062;
constexpr UINT TrayIconId = 160;
const char MainWindowTitle[] = "Thumbfort - tarnwick";

struct Started {
    PROCESS_INFORMATION process = {};
    HWND mainWindow = nullptr;
};

// The program's message box showing `text`, or null.
HWND FindMessageBox(DWORD processId, const std::string& text)
{
    return FindTopLevelWindow([&](HWND window) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        char className[16] = {};
        GetClassNameA(window, className, sizeof className);
        char shown[256] = {};
        GetDlgItemTextA(window, 0xFFFF, shown, sizeof shown);
        return owner == processId && std::string(className) == "#32770" && text == shown;
    });
}

struct PanelControlSearch {
    int panelMarker; // a control that tells the panel
    int control;
    HWND found;
};

BOOL CALLBACK MatchPanelControl(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<PanelControlSearch*>(param);
    if (GetDlgItem(window, search->panelMarker) == nullptr || GetDlgItem(window, search->control) == nullptr)
        return TRUE;
    search->found = GetDlgItem(window, search->control);
    return FALSE;
}

// Control `control` of the panel of the main window that holds `panelMarker`;
// waits for the panels, which the window makes while it initialises.
HWND FindPanelControl(HWND mainWindow, int panelMarker, int control)
{
    PanelControlSearch search = {panelMarker, control, nullptr};
    WaitUntil(
        [&] {
            EnumChildWindows(mainWindow, MatchPanelControl, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        10000);
    return search.found;
}

void PressKey(HWND control, WPARAM key)
{
    PostMessageA(control, WM_KEYDOWN, key, 1);
    PostMessageA(control, WM_KEYUP, key, 0xC0000001);
}

// Waits for the program's message box showing `text` and presses `button`.
bool AnswerMessageBox(DWORD processId, const std::string& text, int button)
{
    return WaitUntil(
        [&] {
            HWND box = FindMessageBox(processId, text);
            return box != nullptr && PostMessageA(box, WM_COMMAND, button, 0) != FALSE;
        },
        15000);
}

bool Start(const std::string& program, Started* started)
{
    const std::string folder = program.substr(0, program.find_last_of('\\'));
    // Read once, when the main window is made.
    const ProcessWatcherKeptAway watchAway;
    if (!StartProgram(program, "", folder.c_str(), &started->process))
        return false;
    return WaitUntil(
        [&] {
            started->mainWindow = FindWindowOf(started->process.dwProcessId, MainWindowTitle);
            return started->mainWindow != nullptr;
        },
        15000);
}

// Quits through the notification-area menu's command; true when the process ended.
bool Quit(Started& started)
{
    PostMessageA(started.mainWindow, WM_COMMAND, CommandQuit, 0);
    const bool ended = WaitForSingleObject(started.process.hProcess, 15000) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(started.process.hProcess, 1);
    CloseHandle(started.process.hProcess);
    CloseHandle(started.process.hThread);
    started.process = {};
    return ended;
}

// The program's notification-area icon as another program names it.
NOTIFYICONDATAA TrayIconRecord(HWND mainWindow)
{
    NOTIFYICONDATAA data = {};
    data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = mainWindow;
    data.uID = TrayIconId;
    return data;
}

// Modifying an icon that is not in the notification area fails.
bool WaitForTrayIcon(HWND mainWindow)
{
    NOTIFYICONDATAA data = TrayIconRecord(mainWindow);
    return WaitUntil([&] { return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE; }, 5000);
}

// Ends a program a failed check left running, so that the next test can start its own.
struct EndWhenDone {
    Started& started;
    ~EndWhenDone()
    {
        if (started.process.hProcess == nullptr)
            return;
        TerminateProcess(started.process.hProcess, 1);
        WaitForSingleObject(started.process.hProcess, 5000);
        CloseHandle(started.process.hProcess);
        CloseHandle(started.process.hThread);
    }
};

std::vector<std::string> Lines(const std::string& path)
{
    std::string content;
    std::vector<std::string> lines;
    if (!ReadTestFile(path, &content))
        return lines;
    size_t start = 0;
    for (size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(content.substr(start, end - start));
    return lines;
}

class StartupTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The one-time autorun question is answered already; it is not what this test is about.
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\tarnwick", 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        m_hadAutorun = RegQueryValueExA(key, "autorun", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegSetValueExA(key, "autorun", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
        RegCloseKey(key);
    }
    void TearDown() override
    {
        if (!m_hadAutorun) {
            HKEY key;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\tarnwick", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
                RegDeleteValueA(key, "autorun");
                RegCloseKey(key);
            }
        }
    }
    std::string Install(const char* name)
    {
        const std::string target = m_folder / name;
        EXPECT_TRUE(CopyFileA(BuildPath(PLUGWARDEN_EXE).c_str(), target.c_str(), FALSE)) << target;
        return target;
    }

    TempFolder m_folder;
    bool m_hadAutorun = false;
};

TEST_F(StartupTest, SkinEngineIsCalledAtStartAndExit)
{
    const std::string program = Install("Plugwarden.exe");
    ASSERT_TRUE(CopyFileA(BuildPath(SKIN_LOAD_DLL).c_str(), (m_folder / "SkinLoad.dll").c_str(), FALSE));
    Started started;
    ASSERT_TRUE(Start(program, &started));
    const DWORD uiThread = GetWindowThreadProcessId(started.mainWindow, nullptr);
    const std::vector<std::string> atStart = Lines(m_folder / "skin-calls.txt");
    const std::vector<std::string> expectedAtStart = {"InitSkinLoad " + std::to_string(uiThread),
                                                      "LoadSkin " + (m_folder / "xp_normal.skin")};
    EXPECT_EQ(expectedAtStart, atStart);
    ASSERT_TRUE(Quit(started));
    std::vector<std::string> expected = expectedAtStart;
    expected.push_back("ExitSkin");
    EXPECT_EQ(expected, Lines(m_folder / "skin-calls.txt"));
}

// Listing an empty card-reader slot must never raise the system's "no disk"
// box: the program turns critical-error boxes off as it starts.
TEST_F(StartupTest, CriticalErrorBoxesAreOff)
{
    const std::string program = Install("Plugwarden.exe");
    ASSERT_TRUE(CopyFileA(BuildPath(SKIN_LOAD_DLL).c_str(), (m_folder / "SkinLoad.dll").c_str(), FALSE));
    Started started;
    EndWhenDone ender{started};
    ASSERT_TRUE(Start(program, &started));
    const std::vector<std::string> lines = Lines(m_folder / "error-mode.txt");
    ASSERT_EQ(1u, lines.size());
    const UINT mode = static_cast<UINT>(std::stoul(lines[0]));
    EXPECT_EQ(static_cast<UINT>(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX),
              mode & (SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX))
        << mode;
    EXPECT_TRUE(Quit(started));
}

TEST_F(StartupTest, RunsWithoutSkinEngine)
{
    Started started;
    ASSERT_TRUE(Start(Install("Plugwarden.exe"), &started));
    EXPECT_TRUE(Quit(started));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((m_folder / "skin-calls.txt").c_str()));
}

TEST_F(StartupTest, CopiesUnderOtherNamesRunSideBySide)
{
    Started first, second;
    ASSERT_TRUE(Start(Install("Plugwarden.exe"), &first));
    ASSERT_TRUE(Start(Install("Sentinel.exe"), &second));
    Sleep(1000);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(second.process.hProcess, &code) && code == STILL_ACTIVE);
    EXPECT_NE(nullptr, GetPropA(second.mainWindow, "Sentinel"));
    EXPECT_EQ(nullptr, GetPropA(second.mainWindow, "Plugwarden"));
    EXPECT_NE(nullptr, GetPropA(first.mainWindow, "Plugwarden"));
    EXPECT_TRUE(Quit(second));
    EXPECT_TRUE(Quit(first));
}

TEST_F(StartupTest, EscapeAsksBeforeQuitting)
{
    Started started;
    ASSERT_TRUE(Start(Install("Plugwarden.exe"), &started));
    const DWORD id = started.process.dwProcessId;
    PostMessageA(started.mainWindow, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(AnswerMessageBox(id, "Do you want to quit?", IDCANCEL));
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(started.process.hProcess, 1000))
        << "Cancel ended the program";
    PostMessageA(started.mainWindow, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(AnswerMessageBox(id, "Do you want to quit?", IDOK));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.process.hProcess, 15000));
    CloseHandle(started.process.hProcess);
    CloseHandle(started.process.hThread);
}

// Real key presses inside panels: Enter and Escape in the shield's threat
// list do nothing (they once ended the program or asked to quit), and Enter on
// the information panel's focused help button runs its handler.
TEST_F(StartupTest, EnterAndEscapeInsideAPanelStayInThePanel)
{
    constexpr int ShieldList = 1015, ShieldDeleteAll = 1016, InfoHelp = 1005, InfoFeatures = 1053;
    Started started;
    EndWhenDone ender{started};
    ASSERT_TRUE(Start(Install("Plugwarden.exe"), &started));
    const DWORD id = started.process.dwProcessId;
    HWND list = FindPanelControl(started.mainWindow, ShieldDeleteAll, ShieldList);
    HWND help = FindPanelControl(started.mainWindow, InfoFeatures, InfoHelp);
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, help);
    PressKey(list, VK_RETURN);
    PressKey(list, VK_ESCAPE);
    PressKey(help, VK_RETURN);
    // The keys are handled in order: once the help's answer shows, the list's
    // keys are done.
    ASSERT_TRUE(AnswerMessageBox(id, "Document not found", IDOK)) << "Enter on the help button was lost";
    EXPECT_EQ(nullptr, FindMessageBox(id, "Do you want to quit?"));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(started.process.hProcess, &code) && code == STILL_ACTIVE);
    EXPECT_TRUE(Quit(started));
}

struct VisiblePanelSearch {
    HWND mainWindow;
    HWND found;
};

BOOL CALLBACK MatchVisiblePanel(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<VisiblePanelSearch*>(param);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (GetParent(window) != search->mainWindow || std::string(className) != "#32770" || !IsWindowVisible(window))
        return TRUE;
    search->found = window;
    return FALSE;
}

struct ControlOutside {
    RECT client; // the main window's client area, screen coordinates
    std::vector<std::string> found;
};

BOOL CALLBACK CollectControlOutside(HWND control, LPARAM param)
{
    auto* check = reinterpret_cast<ControlOutside*>(param);
    if (!IsWindowVisible(control))
        return TRUE;
    RECT bounds, inside;
    GetWindowRect(control, &bounds);
    IntersectRect(&inside, &bounds, &check->client);
    if (!EqualRect(&inside, &bounds))
        check->found.push_back("control " + std::to_string(GetDlgCtrlID(control)) + " at " +
                               std::to_string(bounds.left) + "," + std::to_string(bounds.top) + "-" +
                               std::to_string(bounds.right) + "," + std::to_string(bounds.bottom));
    return TRUE;
}

// The controls of each of the eight panels that do not lie wholly inside the
// main window's client area; the window's size goes to `windowSize`.
std::vector<std::string> ControlsCutOff(HANDLE process, HWND mainWindow, SIZE* windowSize)
{
    constexpr UINT ShowMainWindow = 32774;
    const UINT tabs[] = {1000, 1001, 1006, 1010, 1011, 1008, 1007, 1009};
    // The window hides itself once started; it is shown after that. Start-up
    // shows it, then hides it with a close command it posted itself: only
    // hidden after shown means it is done (WaitForInputIdle cannot tell, the
    // keyboard guard's thread goes idle first). The shown phase is short, so
    // it is polled tightly.
    const DWORD start = GetTickCount();
    while (!IsWindowVisible(mainWindow) && WaitForSingleObject(process, 1) == WAIT_TIMEOUT &&
           GetTickCount() - start < 10000) {
    }
    while (IsWindowVisible(mainWindow) && GetTickCount() - start < 10000)
        Sleep(1);
    SendMessageA(mainWindow, WM_COMMAND, ShowMainWindow, 0);
    RECT window;
    GetWindowRect(mainWindow, &window);
    *windowSize = {window.right - window.left, window.bottom - window.top};
    std::vector<std::string> cut;
    for (UINT tab : tabs) {
        SendMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(tab, BN_CLICKED), 0);
        VisiblePanelSearch search = {mainWindow, nullptr};
        EnumChildWindows(mainWindow, MatchVisiblePanel, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            cut.push_back("tab " + std::to_string(tab) + " shows no panel");
            continue;
        }
        ControlOutside check;
        GetClientRect(mainWindow, &check.client);
        MapWindowPoints(mainWindow, nullptr, reinterpret_cast<POINT*>(&check.client), 2);
        CollectControlOutside(search.found, reinterpret_cast<LPARAM>(&check));
        EnumChildWindows(search.found, CollectControlOutside, reinterpret_cast<LPARAM>(&check));
        for (const std::string& control : check.found)
            cut.push_back("tab " + std::to_string(tab) + ": " + control);
    }
    return cut;
}

// Sets the prefix's screen DPI for programs started from now on; restores 96.
class ScreenDpi {
public:
    explicit ScreenDpi(DWORD dpi) { Set(dpi); }
    ~ScreenDpi() { Set(96); }

private:
    static void Set(DWORD dpi)
    {
        HKEY key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return;
        RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
        RegCloseKey(key);
    }
};

// Every control of every panel is whole inside the main window, at 96 DPI and
// at 144 DPI; at 96 DPI the window fits a 1024x768 screen.
TEST_F(StartupTest, EveryPanelIsWholeInTheMainWindow)
{
    SIZE sizes[2] = {};
    const DWORD dpis[2] = {96, 144};
    for (int i = 0; i < 2; ++i) {
        ScreenDpi dpi(dpis[i]);
        Started started;
        EndWhenDone ender{started};
        ASSERT_TRUE(Start(Install("Plugwarden.exe"), &started));
        ASSERT_NE(nullptr, FindPanelControl(started.mainWindow, 1053, 1005)) << "panels not made";
        EXPECT_EQ(std::vector<std::string>{}, ControlsCutOff(started.process.hProcess, started.mainWindow, &sizes[i])) << dpis[i] << " DPI";
        EXPECT_TRUE(Quit(started));
    }
    EXPECT_LE(sizes[0].cx, 1024);
    EXPECT_LE(sizes[0].cy, 768 - 30) << "room for a taskbar";
    // The larger font of 144 DPI really was in use.
    EXPECT_GT(sizes[1].cx, sizes[0].cx * 5 / 4);
}

// A top-level window titled `title`, made on a thread of its own, as a new
// program makes its window; with `titledLater` the title is set after the
// window was made, as a dialog sets its caption while it initialises. The
// window lives as long as the object.
class TopLevelWindow {
public:
    TopLevelWindow(const char* title, bool titledLater) : m_title(title), m_titledLater(titledLater)
    {
        m_made = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_end = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
        WaitForSingleObject(m_made, 5000);
    }
    ~TopLevelWindow()
    {
        SetEvent(m_end);
        WaitForSingleObject(m_thread, 5000);
        for (HANDLE handle : {m_thread, m_made, m_end})
            CloseHandle(handle);
    }
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;

private:
    static DWORD WINAPI Run(void* self)
    {
        auto* made = static_cast<TopLevelWindow*>(self);
        HWND window = CreateWindowExA(0, "STATIC", made->m_titledLater ? "" : made->m_title, WS_POPUP, 0, 0, 10, 10,
                                      nullptr, nullptr, nullptr, nullptr);
        if (made->m_titledLater)
            SetWindowTextA(window, made->m_title);
        SetEvent(made->m_made);
        while (MsgWaitForMultipleObjects(1, &made->m_end, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
        }
        DestroyWindow(window);
        return 0;
    }

    const char* m_title;
    bool m_titledLater;
    HANDLE m_made = nullptr;
    HANDLE m_end = nullptr;
    HANDLE m_thread = nullptr;
};

TEST_F(StartupTest, UninstallerWindowEndsTheProgram)
{
    for (const bool titledLater : {false, true}) {
        SCOPED_TRACE(titledLater ? "titled after it was made" : "made with its title");
        Started started;
        ASSERT_TRUE(Start(Install("Plugwarden.exe"), &started));
        // Another title, or another letter case, is not the uninstaller.
        const TopLevelWindow lookalike("Thumbfort uninstall", titledLater);
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(started.process.hProcess, 1000));
        EXPECT_EQ(nullptr, FindMessageBox(started.process.dwProcessId, "The Thumbfort will quit!"))
            << "a look-alike title was taken for the uninstaller";
        const TopLevelWindow uninstaller("Thumbfort Uninstall", titledLater);
        ASSERT_TRUE(AnswerMessageBox(started.process.dwProcessId, "The Thumbfort will quit!", IDOK));
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.process.hProcess, 15000));
        CloseHandle(started.process.hProcess);
        CloseHandle(started.process.hThread);
    }
}

// A restarted shell has a taskbar without icons and says so with the
// "TaskbarCreated" broadcast: the program adds its icon again.
TEST_F(StartupTest, IconComesBackWithANewTaskbar)
{
    Started started;
    ASSERT_TRUE(Start(Install("Plugwarden.exe"), &started));
    EndWhenDone ender{started};
    ASSERT_TRUE(WaitForTrayIcon(started.mainWindow)) << "no icon after start-up";
    NOTIFYICONDATAA data = TrayIconRecord(started.mainWindow);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
    ASSERT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &data)) << "the icon is still there";
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutA(started.mainWindow, RegisterWindowMessageA("TaskbarCreated"), 0, 0, SMTO_NORMAL,
                                    15000, &result));
    EXPECT_TRUE(WaitForTrayIcon(started.mainWindow)) << "the icon did not come back";
    EXPECT_TRUE(Quit(started));
}

// The shipped file carries its version and asks for common controls 6 and an
// elevated start (it writes under HKEY_LOCAL_MACHINE).
TEST(ProgramFile, CarriesVersionAndManifest)
{
    const std::string program = BuildPath(PLUGWARDEN_EXE);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(program.c_str(), &ignored);
    ASSERT_NE(0u, size);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(MAKELONG(0, 5), static_cast<LONG>(fixed->dwFileVersionMS));
    EXPECT_EQ(MAKELONG(80, 0), static_cast<LONG>(fixed->dwFileVersionLS));

    HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(nullptr, resource);
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    const std::string manifest(text, SizeofResource(module, resource));
    EXPECT_NE(std::string::npos, manifest.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0"));
    EXPECT_NE(std::string::npos, manifest.find("level=\"requireAdministrator\""));
    FreeLibrary(module);
}

// The program runs elevated: nothing in its user's environment may set how it
// works. The process shield's delays once came from an environment variable,
// which any program of the user can set for the next log-on.
TEST(ProgramFile, ReadsNoSwitchFromTheEnvironment)
{
    std::string bytes;
    ASSERT_TRUE(ReadTestFile(BuildPath(PLUGWARDEN_EXE), &bytes));
    for (const char* name : {"PLUGWARDEN_PROCESS_WATCH_MS", "PLUGWARDEN_"})
        EXPECT_EQ(std::string::npos, bytes.find(name)) << name;
}

} // namespace
