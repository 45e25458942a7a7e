// The keyboard guard with the system replaced: what it locks, asks and
// stores, and in which order it calls the system.
#include "shell/KeyboardGuard.h"
#include "support/MessageBoxAnswers.h"
#include "support/RegistryGuard.h"

#include <dbt.h>
#include <wtsapi32.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const char SettingsKey[] = "SOFTWARE\\tarnwick";
const char First[] = "\\\\?\\HID#VID_0001&PID_0001#1#{884b96c3-56ef-11d1-bc8c-00a0c91e2ce9}";
const char Second[] = "\\\\?\\HID#VID_0002&PID_0002#2#{884b96c3-56ef-11d1-bc8c-00a0c91e2ce9}";
const char Rogue[] = "\\\\?\\HID#VID_1337&PID_D00C#3#{884b96c3-56ef-11d1-bc8c-00a0c91e2ce9}";
constexpr UINT AskMessage = WM_APP + 7;

class FakePlatform : public KeyboardPlatform {
public:
    std::vector<std::string> calls;
    std::vector<std::string> present = {First, Second};
    bool lockWorks = true;
    bool sessionEvents = true;
    std::string friendlyName = "HID Keyboard Device";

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
    std::string FriendlyName(const std::string&) override { return friendlyName; }
    bool Register(HWND) override
    {
        calls.push_back("register");
        return sessionEvents;
    }
    void Unregister() override { calls.push_back("unregister"); }
};

std::string Arrival(const std::string& name)
{
    std::string bytes(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + name.size() + 1, '\0');
    auto* broadcast = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(&bytes[0]);
    broadcast->dbcc_size = static_cast<DWORD>(bytes.size());
    broadcast->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::memcpy(&broadcast->dbcc_classguid, KeyboardInterfaceClass, sizeof broadcast->dbcc_classguid);
    std::memcpy(broadcast->dbcc_name, name.c_str(), name.size() + 1);
    return bytes;
}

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
        m_window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_window);
    }
    void TearDown() override { DestroyWindow(m_window); }

    void Store(const std::vector<std::string>& names) const
    {
        const std::string value = KeyboardListValue(names);
        ASSERT_TRUE(m_keyboards.Set(REG_MULTI_SZ, value.data(), static_cast<DWORD>(value.size())));
    }
    KeyboardAction Arrive(CKeyboardGuard& guard, const std::string& name) const
    {
        const std::string bytes = Arrival(name);
        return guard.OnDeviceChange(DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(bytes.data()));
    }
    // Whether the guard posted its window that a question is due.
    bool AskPosted() const
    {
        MSG msg;
        return PeekMessageA(&msg, m_window, AskMessage, AskMessage, PM_REMOVE) != FALSE;
    }

    RegistryKeyGuard m_key{HKEY_LOCAL_MACHINE, SettingsKey};
    RegistryValueGuard m_keyboards{HKEY_LOCAL_MACHINE, SettingsKey, "keyboards"};
    RegistryValueGuard m_setting{HKEY_LOCAL_MACHINE, SettingsKey, "keyboardguard"};
    HWND m_window = nullptr;
    FakePlatform m_platform;
};

TEST_F(KeyboardGuardTest, TheFirstStartTrustsTheKeyboardsPresentLaterStartsKeepTheList)
{
    {
        CKeyboardGuard guard(m_platform);
        guard.Start(m_window, AskMessage);
        guard.Stop();
    }
    // Registered before the keyboards are listed: none arrives unseen.
    EXPECT_EQ((std::vector<std::string>{"register", "present", "unregister"}), m_platform.calls);
    EXPECT_EQ((std::vector<std::string>{First, Second}), StoredKeyboards());

    m_platform.calls.clear();
    m_platform.present = {First, Second, Rogue};
    Store({});
    CKeyboardGuard guard(m_platform);
    guard.Start(m_window, AskMessage);
    EXPECT_EQ(std::vector<std::string>{"register"}, m_platform.calls);
    EXPECT_EQ(std::vector<std::string>{}, StoredKeyboards());
}

