// Installs the one installer silently, starts the installed Plugwarden, and
// uninstalls through the uninstaller's window as a user would: the program
// quits on seeing it, and the quarantine folder stays. The x86_64 build of this
// test runs in a 64-bit prefix, the i686 build in a 32-bit one: each checks
// that the installer put the programs native to that Windows in place. The
// installer's path comes in THUMBFORT_INSTALLER; the tests run in order and
// share the prefix.
#include "support/Programs.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <taskschd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char InstallFolder[] = "C:\\Program Files\\Thumbfort\\";
const char UninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Thumbfort";
const char SettingsKey[] = "SOFTWARE\\tarnwick";
const char UninstallTitle[] = "Thumbfort Uninstall";
const char MainWindowTitle[] = "Thumbfort - tarnwick";
const wchar_t TaskName[] = L"Thumbfort";
const char QuarantineQuestion[] = "Delete the quarantine folder too?";
// The title line of the installer's page header.
constexpr int UninstallHeaderControl = 1037;

std::string InstallerPath()
{
    const char* path = std::getenv("THUMBFORT_INSTALLER");
    return path != nullptr ? path : "";
}

std::string Installed(const char* name) { return std::string(InstallFolder) + name; }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The names in a folder, for a message that says what was left behind.
std::string Contents(const std::string& folder)
{
    std::string names;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return "(cannot be listed)";
    do {
        if (strcmp(entry.cFileName, ".") != 0 && strcmp(entry.cFileName, "..") != 0)
            names += std::string(" ") + entry.cFileName;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return names.empty() ? "(empty)" : names;
}

// The machine a program's PE header names; 0 when it cannot be read.
WORD ProgramMachine(const std::string& program)
{
    WORD machine = 0;
    HANDLE file = CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    IMAGE_DOS_HEADER dos = {};
    IMAGE_FILE_HEADER header = {};
    DWORD signature = 0, read = 0;
    LARGE_INTEGER at = {};
    if (ReadFile(file, &dos, sizeof dos, &read, nullptr) && read == sizeof dos && dos.e_magic == IMAGE_DOS_SIGNATURE) {
        at.QuadPart = dos.e_lfanew;
        if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
            ReadFile(file, &signature, sizeof signature, &read, nullptr) && signature == IMAGE_NT_SIGNATURE &&
            ReadFile(file, &header, sizeof header, &read, nullptr) && read == sizeof header)
            machine = header.Machine;
    }
    CloseHandle(file);
    return machine;
}

// This test program is built for the Windows its prefix is.
WORD NativeMachine()
{
#ifdef _WIN64
    return IMAGE_FILE_MACHINE_AMD64;
#else
    return IMAGE_FILE_MACHINE_I386;
#endif
}

std::string StartMenuShortcut()
{
    char programs[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, programs, CSIDL_COMMON_PROGRAMS, FALSE))
        return "";
    return std::string(programs) + "\\Thumbfort.lnk";
}

// The program a shortcut starts, or empty.
std::string ShortcutTarget(const std::string& shortcut)
{
    std::string target;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        const std::wstring wide(shortcut.begin(), shortcut.end());
        char path[MAX_PATH] = {};
        if (SUCCEEDED(file->Load(wide.c_str(), STGM_READ)) && SUCCEEDED(link->GetPath(path, sizeof path, nullptr, 0)))
            target = path;
        file->Release();
    }
    link->Release();
    return target;
}

bool LogonTaskRegistered()
{
    bool found = false;
    ITaskService* service = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                reinterpret_cast<void**>(&service))))
        return false;
    VARIANT none = {};
    ITaskFolder* root = nullptr;
    BSTR rootName = SysAllocString(L"\\");
    BSTR taskName = SysAllocString(TaskName);
    if (SUCCEEDED(service->Connect(none, none, none, none)) && SUCCEEDED(service->GetFolder(rootName, &root))) {
        IRegisteredTask* task = nullptr;
        found = SUCCEEDED(root->GetTask(taskName, &task));
        if (task != nullptr)
            task->Release();
        root->Release();
    }
    SysFreeString(taskName);
    SysFreeString(rootName);
    service->Release();
    return found;
}

bool ReadString(const char* keyName, const char* name, std::string* value)
{
    char buffer[512] = {};
    DWORD length = sizeof buffer;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, keyName, name, RRF_RT_REG_SZ, nullptr, buffer, &length) != ERROR_SUCCESS)
        return false;
    *value = buffer;
    return true;
}

