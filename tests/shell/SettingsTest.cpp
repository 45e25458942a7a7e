/*
 * Checks the settings helpers: reading a leading number, deciding from days of the month whether
 * an update check is due, and reading and writing string values. It also checks asking the autorun
 * question once, placing a window just above the taskbar, and reading the process shield's two
 * delays from a stored value. The key-based tests each get a fresh key of their own under
 * HKEY_CURRENT_USER.
 */
#include "shell/PlaceAboveTaskbar.h"
#include "shell/Settings.h"
#include "support/MessageBoxAnswers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Leading spaces and one sign are taken, and reading stops at the first non-digit. Text without
// digits gives 0, and a number too large clamps to 2147483647.
TEST(LeadingNumber, ReadsLeadingDecimalDigits)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"20", 20}, {"7days", 7}, {"  5", 5}, {"+3", 3}, {"-4", -4}, {"abc", 0},
        {"", 0},    {"0", 0},     {"99999999999999999999", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, LeadingNumber(c.text)) << '"' << c.text << '"';
}

// Due when nothing usable is stored or the stored day is 0 or below; otherwise the two days alone
// decide. E.g. stored 10 is not due on the 17th but due on the 18th, stored 20 is not due on the
// 13th, and stored 28 is due on the 3rd.
TEST(UpdateCheckDueOn, ComparesDaysOfTheMonthOnly)
{
    const std::string missing = "<missing>";
    const struct {
        int today;
        const char* stored; // null: missing or unreadable
        bool due;
    } cases[] = {
        {13, nullptr, true}, {13, "0", true},   {13, "abc", true}, {13, "", true},
        {13, "20", false},   {17, "10", false}, {18, "10", true},  {3, "28", true},
        {6, "5", false},     {13, "13", false}, {13, "-13", true}, {1, "31", true},
    };
    for (const auto& c : cases) {
        // The stored text is passed by pointer, with null standing for a missing value.
        const std::string stored = c.stored != nullptr ? c.stored : "";
        EXPECT_EQ(c.due, UpdateCheckDueOn(c.today, c.stored != nullptr ? &stored : nullptr))
            << "today " << c.today << ", stored " << (c.stored != nullptr ? c.stored : "missing");
    }
}

// A scratch settings key of the test's own.
class SettingsKeyTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Deletes any key left from an earlier run before making it anew, so each test starts
        // empty.
        RegDeleteTreeA(HKEY_CURRENT_USER, ScratchKey);
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, ScratchKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &m_key, nullptr));
    }
    void TearDown() override
    {
        RegCloseKey(m_key);
        RegDeleteTreeA(HKEY_CURRENT_USER, ScratchKey);
    }

    static constexpr const char* ScratchKey = "Software\\PlugwardenTest\\Settings";
    HKEY m_key = nullptr;
};

TEST_F(SettingsKeyTest, ValuesRoundTripAndLongOnesCountAsMissing)
{
    std::string value;
    // A missing value reads as false.
    EXPECT_FALSE(ReadSetting(m_key, "lastcheck", &value));
    ASSERT_TRUE(WriteSetting(m_key, "lastcheck", "17"));
    ASSERT_TRUE(ReadSetting(m_key, "lastcheck", &value));
    EXPECT_EQ("17", value);
    // 99 characters and the terminator fill the buffer exactly; one more does not fit.
    ASSERT_TRUE(WriteSetting(m_key, "long", std::string(99, 'x')));
    EXPECT_TRUE(ReadSetting(m_key, "long", &value));
    EXPECT_EQ(99u, value.size());
    ASSERT_TRUE(WriteSetting(m_key, "long", std::string(100, 'x')));
    // Set first, so the check below shows that a failed read leaves the output alone.
    value = "untouched";
    EXPECT_FALSE(ReadSetting(m_key, "long", &value));
    EXPECT_EQ("untouched", value);
}

