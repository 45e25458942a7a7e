// The keyboard guard with the system replaced: what it locks, asks and
// stores, and in which order it calls the system. Arrivals are sent to the
// guard's own window, as the system sends them; the test's thread plays the
// UI thread and hands the guard what its thread posts.
#include "shell/KeyboardGuard.h"
#include "support/MessageBoxAnswers.h"
#include "support/RegistryGuard.h"

#include <dbt.h>
#include <wtsapi32.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The machine-wide key the guard reads its list and its switch from; the fixture's guards look
// after its values.
const char SettingsKey[] = "SOFTWARE\\tarnwick";
// First and Second are what the fake reports present at the start; Rogue is the keyboard the tests
// plug in.
const char First[] = "\\\\?\\HID#VID_0001&PID_0001#1#{884b96c3-56ef-11d1-bc8c-00a0c91e2ce9}";
const char Second[] = "\\\\?\\HID#VID_0002&PID_0002#2#{884b96c3-56ef-11d1-bc8c-00a0c91e2ce9}";
const char Rogue[] = "\\\\?\\HID#VID_1337&PID_D00C#3#{884b96c3-56ef-11d1-bc8c-00a0c91e2ce9}";
// The message the guard posts to m_window for each unknown keyboard; Deliver takes only these off
// the queue.
constexpr UINT UnknownMessage = WM_APP + 7;

// Records each call it takes by name, in order, in `calls`, so tests can compare the exact
// sequence. The other fields set its answers and can be changed between starts.
class FakePlatform : public KeyboardPlatform {
public:
    std::vector<std::string> calls;
    std::vector<std::string> present = {First, Second};
    bool lockWorks = true;
    bool sessionEvents = true;
    std::string friendlyName = "HID Keyboard Device";

    // Writes the same error code whether it reports success or failure, so only lockWorks decides
    // what the guard sees.
    bool LockSession(DWORD* error) override
    {
        calls.push_back("lock");
        *error = ERROR_CALL_NOT_IMPLEMENTED;
        return lockWorks;
    }
    std::vector<std::string> PresentKeyboards() override
    {
        calls.push_back("present");
        return present;
    }
    // Not recorded, so asking for a name never shows in the call sequences.
    std::string FriendlyName(const std::string&) override { return friendlyName; }
    // Called on the guard's thread while the test's thread waits for it
    // (Start, or a message sent to the guard's window).
    void RegisterArrivals(HWND window) override
    {
        calls.push_back("arrivals");
        // Kept so a test can check that the guard registered its own window.
        arrivalsWindow = window;
    }
    void UnregisterArrivals() override { calls.push_back("unregister arrivals"); }
    bool RegisterSessionEvents(HWND) override
    {
        calls.push_back("sessions");
        return sessionEvents;
    }
    void UnregisterSessionEvents() override { calls.push_back("unregister sessions"); }

    HWND arrivalsWindow = nullptr;
};

// Lays out an interface-arrival broadcast with the name inline. Its size covers the header up to
// dbcc_name, the name and its terminator; e.g. 8 name bytes give offsetof(dbcc_name) + 9. The
// returned string owns the bytes, so it must outlive the SendMessage that hands them over.
std::string Arrival(const std::string& name)
{
    std::string bytes(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + name.size() + 1, '\0');
    auto* broadcast = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(&bytes[0]);
    broadcast->dbcc_size = static_cast<DWORD>(bytes.size());
    broadcast->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    // The keyboard interface class, so the guard judges the broadcast as a keyboard.
    std::memcpy(&broadcast->dbcc_classguid, KeyboardInterfaceClass, sizeof broadcast->dbcc_classguid);
    std::memcpy(broadcast->dbcc_name, name.c_str(), name.size() + 1);
    return bytes;
}

// A missing value, or a value of another type, reads as a one-entry sentinel list, so it can never
// equal the empty list or any real one.
std::vector<std::string> StoredKeyboards()
{
    DWORD type = 0;
    std::string data;
    if (!ReadRegistryValue(HKEY_LOCAL_MACHINE, SettingsKey, "keyboards", &type, &data) || type != REG_MULTI_SZ)
        return {"(none stored)"};
    return ParseKeyboardList(data.data(), data.size());
}

class KeyboardGuardTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_key.Create());
        ASSERT_TRUE(m_keyboards.Delete());
        ASSERT_TRUE(m_setting.Delete());
        // A message-only window owned by the test's thread. The guard posts its unknown keyboards
        // here, and they wait in this thread's queue until Deliver takes them.
        m_window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_window);
    }
    void TearDown() override { DestroyWindow(m_window); }

    void Store(const std::vector<std::string>& names) const
    {
        // Store({}) writes the two-NUL value: a list that is present but empty, which is not the
        // same as no value.
        const std::string value = KeyboardListValue(names);
        ASSERT_TRUE(m_keyboards.Set(REG_MULTI_SZ, value.data(), static_cast<DWORD>(value.size())));
    }
    // Sends the guard's window an arrival; true when it tried the lock.
    bool Locks(CKeyboardGuard& guard, const std::string& name)
    {
        const std::string bytes = Arrival(name);
        const size_t before = m_platform.calls.size();
        // SendMessage blocks until the guard's thread has handled the arrival, so every call it
        // made is in `calls` on return. The result is true only when exactly one new call, "lock",
        // was made; no call, or any other call alongside it, gives false.
        SendMessageA(guard.GuardWindow(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(bytes.data()));
        return std::vector<std::string>(m_platform.calls.begin() + static_cast<std::ptrdiff_t>(before),
                                        m_platform.calls.end()) == std::vector<std::string>{"lock"};
    }
    // Hands the guard the unknown keyboards its thread posted, as the main
    // window does; their number.
    int Deliver(CKeyboardGuard& guard) const
    {
        int count = 0;
        MSG msg;
        // Filtered to m_window and UnknownMessage, so other messages stay queued. Each one is
        // passed on with its parameters as posted.
        while (PeekMessageA(&msg, m_window, UnknownMessage, UnknownMessage, PM_REMOVE)) {
            guard.OnUnknownKeyboard(msg.wParam, msg.lParam);
            ++count;
        }
        return count;
    }

    // m_key makes sure the key exists. The two value guards cover the list and the on/off switch;
    // SetUp deletes both, so each test starts with neither.
    RegistryKeyGuard m_key{HKEY_LOCAL_MACHINE, SettingsKey};
    RegistryValueGuard m_keyboards{HKEY_LOCAL_MACHINE, SettingsKey, "keyboards"};
    RegistryValueGuard m_setting{HKEY_LOCAL_MACHINE, SettingsKey, "keyboardguard"};
    HWND m_window = nullptr;
    FakePlatform m_platform;
};

TEST_F(KeyboardGuardTest, TheFirstStartTrustsTheKeyboardsPresentLaterStartsKeepTheList)
{
    {
        // Scoped so the first guard is gone before the second start reads what it stored.
        CKeyboardGuard guard(m_platform);
        guard.Start(m_window, UnknownMessage);
        EXPECT_EQ(guard.GuardWindow(), m_platform.arrivalsWindow);
        guard.Stop();
    }
    // Arrivals are registered before the keyboards are listed: none arrives unseen.
    EXPECT_EQ((std::vector<std::string>{"sessions", "arrivals", "present", "unregister arrivals", "unregister sessions"}),
              m_platform.calls);
    // With no list stored, the first start stores exactly the keyboards present, in the fake's
    // order.
    EXPECT_EQ((std::vector<std::string>{First, Second}), StoredKeyboards());

    m_platform.calls.clear();
    m_platform.present = {First, Second, Rogue};
    // An empty list that is present counts as stored. The second start lists nothing and trusts
    // nobody new, Rogue included, even though Rogue is now present.
    Store({});
    CKeyboardGuard guard(m_platform);
    guard.Start(m_window, UnknownMessage);
    EXPECT_EQ((std::vector<std::string>{"sessions", "arrivals"}), m_platform.calls);
    EXPECT_EQ(std::vector<std::string>{}, StoredKeyboards());
}

TEST_F(KeyboardGuardTest, ArrivalsAreJudgedOnAThreadOfTheGuardsOwnThatEndsWithStop)
{
    Store({First});
    CKeyboardGuard guard(m_platform);
    guard.Start(m_window, UnknownMessage);
    HWND window = guard.GuardWindow();
    ASSERT_NE(nullptr, window);
    // The guard's window is a message-only window of the guard's class, made on a thread other
    // than the test's.
    EXPECT_EQ(window, FindWindowExA(HWND_MESSAGE, nullptr, KeyboardGuardWindowClass, nullptr));
    const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
    EXPECT_NE(GetCurrentThreadId(), threadId);
    // Opened before Stop so that the wait below can still see that very thread end.
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, threadId);
    ASSERT_NE(nullptr, thread);

    // An unknown keyboard posted but not yet taken when the guard stops is dropped.
    EXPECT_TRUE(Locks(guard, Rogue));
    guard.Stop();
    EXPECT_EQ(0, Deliver(guard));
    EXPECT_EQ(nullptr, guard.GuardWindow());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(thread, 5000)) << "the guard's thread goes on";
    CloseHandle(thread);
}

// What a call queued to the guard's thread saw.
struct QueuedCall {
    HANDLE done;
    DWORD thread;
};