bool KeyExists(const char* keyName)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// "a.b.c.d" from a program's own version resource.
std::string FileVersion(const std::string& program)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(program.c_str(), &ignored);
    std::vector<char> info(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoA(program.c_str(), 0, size, info.data()) ||
        !VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length))
        return "";
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) +
           "." + std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
}

// Runs a command line and waits for it; the exit code, or -1.
int RunAndWait(std::string commandLine, DWORD timeoutMs)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return static_cast<int>(code);
}

std::string WindowText(HWND window)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A dialog of process `processId` (0: any process): a message box whose text
// begins with `title`, or a window titled `title`.
bool IsWindowSought(HWND window, DWORD processId, const std::string& title, bool messageBox)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if ((processId != 0 && owner != processId) || std::string(className) != "#32770")
        return false;
    // Message boxes hold their text in control 0xFFFF.
    HWND boxText = GetDlgItem(window, 0xFFFF);
    if (messageBox != (boxText != nullptr))
        return false;
    const std::string text = messageBox ? WindowText(boxText) : WindowText(window);
    return text.compare(0, title.size(), title) == 0 && (messageBox || text == title);
}

HWND WaitForWindow(DWORD processId, const std::string& title, bool messageBox, DWORD timeoutMs = 20000)
{
    const auto sought = [&](HWND window) { return IsWindowSought(window, processId, title, messageBox); };
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindTopLevelWindow(sought)) != nullptr; }, timeoutMs);
    return found;
}

// The uninstaller window's button 1 (Next, Uninstall, Close) once it is
// enabled and reads `text`.
HWND WaitForButton(HWND window, const std::string& text, DWORD timeoutMs = 30000)
{
    HWND button = nullptr;
    const bool ready = WaitUntil(
        [&] {
            button = GetDlgItem(window, IDOK);
            return button != nullptr && IsWindowEnabled(button) && IsWindowVisible(button) && WindowText(button) == text;
        },
        timeoutMs);
    return ready ? button : nullptr;
}

// The uninstaller's Close button once the removal has ended. The page
// switch shows it enabled for a moment before the removal starts and
// disables it; the progress page's header comes after that.
HWND WaitForCloseButton(HWND window)
{
    const HWND header = GetDlgItem(window, UninstallHeaderControl);
    HWND button = nullptr;
    WaitUntil([&] { return WindowText(header) == "Uninstalling" && (button = WaitForButton(window, "&Close", 0)); },
              30000);
    return button;
}

// Ends a process a failed check left running, so that the next test finds none.
struct Process {
    HANDLE handle = nullptr;
    ~Process()
    {
        if (handle == nullptr)
            return;
        TerminateProcess(handle, 1);
        WaitForSingleObject(handle, 5000);
        CloseHandle(handle);
    }
};

// Every title a window shows while it is watched, sampled on a thread of its
// own: a page change that adds to the title for a moment shows up here.
class TitleWatch {
public:
    explicit TitleWatch(HWND window) : m_window(window)
    {
        m_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_thread = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
    }
    ~TitleWatch() { Stop(); }
    std::vector<std::string> Stop()
    {
        if (m_thread != nullptr) {
            SetEvent(m_stop);
            WaitForSingleObject(m_thread, INFINITE);
            CloseHandle(m_thread);
            CloseHandle(m_stop);
            m_thread = nullptr;
        }
        return m_titles;
    }

private:
    static DWORD WINAPI Watch(void* param)
    {
        auto* watch = static_cast<TitleWatch*>(param);
        do {
            // A closed window has no title to check.
            if (!IsWindow(watch->m_window))
                break;
            const std::string title = WindowText(watch->m_window);
            bool known = false;
            for (const std::string& seen : watch->m_titles)
                known = known || seen == title;
            if (!known && IsWindow(watch->m_window))
                watch->m_titles.push_back(title);
        } while (WaitForSingleObject(watch->m_stop, 5) == WAIT_TIMEOUT);
        return 0;
    }

    HWND m_window;
    HANDLE m_stop = nullptr;
    HANDLE m_thread = nullptr;
    std::vector<std::string> m_titles;
};

class Com {
public:
    Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~Com() { CoUninitialize(); }
};

class InstallerTest : public testing::Test {
protected:
    Com m_com;
};