TEST_F(SettingsKeyTest, DueCheckRecordsToday)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    // An empty key is due, and the check stores today's day of the month.
    EXPECT_TRUE(IsUpdateCheckDue(m_key));
    std::string stored;
    ASSERT_TRUE(ReadSetting(m_key, "lastcheck", &stored));
    EXPECT_EQ(std::to_string(now.wDay), stored);
    // Checked today: not due again, and nothing is written.
    ASSERT_TRUE(WriteSetting(m_key, "lastcheck", std::to_string(now.wDay) + "x"));
    EXPECT_FALSE(IsUpdateCheckDue(m_key));
    ASSERT_TRUE(ReadSetting(m_key, "lastcheck", &stored));
    EXPECT_EQ(std::to_string(now.wDay) + "x", stored);
}

TEST_F(SettingsKeyTest, AutorunQuestionIsAskedOnceWhateverTheAnswer)
{
    MessageBoxAnswers answers(IDCANCEL);
    // The answer is Cancel, yet writing "1" records the question as asked.
    AskDisableAutorunOnce(m_key);
    ASSERT_EQ(1u, answers.Texts().size());
    EXPECT_EQ("AUTORUN of USB drive is potentially unsafe.\r\nDo you want to disable AUTORUN of USB drive?",
              answers.Texts()[0]);
    EXPECT_EQ(static_cast<UINT>(MB_OKCANCEL), answers.Types()[0] & MB_TYPEMASK);
    std::string value;
    ASSERT_TRUE(ReadSetting(m_key, "autorun", &value));
    EXPECT_EQ("1", value);
    AskDisableAutorunOnce(m_key);
    EXPECT_EQ(1u, answers.Texts().size());
}

TEST_F(SettingsKeyTest, AnyAutorunValueMeansNoQuestion)
{
    // Even an empty value counts as present.
    ASSERT_TRUE(WriteSetting(m_key, "autorun", ""));
    MessageBoxAnswers answers;
    AskDisableAutorunOnce(m_key);
    EXPECT_TRUE(answers.Texts().empty());
}

TEST(PlaceAboveTaskbar, RightEdgeOnTheTaskbarsTop)
{
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    ASSERT_NE(nullptr, taskbar) << "the test desktop has no taskbar";
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 10, 10, 120, 40, nullptr, nullptr, nullptr, nullptr);
    // The window keeps its size and is shown with its right edge at the desktop's right and its
    // bottom on the taskbar's top.
    PlaceAboveTaskbar(window);
    RECT bar, desktop, placed;
    GetWindowRect(taskbar, &bar);
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(window, &placed);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(desktop.right - 120, placed.left);
    EXPECT_EQ(bar.top - 40, placed.top);
    EXPECT_EQ(120, placed.right - placed.left);
    DestroyWindow(window);
}

// The process shield's delays come from the administrators' settings only.
TEST_F(SettingsKeyTest, ProcessWatchDelaysComeFromTheSettingsNotTheEnvironment)
{
    // Set to a value that differs from every expected result, so any use of it would show.
    SetEnvironmentVariableA("PLUGWARDEN_PROCESS_WATCH_MS", "1,2");
    const struct {
        const char* stored; // null: no value
        DWORD firstMs;
        DWORD periodMs;
    } cases[] = {
        {nullptr, 5000, 10000},
        {"0,300", 0, 300},
        {"600000,600000", 600000, 600000},
        {"999999999,1x", 5000, 10000},
        {"", 5000, 10000},
    };
    for (const auto& c : cases) {
        RegDeleteValueA(m_key, ProcessWatchValue);
        if (c.stored != nullptr) {
            ASSERT_TRUE(WriteSetting(m_key, ProcessWatchValue, c.stored));
        }
        const ProcessWatchDelays delays = ProcessWatchDelaysSetting(m_key);
        EXPECT_EQ(c.firstMs, delays.firstMs) << (c.stored != nullptr ? c.stored : "no value");
        EXPECT_EQ(c.periodMs, delays.periodMs) << (c.stored != nullptr ? c.stored : "no value");
    }
    const ProcessWatchDelays none = ProcessWatchDelaysSetting(nullptr);
    EXPECT_EQ(5000u, none.firstMs);
    EXPECT_EQ(10000u, none.periodMs);
    SetEnvironmentVariableA("PLUGWARDEN_PROCESS_WATCH_MS", nullptr);
    // The value's name is pinned as well.
    EXPECT_STREQ("processwatch", ProcessWatchValue);
}

} // namespace