TEST_F(KeyboardGuardTest, AValueOfAnotherTypeTrustsNobody)
{
    ASSERT_TRUE(m_keyboards.SetText(First));
    CKeyboardGuard guard(m_platform);
    guard.Start(m_window, AskMessage);
    EXPECT_EQ(KeyboardAction::Lock, Arrive(guard, First));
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
        CKeyboardGuard guard(m_platform);
        guard.Start(m_window, AskMessage);
        EXPECT_EQ(c.on, guard.Enabled()) << (c.stored != nullptr ? c.stored : "missing");
        EXPECT_EQ(c.on ? KeyboardAction::Lock : KeyboardAction::GuardOff, Arrive(guard, Rogue));
    }
    CKeyboardGuard guard(m_platform);
    guard.Start(m_window, AskMessage);
    guard.SetEnabled(false);
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(ReadRegistryValue(HKEY_LOCAL_MACHINE, SettingsKey, "keyboardguard", &type, &data));
    EXPECT_EQ(std::string("0", 2), data);
}

TEST_F(KeyboardGuardTest, ALockedKeyboardIsAskedAboutAfterTheUnlock)
{
    Store({First});
    CKeyboardGuard guard(m_platform);
    guard.Start(m_window, AskMessage);
    m_platform.calls.clear();
    MessageBoxAnswers answers(IDOK);

    EXPECT_EQ(KeyboardAction::Trusted, Arrive(guard, First));
    EXPECT_EQ(KeyboardAction::Lock, Arrive(guard, Rogue));
    EXPECT_EQ(std::vector<std::string>{"lock"}, m_platform.calls);
    EXPECT_FALSE(AskPosted());
    guard.OnSessionChange(WTS_SESSION_LOCK);
    EXPECT_TRUE(answers.Texts().empty());
    guard.OnSessionChange(WTS_SESSION_UNLOCK);
    ASSERT_EQ(1u, answers.Texts().size());
    EXPECT_EQ("A new keyboard was plugged in: HID Keyboard Device. Do you want to use it?", answers.Texts()[0]);
    // Cancel is the default, so that an Enter the keyboard types refuses it.
    EXPECT_EQ(static_cast<UINT>(MB_DEFBUTTON2), answers.Types()[0] & MB_DEFMASK);
    EXPECT_EQ(0u, answers.Types()[0] & MB_TOPMOST);
    EXPECT_EQ((std::vector<std::string>{First, Rogue}), StoredKeyboards());
    EXPECT_EQ(KeyboardAction::Trusted, Arrive(guard, Rogue));
    guard.OnSessionChange(WTS_SESSION_UNLOCK);
    EXPECT_EQ(1u, answers.Texts().size());
}

TEST_F(KeyboardGuardTest, CancelLeavesTheKeyboardUnknownAndSaysToUnplugIt)
{
    Store({First});
    CKeyboardGuard guard(m_platform);
    guard.Start(m_window, AskMessage);
    m_platform.friendlyName.clear(); // the interface name is shown instead
    MessageBoxAnswers answers(AnswersInTurn({IDCANCEL}));
    Arrive(guard, Rogue);
    Arrive(guard, Rogue); // twice before the unlock: one question
    guard.OnSessionChange(WTS_SESSION_UNLOCK);
    ASSERT_EQ(2u, answers.Texts().size());
    EXPECT_EQ(std::string("Please unplug the keyboard ") + Rogue +
                  ". It is not trusted: the workstation locks whenever it is plugged in.",
              answers.Texts()[1]);
    EXPECT_EQ(std::vector<std::string>{First}, StoredKeyboards());
    EXPECT_EQ(KeyboardAction::Lock, Arrive(guard, Rogue));
}

TEST_F(KeyboardGuardTest, WhereTheUnlockCannotBeSeenTheQuestionComesAtOnce)
{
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
        m_platform.lockWorks = c.lockWorks;
        m_platform.sessionEvents = c.sessionEvents;
        m_platform.calls.clear();
        CKeyboardGuard guard(m_platform);
        guard.Start(m_window, AskMessage);
        MessageBoxAnswers answers(IDOK);
        EXPECT_EQ(KeyboardAction::Lock, Arrive(guard, Rogue));
        // The lock is tried all the same, and asked about only once the
        // arrival has been handled.
        EXPECT_EQ((std::vector<std::string>{"register", "lock"}), m_platform.calls);
        EXPECT_TRUE(answers.Texts().empty());
        ASSERT_TRUE(AskPosted());
        guard.AskPending();
        ASSERT_EQ(1u, answers.Texts().size());
        EXPECT_EQ(c.text, answers.Texts()[0]);
        EXPECT_EQ(c.topmost, (answers.Types()[0] & MB_TOPMOST) != 0);
        EXPECT_EQ((std::vector<std::string>{First, Rogue}), StoredKeyboards());
    }
}

} // namespace