TEST_F(InstallerTest, SilentInstallAddsProgramsShortcutTaskAndEntry)
{
    const std::string installer = InstallerPath();
    ASSERT_TRUE(Exists(installer)) << "THUMBFORT_INSTALLER: " << installer;
    // /D= comes last and unquoted, spaces and all.
    ASSERT_EQ(0, RunAndWait("\"" + installer + "\" /S /D=C:\\Program Files\\Thumbfort", 60000));

    for (const char* name : {"Plugwarden.exe", "Plugrenew.exe", "Plugscan.exe", "uninstall.exe"})
        EXPECT_TRUE(Exists(Installed(name))) << name;
    for (const char* name : {"Plugwarden.exe", "Plugrenew.exe", "Plugscan.exe"})
        EXPECT_EQ(NativeMachine(), ProgramMachine(Installed(name))) << name << ": not the programs of this Windows";
    EXPECT_EQ(Installed("Plugwarden.exe"), ShortcutTarget(StartMenuShortcut()));
    EXPECT_TRUE(LogonTaskRegistered());

    const std::string uninstaller = "\"" + Installed("uninstall.exe") + "\"";
    const std::string version = FileVersion(Installed("Plugwarden.exe"));
    ASSERT_NE("", version);
    const std::pair<const char*, std::string> expected[] = {
        {"DisplayName", "Thumbfort"},
        {"DisplayVersion", version},
        {"Publisher", "tarnwick"},
        {"UninstallString", uninstaller},
        {"QuietUninstallString", uninstaller + " /S"},
        {"InstallLocation", "C:\\Program Files\\Thumbfort"},
        {"DisplayIcon", Installed("Plugwarden.exe") + ",0"},
    };
    for (const auto& value : expected) {
        std::string actual;
        EXPECT_TRUE(ReadString(UninstallKey, value.first, &actual)) << value.first;
        EXPECT_EQ(value.second, actual) << value.first;
    }
    for (const char* name : {"NoModify", "NoRepair", "EstimatedSize"}) {
        DWORD number = 0, length = sizeof number;
        EXPECT_EQ(ERROR_SUCCESS,
                  RegGetValueA(HKEY_LOCAL_MACHINE, UninstallKey, name, RRF_RT_REG_DWORD, nullptr, &number, &length))
            << name;
        EXPECT_NE(0u, number) << name;
    }
    DWORD sizeKb = 0, length = sizeof sizeKb;
    RegGetValueA(HKEY_LOCAL_MACHINE, UninstallKey, "EstimatedSize", RRF_RT_REG_DWORD, nullptr, &sizeKb, &length);
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExA(Installed("Plugwarden.exe").c_str(), GetFileExInfoStandard, &data));
    EXPECT_GE(sizeKb, data.nFileSizeLow / 1024) << "EstimatedSize is in kilobytes";
}

