/*
 * Helpers for starting the build's programs and finding their windows. StartProgram wraps
 * CreateProcessA, and StartAndWaitUntilHidden polls through WaitUntil until the titled window
 * exists, has handled a message and is hidden. Top-level windows are searched through an
 * EnumWindows callback that gets its WindowSearch by pointer, while the keyboard guard window is
 * looked up among message-only windows. ProcessWatchSetting records the watch value in both
 * registry views, writes new delays to both, and restores or deletes each on destruction.
 */
#include "support/Programs.h"

#include "support/WaitUntil.h"

namespace {

// Carries the predicate and the result through EnumWindows' LPARAM; `match` is a reference, valid
// only during FindTopLevelWindow.
struct WindowSearch {
    const std::function<bool(HWND)>& match;
    HWND found;
};

// Returning FALSE stops the enumeration, so `found` is the first match in EnumWindows order.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    if (!search->match(window))
        return TRUE;
    search->found = window;
    return FALSE;
}

} // namespace

std::string BuildPath(const char* unixPath)
{
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

bool StartProgram(const std::string& exe, const std::string& arguments, const char* folder,
                  PROCESS_INFORMATION* process)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // The program is quoted as the first argument so spaces in its path do not split the command
    // line; CreateProcessA may write into this buffer, hence a non-const string.
    std::string commandLine = "\"" + exe + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    // Started into a local so `process` is written only on success.
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &started))
        return false;
    *process = started;
    return true;
}

bool WaitUntilWindowAnswers(HWND window, DWORD timeoutMs)
{
    DWORD_PTR result = 0;
    // WM_NULL does nothing, yet only the window's thread can answer it, so a reply shows that
    // thread is handling messages again.
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
}

bool StartAndWaitUntilHidden(const std::string& exe, const char* folder, const char* title, DWORD timeoutMs,
                             PROCESS_INFORMATION* process, HWND* window, const std::function<bool()>& ready)
{
    if (!StartProgram(exe, "", folder, process))
        return false;
    return WaitUntil(
        [&] {
            // Once found, the window is kept across polls, and later polls test only visibility
            // and `ready`.
            if (*window == nullptr) {
                *window = FindWindowOf(process->dwProcessId, title);
                // Hidden before its start-up shows it is not yet hidden after it.
                if (*window != nullptr && !WaitUntilWindowAnswers(*window, timeoutMs))
                    return false;
            }
            return *window != nullptr && !IsWindowVisible(*window) && (!ready || ready());
        },
        timeoutMs);
}

std::string ReadWholeFile(const std::string& path)
{
    std::string content;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return content;
    char buffer[4096];
    DWORD got = 0;
    // Reads 4 KB at a time until ReadFile gives zero bytes at the end; write sharing lets it open
    // a file another process still writes.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        content.append(buffer, got);
    CloseHandle(file);
    return content;
}

HWND FindTopLevelWindow(const std::function<bool(HWND)>& match)
{
    WindowSearch search = {match, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindWindowOf(DWORD processId, const char* title)
{
    return FindTopLevelWindow([&](HWND window) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // GetWindowTextA keeps at most 63 characters, so only a `title` of at most 63 characters
        // can match.
        char text[64] = {};
        GetWindowTextA(window, text, sizeof text);
        return owner == processId && lstrcmpA(text, title) == 0;
    });
}

double NowMs()
{
    // The frequency is fixed while the system runs, so a static initializer queries it once.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Counts over counts per second, times 1000; 3,000,000 counts at 10 MHz gives 300 ms.
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

namespace {

const char SettingsKey[] = "SOFTWARE\\tarnwick";
const char ProcessWatchName[] = "processwatch";
// Ten minutes before the first pass and between passes: longer than any run.
const char ProcessWatchNever[] = "600000,600000";

// Creates the key when needed; the length counts the terminating NUL, as REG_SZ keeps it.
bool WriteProcessWatch(REGSAM view, const char* delays)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, SettingsKey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LONG result = RegSetValueExA(key, ProcessWatchName, 0, REG_SZ, reinterpret_cast<const BYTE*>(delays),
                                       static_cast<DWORD>(lstrlenA(delays) + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

} // namespace

ProcessWatchSetting::ProcessWatchSetting(const char* delays)
    : m_before{{KEY_WOW64_64KEY, false, std::string()}, {KEY_WOW64_32KEY, false, std::string()}}
{
    for (Before& before : m_before) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SettingsKey, 0, KEY_QUERY_VALUE | before.view, &key) != ERROR_SUCCESS)
            continue;
        char value[100] = {};
        // One byte short of the buffer, so the zero-filled array keeps a terminator even when the
        // stored text lacks one.
        DWORD length = sizeof value - 1;
        DWORD type = 0;
        // A value of another type, or one too long for the buffer so the query fails, counts as
        // absent and is deleted at the end.
        before.existed = RegQueryValueExA(key, ProcessWatchName, nullptr, &type, reinterpret_cast<BYTE*>(value),
                                          &length) == ERROR_SUCCESS &&
                         type == REG_SZ;
        if (before.existed)
            before.value = value;
        RegCloseKey(key);
    }
    Set(delays);
}

ProcessWatchSetting::~ProcessWatchSetting()
{
    for (const Before& before : m_before) {
        // Either the old text goes back or the value is removed; the key itself stays.
        if (before.existed) {
            WriteProcessWatch(before.view, before.value.c_str());
            continue;
        }
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SettingsKey, 0, KEY_SET_VALUE | before.view, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, ProcessWatchName);
            RegCloseKey(key);
        }
    }
}

bool ProcessWatchSetting::Set(const char* delays) const
{
    bool written = true;
    for (const Before& before : m_before)
        written = WriteProcessWatch(before.view, delays) && written;
    return written;
}

ProcessWatcherKeptAway::ProcessWatcherKeptAway() : ProcessWatchSetting(ProcessWatchNever)
{
}

HWND KeyboardGuardWindowOf(DWORD processId)
{
    const char guardWindowClass[] = "PlugwardenKeyboardGuard";
    // Message-only windows are children of HWND_MESSAGE, which EnumWindows skips; each
    // FindWindowExA call resumes after the last window found.
    for (HWND found = FindWindowExA(HWND_MESSAGE, nullptr, guardWindowClass, nullptr); found != nullptr;
         found = FindWindowExA(HWND_MESSAGE, found, guardWindowClass, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(found, &owner);
        if (owner == processId)
            return found;
    }
    return nullptr;
}
