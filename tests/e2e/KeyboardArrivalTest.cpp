// The keyboard guard of the real Plugwarden.exe. The test sends the guard's
// window (found by its class, as any program could) the device-interface
// arrivals a keyboard (or a mouse) produces, and the main window the
// session's unlock notification, as the system would; a stand-in skin
// engine (KeyboardGuardRecorder.cpp) answers the program's LockWorkStation
// calls and records them among the windows the program makes. Without the
// stand-in the lock fails, as it does under Wine.
#include "ProgramTest.h"

#include "support/RegistryGuard.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

#include <dbt.h>
#include <wtsapi32.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char SettingsKey[] = "SOFTWARE\\tarnwick";
const char KnownKeyboard[] = "\\\\?\\HID#VID_046D&PID_C31C&MI_00#7&2b4c1a&0&0000#{884b96c3-56ef-11d1-bc8c-00a0c91e2ce9}";
const char NewKeyboard[] = "\\\\?\\HID#VID_1337&PID_D00C#8&3f0e9a&0&0000#{884b96c3-56ef-11d1-bc8c-00a0c91e2ce9}";
const GUID KeyboardClass = {0x884b96c3, 0x56ef, 0x11d1, {0xbc, 0x8c, 0x00, 0xa0, 0xc9, 0x1e, 0x2c, 0xe9}};
const GUID MouseClass = {0x378de44c, 0x56ef, 0x11d1, {0xbc, 0x8c, 0x00, 0xa0, 0xc9, 0x1e, 0x2c, 0xe9}};
constexpr UINT CommandKeyboardGuard = 32777;
constexpr UINT CommandQuit = 1062;
// The notification-area icon's message and id.
constexpr UINT TrayIconMessage = WM_USER + 1;
constexpr WPARAM TrayIconId = 160;

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Ask(const std::string& keyboard)
{
    return "A new keyboard was plugged in: " + keyboard + ". Do you want to use it?";
}

std::string AskNotLocked(const std::string& keyboard)
{
    return "A new keyboard was plugged in: " + keyboard +
           ". The workstation could not be locked, so typing could not be stopped. Do you want to use it?";
}

std::string Unplug(const std::string& keyboard)
{
    return "Please unplug the keyboard " + keyboard +
           ". It is not trusted: the workstation locks whenever it is plugged in.";
}

// An arrival as the system sends it: the broadcast is copied into the
// program's process with the message, up to its stated size.
bool SendInterfaceArrival(HWND guard, const GUID& deviceClass, const std::string& name,
                          DWORD timeoutMs = StepTimeoutMs)
{
    std::vector<char> buffer(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + name.size() + 1);
    auto* broadcast = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(buffer.data());
    broadcast->dbcc_size = static_cast<DWORD>(buffer.size());
    broadcast->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    broadcast->dbcc_classguid = deviceClass;
    std::memcpy(broadcast->dbcc_name, name.c_str(), name.size() + 1);
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(guard, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(buffer.data()),
                               SMTO_NORMAL, timeoutMs, &result) != 0;
}

std::vector<std::string> StoredKeyboards()
{
    std::vector<std::string> names;
    DWORD type = 0;
    std::string data;
    if (!ReadRegistryValue(HKEY_LOCAL_MACHINE, SettingsKey, "keyboards", &type, &data) || type != REG_MULTI_SZ)
        return names;
    for (size_t start = 0, end; (end = data.find('\0', start)) != std::string::npos && end > start; start = end + 1)
        names.push_back(data.substr(start, end - start));
    return names;
}

std::string StoredText(const char* name)
{
    DWORD type = 0;
    std::string data;
    if (!ReadRegistryValue(HKEY_LOCAL_MACHINE, SettingsKey, name, &type, &data))
        return "(missing)";
    return data.substr(0, data.find('\0'));
}

class KeyboardArrivalTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_key.Create());
        SYSTEMTIME today;
        GetLocalTime(&today);
        // No autorun question and no update check: neither is tested here.
        ASSERT_TRUE(m_autorun.SetText("1"));
        ASSERT_TRUE(m_lastCheck.SetText(std::to_string(today.wDay)));
        const std::string known = std::string(KnownKeyboard) + '\0' + '\0';
        ASSERT_TRUE(m_keyboards.Set(REG_MULTI_SZ, known.data(), static_cast<DWORD>(known.size())));
        ASSERT_TRUE(m_guard.Delete()); // on by default
        ASSERT_TRUE(CopyFileA(BuildPath(PLUGWARDEN_EXE).c_str(), Program().c_str(), FALSE));
    }

    std::string Program() const { return m_folder / "Plugwarden.exe"; }

    // The program's locks and windows since the last call, "lock" or "window CLASS".
    std::vector<std::string> NewCalls()
    {
        std::string content;
        ReadTestFile(m_folder / "keyboard-calls.txt", &content);
        std::vector<std::string> lines;
        for (size_t end; (end = content.find('\n', m_seen)) != std::string::npos; m_seen = end + 1) {
            const std::string line = content.substr(m_seen, end - m_seen);
            lines.push_back(line.compare(0, 5, "lock ") == 0 ? "lock" : line);
        }
        return lines;
    }

    // Starts the program and finds its main window and the keyboard guard's
    // window; the test fails when either is missing.
    void StartWithGuard(RunningProgram& program, HWND* main, HWND* guard)
    {
        *main = StartAndWaitForMainWindow(program, Program());
        ASSERT_NE(nullptr, *main);
        *guard = KeyboardGuardWindowOf(program.Id());
        ASSERT_NE(nullptr, *guard) << "the program has no keyboard guard window";
    }

    void InstallRecorder()
    {
        ASSERT_TRUE(CopyFileA(BuildPath(KEYBOARD_GUARD_RECORDER_DLL).c_str(), (m_folder / "SkinLoad.dll").c_str(),
                              FALSE));
    }

    TempFolder m_folder;
    size_t m_seen = 0;
    RegistryKeyGuard m_key{HKEY_LOCAL_MACHINE, SettingsKey};
    RegistryValueGuard m_autorun{HKEY_LOCAL_MACHINE, SettingsKey, "autorun"};
    RegistryValueGuard m_lastCheck{HKEY_LOCAL_MACHINE, SettingsKey, "lastcheck"};
    RegistryValueGuard m_keyboards{HKEY_LOCAL_MACHINE, SettingsKey, "keyboards"};
    RegistryValueGuard m_guard{HKEY_LOCAL_MACHINE, SettingsKey, "keyboardguard"};
    ProcessWatcherKeptAway m_watchAway;
};

// True when the program shows no message box at all for a moment.
bool ShowsNoMessageBox(RunningProgram& program)
{
    Sleep(300);
    return MessageBoxesOf(program.Id()).empty();
}

TEST_F(KeyboardArrivalTest, OnlyAnUnknownKeyboardWithTheGuardOnLocksBeforeAnythingElse)
{
    InstallRecorder();
    RunningProgram program(Program());
    HWND main = nullptr;
    HWND guard = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithGuard(program, &main, &guard));
    const std::vector<std::string> start = NewCalls();
    ASSERT_FALSE(start.empty());
    ASSERT_EQ("patched", start.front()) << "the stand-in did not reach the program's LockWorkStation import";

    const struct {
        const char* what;
        const GUID& deviceClass;
        std::string name;
        bool guardOn;
        bool toMainWindow;
        std::vector<std::string> calls;
    } cases[] = {
        {"a known keyboard, named in other letter case", KeyboardClass, Lower(KnownKeyboard), true, false, {}},
        {"a mouse", MouseClass, NewKeyboard, true, false, {}},
        {"a new keyboard with the guard off", KeyboardClass, NewKeyboard, false, false, {}},
        {"a new keyboard", KeyboardClass, NewKeyboard, true, false, {"lock"}},
        // Only the guard's window registers for keyboards: an arrival never locks twice.
        {"a new keyboard at the main window", KeyboardClass, NewKeyboard, true, true, {}},
    };
    bool guardOn = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.guardOn != guardOn) {
            SendMessageA(main, WM_COMMAND, CommandKeyboardGuard, 0);
            guardOn = c.guardOn;
            EXPECT_EQ(guardOn ? "1" : "0", StoredText("keyboardguard"));
        }
        ASSERT_TRUE(SendInterfaceArrival(c.toMainWindow ? main : guard, c.deviceClass, c.name));
        // Nothing but the lock, and nothing before it: no window is made
        // while the arrival is handled.
        EXPECT_EQ(c.calls, NewCalls());
        // The question waits for the unlock.
        EXPECT_TRUE(ShowsNoMessageBox(program));
        EXPECT_EQ(std::vector<std::string>{KnownKeyboard}, StoredKeyboards());
    }
}

TEST_F(KeyboardArrivalTest, AfterTheUnlockOkTrustsTheKeyboardAndCancelStoresNothing)
{
    InstallRecorder();
    RunningProgram program(Program());
    HWND main = nullptr;
    HWND guard = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithGuard(program, &main, &guard));
    NewCalls();

    // Cancel: nothing stored, a word to unplug it, and it locks again when it comes back.
    ASSERT_TRUE(SendInterfaceArrival(guard, KeyboardClass, NewKeyboard));
    EXPECT_EQ(std::vector<std::string>{"lock"}, NewCalls());
    program.Answer(Ask(NewKeyboard), IDCANCEL);
    program.Answer(Unplug(NewKeyboard), IDOK);
    PostMessageA(main, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1);
    EXPECT_TRUE(program.WaitUntil([&] { return program.Answered().size() == 2; })) << program.AnsweredList();
    const std::vector<std::string> asked = {Ask(NewKeyboard), Unplug(NewKeyboard)};
    EXPECT_EQ(asked, program.Answered());
    EXPECT_EQ(std::vector<std::string>{KnownKeyboard}, StoredKeyboards());
    ASSERT_TRUE(SendInterfaceArrival(guard, KeyboardClass, NewKeyboard));
    EXPECT_EQ((std::vector<std::string>{"window #32770", "window #32770", "lock"}), NewCalls());

    // OK: stored beside the known one; the next arrival does not lock.
    program.Answer(Ask(NewKeyboard), IDOK);
    PostMessageA(main, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1);
    const std::vector<std::string> both = {KnownKeyboard, NewKeyboard};
    EXPECT_TRUE(program.WaitUntil([&] { return StoredKeyboards() == both; }));
    EXPECT_EQ(3u, program.Answered().size()) << program.AnsweredList();
    ASSERT_TRUE(SendInterfaceArrival(guard, KeyboardClass, NewKeyboard));
    EXPECT_EQ(std::vector<std::string>{"window #32770"}, NewCalls());
    EXPECT_TRUE(ShowsNoMessageBox(program));
}