// The uninstaller's window ends a running Plugwarden, waits for it before
// removing its files, keeps its title on every page, and keeps the quarantine
// when the user says No.
TEST_F(InstallerTest, UninstallerQuitsTheProgramAndKeepsTheQuarantine)
{
    ASSERT_TRUE(Exists(Installed("Plugwarden.exe"))) << "not installed";
    const std::string quarantined = Installed("quarantine\\0001.tw");
    ASSERT_TRUE(CreateDirectoryA(Installed("quarantine").c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(WriteTestFile(quarantined, "a user's file"));

    // The first-start question is answered already.
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, SettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
    RegSetValueExA(key, "autorun", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
    RegCloseKey(key);
    PROCESS_INFORMATION program = {};
    const ProcessWatcherKeptAway watchAway;
    ASSERT_TRUE(StartProgram(Installed("Plugwarden.exe"), "", InstallFolder, &program));
    CloseHandle(program.hThread);
    Process programEnder{program.hProcess};
    const HWND main = WaitForWindow(program.dwProcessId, MainWindowTitle, false);
    ASSERT_NE(nullptr, main) << "Plugwarden did not start";
    ASSERT_TRUE(WaitUntilWindowAnswers(main, 20000)) << "Plugwarden's start-up did not end";

    // As Add/Remove Programs does: the registered command. It copies itself
    // away and starts the copy, which shows the window.
    std::string command;
    ASSERT_TRUE(ReadString(UninstallKey, "UninstallString", &command));
    ASSERT_EQ(0, RunAndWait(command, 30000));
    HWND window = WaitForWindow(0, UninstallTitle, false);
    ASSERT_NE(nullptr, window) << "no window titled exactly \"" << UninstallTitle << "\"";
    DWORD uninstallerId = 0;
    GetWindowThreadProcessId(window, &uninstallerId);
    Process uninstaller{OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, uninstallerId)};
    ASSERT_NE(nullptr, uninstaller.handle);
    TitleWatch titles(window);

    HWND quitNotice = WaitForWindow(program.dwProcessId, "The Thumbfort will quit!", true);
    ASSERT_NE(nullptr, quitNotice) << "Plugwarden did not see the uninstaller";
    HWND uninstall = WaitForButton(window, "&Uninstall");
    ASSERT_NE(nullptr, uninstall) << "confirmation page";
    EXPECT_EQ(UninstallTitle, WindowText(window)) << "confirmation page";
    PostMessageA(uninstall, BM_CLICK, 0, 0);
    HWND question = WaitForWindow(uninstallerId, QuarantineQuestion, true);
    ASSERT_NE(nullptr, question) << "no question about the quarantine";
    PostMessageA(question, WM_COMMAND, IDNO, 0);

    // The program still runs: nothing is removed yet, not even the updater,
    // which nothing holds open.
    Sleep(1000);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(program.hProcess, 0));
    EXPECT_TRUE(Exists(Installed("Plugrenew.exe"))) << "removed while the program ran";
    EXPECT_EQ(UninstallTitle, WindowText(window)) << "progress page";
    PostMessageA(quitNotice, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(program.hProcess, 15000)) << "Plugwarden did not quit";

    HWND finish = WaitForCloseButton(window);
    ASSERT_NE(nullptr, finish) << "completed page";
    EXPECT_EQ(UninstallTitle, WindowText(window)) << "completed page";
    PostMessageA(finish, BM_CLICK, 0, 0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(uninstaller.handle, 15000)) << "the uninstaller did not end";
    EXPECT_EQ(std::vector<std::string>{UninstallTitle}, titles.Stop()) << "every page keeps the title";

    for (const char* name : {"Plugwarden.exe", "Plugrenew.exe", "Plugscan.exe", "uninstall.exe"})
        EXPECT_FALSE(Exists(Installed(name))) << name;
    EXPECT_FALSE(Exists(StartMenuShortcut()));
    EXPECT_FALSE(LogonTaskRegistered());
    EXPECT_FALSE(KeyExists(UninstallKey));
    EXPECT_FALSE(KeyExists(SettingsKey));
    std::string kept;
    EXPECT_TRUE(ReadTestFile(quarantined, &kept) && kept == "a user's file") << "the quarantine is gone";
}

// A silent uninstall never deletes the quarantine; with the user's Yes, the
// whole folder goes. Both over a fresh silent install.
TEST_F(InstallerTest, QuarantineGoesOnlyWithTheUsersYes)
{
    ASSERT_EQ(0, RunAndWait("\"" + InstallerPath() + "\" /S /D=C:\\Program Files\\Thumbfort", 60000));
    ASSERT_TRUE(WriteTestFile(Installed("quarantine\\0002.tw"), "another file"));
    std::string quiet;
    ASSERT_TRUE(ReadString(UninstallKey, "QuietUninstallString", &quiet));
    // The copy the uninstaller starts ends before the files are checked:
    // "_?=" keeps it in place and waiting.
    ASSERT_EQ(0, RunAndWait(quiet + " _?=C:\\Program Files\\Thumbfort", 60000));
    EXPECT_FALSE(Exists(Installed("Plugwarden.exe")));
    EXPECT_FALSE(KeyExists(UninstallKey));
    EXPECT_TRUE(Exists(Installed("quarantine\\0002.tw")));

    // Without /D= the programs go to this Windows' own Program Files (on
    // 64-bit Windows not the 32-bit one, though the installer is 32-bit).
    ASSERT_EQ(0, RunAndWait("\"" + InstallerPath() + "\" /S", 60000));
    std::string location;
    EXPECT_TRUE(ReadString(UninstallKey, "InstallLocation", &location));
    EXPECT_EQ("C:\\Program Files\\Thumbfort", location);
    std::string command;
    ASSERT_TRUE(ReadString(UninstallKey, "UninstallString", &command));
    ASSERT_EQ(0, RunAndWait(command, 30000));
    HWND window = WaitForWindow(0, UninstallTitle, false);
    ASSERT_NE(nullptr, window);
    DWORD uninstallerId = 0;
    GetWindowThreadProcessId(window, &uninstallerId);
    Process uninstaller{OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, uninstallerId)};
    ASSERT_NE(nullptr, uninstaller.handle);
    HWND uninstall = WaitForButton(window, "&Uninstall");
    ASSERT_NE(nullptr, uninstall);
    PostMessageA(uninstall, BM_CLICK, 0, 0);
    HWND question = WaitForWindow(uninstallerId, QuarantineQuestion, true);
    ASSERT_NE(nullptr, question);
    PostMessageA(question, WM_COMMAND, IDYES, 0);
    HWND finish = WaitForCloseButton(window);
    ASSERT_NE(nullptr, finish);
    PostMessageA(finish, BM_CLICK, 0, 0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(uninstaller.handle, 15000));
    EXPECT_FALSE(Exists(Installed("quarantine")));
    EXPECT_FALSE(Exists(InstallFolder)) << "the program folder is left behind:" << Contents(InstallFolder);
}

