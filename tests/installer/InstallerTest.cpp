// Installs the 64-bit installer silently, starts the installed Plugwarden, and
// uninstalls through the uninstaller's window as a user would: the program
// quits on seeing it, and the quarantine folder stays. The installer's path
// comes in THUMBFORT_INSTALLER; the tests run in order and share the prefix.
#include "support/Programs.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <taskschd.h>

#include <cstdlib>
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

std::string InstallerPath()
{
    const char* path = std::getenv("THUMBFORT_INSTALLER");
    return path != nullptr ? path : "";
}

std::string Installed(const char* name) { return std::string(InstallFolder) + name; }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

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
    for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
        if (HWND found = FindTopLevelWindow(sought))
            return found;
        Sleep(50);
    }
    return nullptr;
}

// The uninstaller window's button 1 (Next, Uninstall, Close) once it is
// enabled and reads `text`.
HWND WaitForButton(HWND window, const std::string& text, DWORD timeoutMs = 30000)
{
    for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
        HWND button = GetDlgItem(window, IDOK);
        if (button != nullptr && IsWindowEnabled(button) && IsWindowVisible(button) && WindowText(button) == text)
            return button;
        Sleep(50);
    }
    return nullptr;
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
    const ProcessWatchSetting watchAway(ProcessWatchNever);
    ASSERT_TRUE(StartProgram(Installed("Plugwarden.exe"), "", InstallFolder, &program));
    CloseHandle(program.hThread);
    Process programEnder{program.hProcess};
    ASSERT_NE(nullptr, WaitForWindow(program.dwProcessId, MainWindowTitle, false)) << "Plugwarden did not start";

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

    HWND finish = WaitForButton(window, "&Close");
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

    // Without /D= the 64-bit installer goes to the 64-bit Program Files.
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
    HWND finish = WaitForButton(window, "&Close");
    ASSERT_NE(nullptr, finish);
    PostMessageA(finish, BM_CLICK, 0, 0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(uninstaller.handle, 15000));
    EXPECT_FALSE(Exists(Installed("quarantine")));
    EXPECT_FALSE(Exists(InstallFolder)) << "the program folder is left behind";
}

} // namespace