TEST_F(KeyboardArrivalTest, AnUnknownKeyboardLocksWhileTheMainWindowsThreadIsHeld)
{
    InstallRecorder();
    RunningProgram program(Program());
    HWND main = nullptr;
    HWND guard = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithGuard(program, &main, &guard));
    NewCalls();

    // The main window's thread held still, as a long inspection of a stick
    // holds it: the lock must not wait for it.
    HANDLE ui = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(main, nullptr));
    ASSERT_NE(nullptr, ui);
    ASSERT_NE(static_cast<DWORD>(-1), SuspendThread(ui));
    const bool answered = SendInterfaceArrival(guard, KeyboardClass, NewKeyboard, 5000);
    const std::vector<std::string> whileHeld = NewCalls();
    ResumeThread(ui);
    CloseHandle(ui);
    EXPECT_TRUE(answered) << "the guard's window waited for the main window's thread";
    EXPECT_EQ(std::vector<std::string>{"lock"}, whileHeld);

    // Once free, the main window takes the keyboard and asks after the unlock.
    program.Answer(Ask(NewKeyboard), IDCANCEL);
    program.Answer(Unplug(NewKeyboard), IDOK);
    PostMessageA(main, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1);
    EXPECT_TRUE(program.WaitUntil([&] { return program.Answered().size() == 2; })) << program.AnsweredList();

    // The guard's thread ends with the program, which quits cleanly.
    PostMessageA(main, WM_COMMAND, CommandQuit, 0);
    ASSERT_TRUE(program.WaitForExit(StepTimeoutMs));
    DWORD exitCode = STILL_ACTIVE;
    GetExitCodeProcess(program.Process(), &exitCode);
    EXPECT_EQ(0u, exitCode);
}

TEST_F(KeyboardArrivalTest, WhereTheLockFailsTheQuestionComesAtOnceOnTop)
{
    // No stand-in: the system's LockWorkStation, which fails under Wine.
    RunningProgram program(Program());
    HWND main = nullptr;
    HWND guard = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithGuard(program, &main, &guard));
    ASSERT_TRUE(SendInterfaceArrival(guard, KeyboardClass, NewKeyboard));
    // Looked for before the driver answers it.
    HWND question = nullptr;
    WaitUntil(
        [&] {
            for (const MessageBoxSeen& box : MessageBoxesOf(program.Id()))
                if (box.text == AskNotLocked(NewKeyboard))
                    question = box.window;
            return question != nullptr;
        },
        StepTimeoutMs);
    ASSERT_NE(nullptr, question) << "no question without an unlock";
    EXPECT_NE(0, GetWindowLongA(question, GWL_EXSTYLE) & WS_EX_TOPMOST);
    program.Answer(AskNotLocked(NewKeyboard), IDCANCEL);
    program.Answer(Unplug(NewKeyboard), IDOK);
    EXPECT_TRUE(program.WaitUntil([&] { return program.Answered().size() == 2; })) << program.AnsweredList();
    EXPECT_EQ(std::vector<std::string>{KnownKeyboard}, StoredKeyboards());
}

// The icon's message is DM_SETDEFID to the dialog manager: the program takes
// it whole, so an icon event never changes the window's default button.
TEST_F(KeyboardArrivalTest, TrayIconMessagesNeverReachTheDialogManager)
{
    RunningProgram program(Program());
    HWND main = StartAndWaitForMainWindow(program, Program());
    ASSERT_NE(nullptr, main);
    const LRESULT before = SendMessageA(main, DM_GETDEFID, 0, 0);
    SendMessageA(main, TrayIconMessage, TrayIconId, WM_MOUSEMOVE);
    EXPECT_EQ(before, SendMessageA(main, DM_GETDEFID, 0, 0));
    EXPECT_NE(MAKELONG(TrayIconId, DC_HASDEFID), SendMessageA(main, DM_GETDEFID, 0, 0));
}

} // namespace