// Runs only when the target thread waits alertably. It records its thread and then signals, so the
// test learns both that it ran and where.
void CALLBACK RunQueuedCall(ULONG_PTR param)
{
    auto* call = reinterpret_cast<QueuedCall*>(param);
    call->thread = GetCurrentThreadId();
    SetEvent(call->done);
}

TEST_F(KeyboardGuardTest, OtherJobsShareTheGuardsThreadWhichStillLocks)
{
    Store({First});
    CKeyboardGuard guard(m_platform);
    // There is no thread before Start, and the id is zero again after Stop.
    EXPECT_EQ(0u, guard.ThreadId());
    guard.Start(m_window, UnknownMessage);
    ASSERT_NE(nullptr, guard.GuardWindow());
    const DWORD threadId = GetWindowThreadProcessId(guard.GuardWindow(), nullptr);
    EXPECT_EQ(threadId, guard.ThreadId());

    // THREAD_SET_CONTEXT is the access right QueueUserAPC needs.
    HANDLE thread = OpenThread(THREAD_SET_CONTEXT, FALSE, guard.ThreadId());
    ASSERT_NE(nullptr, thread);
    QueuedCall call = {CreateEventA(nullptr, TRUE, FALSE, nullptr), 0};
    ASSERT_TRUE(QueueUserAPC(RunQueuedCall, thread, reinterpret_cast<ULONG_PTR>(&call)));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(call.done, 5000)) << "the queued call never ran";
    EXPECT_EQ(threadId, call.thread);
    // After running the queued call, the thread still judges arrivals and posts the unknown one.
    EXPECT_TRUE(Locks(guard, Rogue));
    EXPECT_EQ(1, Deliver(guard));

    guard.Stop();
    EXPECT_EQ(0u, guard.ThreadId());
    CloseHandle(call.done);
    CloseHandle(thread);
}

TEST_F(KeyboardGuardTest, AValueOfAnotherTypeTrustsNobody)
{
    // A text value holds First, but only REG_MULTI_SZ counts as a list, so even First is unknown
    // and locks.
    ASSERT_TRUE(m_keyboards.SetText(First));
    CKeyboardGuard guard(m_platform);
    guard.Start(m_window, UnknownMessage);
    EXPECT_TRUE(Locks(guard, First));
}

TEST_F(KeyboardGuardTest, TheSwitchIsStoredAndOnUnlessItSaysOff)
{
    const struct {
        const char* stored; // null: missing
        bool on;
    } cases[] = {{nullptr, true}, {"1", true}, {"0", false}, {"off", true}, {"", true}};
    Store({});
    for (const auto& c : cases) {
        if (c.stored != nullptr)
            ASSERT_TRUE(m_setting.SetText(c.stored));
        else
            ASSERT_TRUE(m_setting.Delete());
        // Each case gets a fresh guard, so the switch is read again at Start.
        CKeyboardGuard guard(m_platform);
        guard.Start(m_window, UnknownMessage);
        EXPECT_EQ(c.on, guard.Enabled()) << (c.stored != nullptr ? c.stored : "missing");
        EXPECT_EQ(c.on, Locks(guard, Rogue)) << (c.stored != nullptr ? c.stored : "missing");
    }
    CKeyboardGuard guard(m_platform);
    guard.Start(m_window, UnknownMessage);
    // The guard's thread follows the switch at once, both ways.
    guard.SetEnabled(false);
    EXPECT_FALSE(Locks(guard, Rogue));
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(ReadRegistryValue(HKEY_LOCAL_MACHINE, SettingsKey, "keyboardguard", &type, &data));
    // The "0" is stored with its terminator: two bytes.
    EXPECT_EQ(std::string("0", 2), data);
    guard.SetEnabled(true);
    EXPECT_TRUE(Locks(guard, Rogue));
}