// Moves the task scheduler's command away for one test, and back.
class SchedulerCommandAway {
public:
    SchedulerCommandAway()
    {
        // The installer is a 32-bit program: on 64-bit Windows its system
        // folder is the 32-bit one.
        char folder[MAX_PATH] = {};
        UINT length = GetSystemWow64DirectoryA(folder, sizeof folder);
        if (length == 0 || length >= sizeof folder)
            length = GetSystemDirectoryA(folder, sizeof folder);
        m_path = std::string(folder, length) + "\\schtasks.exe";
        m_moved = MoveFileA(m_path.c_str(), (m_path + ".away").c_str()) != FALSE;
    }
    ~SchedulerCommandAway()
    {
        if (m_moved)
            MoveFileA((m_path + ".away").c_str(), m_path.c_str());
    }
    bool Moved() const { return m_moved; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    bool m_moved = false;
};

// An install with a window that cannot register the log-on start says so: the
// user would otherwise be unprotected after the next log-on without a word.
TEST_F(InstallerTest, AnInteractiveInstallSaysWhenTheLogonStartIsMissing)
{
    SchedulerCommandAway away;
    ASSERT_TRUE(away.Moved()) << away.Path();
    PROCESS_INFORMATION setup = {};
    ASSERT_TRUE(StartProgram(InstallerPath(), "", nullptr, &setup));
    CloseHandle(setup.hThread);
    Process installer{setup.hProcess};
    HWND window = nullptr;
    WaitUntil(
        [&] {
            window = FindTopLevelWindow([&](HWND candidate) {
                DWORD owner = 0;
                GetWindowThreadProcessId(candidate, &owner);
                return owner == setup.dwProcessId && IsWindowVisible(candidate) &&
                       WindowText(candidate).compare(0, 10, "Thumbfort ") == 0;
            });
            return window != nullptr;
        },
        20000);
    ASSERT_NE(nullptr, window) << "no installer window";
    HWND install = WaitForButton(window, "&Install");
    ASSERT_NE(nullptr, install) << "folder page";
    PostMessageA(install, BM_CLICK, 0, 0);
    HWND warning = WaitForWindow(setup.dwProcessId, "Thumbfort could not register its start at log-on", true);
    ASSERT_NE(nullptr, warning) << "the missing log-on start went unmentioned";
    PostMessageA(warning, WM_COMMAND, IDOK, 0);
    // The rest of the install goes on: the programs are there.
    EXPECT_NE(nullptr, WaitForButton(window, "&Finish")) << "finish page";
    EXPECT_TRUE(Exists(Installed("Plugwarden.exe")));
    EXPECT_FALSE(LogonTaskRegistered());
    // Leaving at the finish page starts nothing; then the uninstall puts the
    // prefix back as it was.
    TerminateProcess(installer.handle, 0);
    WaitForSingleObject(installer.handle, 10000);
    std::string quiet;
    ASSERT_TRUE(ReadString(UninstallKey, "QuietUninstallString", &quiet));
    EXPECT_EQ(0, RunAndWait(quiet + " _?=C:\\Program Files\\Thumbfort", 60000));
    EXPECT_FALSE(Exists(Installed("Plugwarden.exe")));
}

} // namespace
