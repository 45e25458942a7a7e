/*
 * Reads and writes the program's string values in one key under HKEY_LOCAL_MACHINE. On these it
 * builds an update check that comes about weekly, a one-time question about USB autorun and the
 * process shield's delays. Callers open the key with OpenSettingsKey, pass it to the other
 * functions and close it themselves.
 */
#include "shell/Settings.h"

#include "framework/MessageBox.h"
#include "panels/usb/Immunity.h"
#include "shell/ShellRes.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {
const char SettingsKey[] = "SOFTWARE\\tarnwick";
const char LastCheckValue[] = "lastcheck";
const char AutorunValue[] = "autorun";
constexpr int DaysBetweenChecks = 7;
} // namespace

const char ProcessWatchValue[] = "processwatch";

HKEY OpenSettingsKey()
{
    HKEY key = nullptr;
    // Creating under HKEY_LOCAL_MACHINE with full access needs administrator rights; without them
    // the result is null.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, SettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

bool ReadSetting(HKEY key, const char* name, std::string* value)
{
    char buffer[SettingBufferLength] = {};
    DWORD length = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &length) != ERROR_SUCCESS)
        return false;
    // A value stored without its terminator is cut at the buffer, never read past it.
    *value = std::string(buffer, strnlen(buffer, length < sizeof buffer ? length : sizeof buffer));
    return true;
}

bool WriteSetting(HKEY key, const char* name, const std::string& value)
{
    // The size counts the terminator, so the stored string ends with its zero.
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

int LeadingNumber(const std::string& text)
{
    // strtol saturates instead of overflowing on long digit runs.
    const long number = std::strtol(text.c_str(), nullptr, 10);
    return number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : static_cast<int>(number);
}

bool UpdateCheckDueOn(int today, const std::string* lastCheck)
{
    if (lastCheck == nullptr)
        return true;
    const long long stored = LeadingNumber(*lastCheck);
    // No digits, or a stored 0, count as never checked.
    if (stored == 0)
        return true;
    // Only days of the month are compared. Today 20 and stored 10 differ by 10, more than 7, so a
    // check is due; stored 15 differs by 5, not due; today 3 after stored 28 differs by 25, due.
    const long long difference = today > stored ? today - stored : stored - today;
    return difference > DaysBetweenChecks;
}

bool IsUpdateCheckDue(HKEY key)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string lastCheck;
    const bool read = ReadSetting(key, LastCheckValue, &lastCheck);
    if (!UpdateCheckDueOn(now.wDay, read ? &lastCheck : nullptr))
        return false;
    char today[8];
    std::snprintf(today, sizeof today, "%d", now.wDay);
    // The day is written only when a check is due, so the seven days count from the last check
    // that happened.
    WriteSetting(key, LastCheckValue, today);
    return true;
}

void AskDisableAutorunOnce(HKEY key)
{
    std::string asked;
    if (ReadSetting(key, AutorunValue, &asked))
        return;
    if (AppMessageBox(IDS_ASK_DISABLE_AUTORUN, MB_OKCANCEL) == IDOK)
        DisableUsbAutorun();
    // Marked after either answer, so the question does not come again while the value can be read.
    WriteSetting(key, AutorunValue, "1");
}

ProcessWatchDelays ProcessWatchDelaysSetting(HKEY key)
{
    ProcessWatchDelays delays;
    std::string text;
    if (key != nullptr && ReadSetting(key, ProcessWatchValue, &text))
        ParseProcessWatchDelays(text, &delays);
    return delays;
}