TEST_F(KeyboardGuardTest, ALockedKeyboardIsAskedAboutAfterTheUnlock)
{
    Store({First});
    CKeyboardGuard guard(m_platform);
    guard.Start(m_window, UnknownMessage);
    m_platform.calls.clear();
    MessageBoxAnswers answers(IDOK);

    // First is stored, so only Rogue locks; the single "lock" in calls shows that no other
    // platform call was made.
    EXPECT_FALSE(Locks(guard, First));
    EXPECT_TRUE(Locks(guard, Rogue));
    EXPECT_EQ(std::vector<std::string>{"lock"}, m_platform.calls);
    EXPECT_EQ(1, Deliver(guard));
    // A lock event alone asks nothing; the question waits for the unlock.
    guard.OnSessionChange(WTS_SESSION_LOCK);
    EXPECT_TRUE(answers.Texts().empty());
    guard.OnSessionChange(WTS_SESSION_UNLOCK);
    ASSERT_EQ(1u, answers.Texts().size());
    EXPECT_EQ("A new keyboard was plugged in: HID Keyboard Device. Do you want to use it?", answers.Texts()[0]);
    // Cancel is the default, so that an Enter the keyboard types refuses it.
    EXPECT_EQ(static_cast<UINT>(MB_DEFBUTTON2), answers.Types()[0] & MB_DEFMASK);
    // The question carries no topmost flag when it comes after the unlock.
    EXPECT_EQ(0u, answers.Types()[0] & MB_TOPMOST);
    // OK adds Rogue to the stored list, after the keyboards already there.
    EXPECT_EQ((std::vector<std::string>{First, Rogue}), StoredKeyboards());
    // The guard's thread was told of the new one: with the stored list gone
    // it keeps the list it knew last, this one included.
    ASSERT_TRUE(m_keyboards.Delete());
    EXPECT_FALSE(Locks(guard, Rogue));
    EXPECT_FALSE(Locks(guard, First));
    // Nothing is pending any more: nothing was posted, and another unlock asks no question.
    guard.OnSessionChange(WTS_SESSION_UNLOCK);
    EXPECT_EQ(0, Deliver(guard));
    EXPECT_EQ(1u, answers.Texts().size());
}

TEST_F(KeyboardGuardTest, CancelLeavesTheKeyboardUnknownAndSaysToUnplugIt)
{
    Store({First});
    CKeyboardGuard guard(m_platform);
    guard.Start(m_window, UnknownMessage);
    // Changed after Start; the name is asked for when the question is built.
    m_platform.friendlyName.clear(); // the interface name is shown instead
    MessageBoxAnswers answers(AnswersInTurn({IDCANCEL}));
    EXPECT_TRUE(Locks(guard, Rogue));
    EXPECT_TRUE(Locks(guard, Rogue)); // twice before the unlock: one question
    // Both arrivals are posted and delivered, yet the unlock brings one question and then the
    // notice to unplug.
    EXPECT_EQ(2, Deliver(guard));
    guard.OnSessionChange(WTS_SESSION_UNLOCK);
    ASSERT_EQ(2u, answers.Texts().size());
    EXPECT_EQ(std::string("Please unplug the keyboard ") + Rogue +
                  ". It is not trusted: the workstation locks whenever it is plugged in.",
              answers.Texts()[1]);
    // Cancel leaves the stored list as it was, so Rogue stays unknown and locks again on its next
    // arrival.
    EXPECT_EQ(std::vector<std::string>{First}, StoredKeyboards());
    EXPECT_TRUE(Locks(guard, Rogue));
}

TEST_F(KeyboardGuardTest, WhereTheUnlockCannotBeSeenTheQuestionComesAtOnce)
{
    // Two cases where the guard cannot wait for an unlock. After a failed lock, the question is
    // topmost and says that typing was not stopped. Without session events, it reads as it would
    // after an unlock and is not topmost.
    const struct {
        const char* what;
        bool lockWorks;
        bool sessionEvents;
        bool topmost;
        const char* text;
    } cases[] = {
        {"the lock fails", false, true, true,
         "A new keyboard was plugged in: HID Keyboard Device. The workstation could not be locked, so typing could "
         "not be stopped. Do you want to use it?"},
        {"no session events", true, false, false,
         "A new keyboard was plugged in: HID Keyboard Device. Do you want to use it?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Store({First});
        // Set before the guard is made, since Start registers for session events and that answer
        // decides when the question comes.
        m_platform.lockWorks = c.lockWorks;
        m_platform.sessionEvents = c.sessionEvents;
        m_platform.calls.clear();
        CKeyboardGuard guard(m_platform);
        guard.Start(m_window, UnknownMessage);
        MessageBoxAnswers answers(IDOK);
        // The lock is tried all the same; the guard's thread asks nothing,
        // the UI thread asks when it takes the keyboard.
        EXPECT_TRUE(Locks(guard, Rogue));
        // There is no "present" call: a list is stored, so the keyboards are not listed.
        EXPECT_EQ((std::vector<std::string>{"sessions", "arrivals", "lock"}), m_platform.calls);
        EXPECT_TRUE(answers.Texts().empty());
        EXPECT_EQ(1, Deliver(guard));
        ASSERT_EQ(1u, answers.Texts().size());
        EXPECT_EQ(c.text, answers.Texts()[0]);
        EXPECT_EQ(c.topmost, (answers.Types()[0] & MB_TOPMOST) != 0);
        // OK stores Rogue in both cases.
        EXPECT_EQ((std::vector<std::string>{First, Rogue}), StoredKeyboards());
    }
}

} // namespace
