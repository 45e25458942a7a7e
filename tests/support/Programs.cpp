#include "support/Programs.h"

namespace {

struct WindowSearch {
    const std::function<bool(HWND)>& match;
    HWND found;
};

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
    std::string commandLine = "\"" + exe + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &started))
        return false;
    *process = started;
    return true;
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
        char text[64] = {};
        GetWindowTextA(window, text, sizeof text);
        return owner == processId && lstrcmpA(text, title) == 0;
    });
}

double NowMs()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

namespace {

const char SettingsKey[] = "SOFTWARE\\tarnwick";
const char ProcessWatchName[] = "processwatch";

} // namespace

const char ProcessWatchNever[] = "600000,600000";

ProcessWatchSetting::ProcessWatchSetting(const char* delays)
{
    char before[100] = {};
    DWORD length = sizeof before - 1;
    DWORD type = 0;
    m_existed = RegGetValueA(HKEY_LOCAL_MACHINE, SettingsKey, ProcessWatchName, RRF_RT_REG_SZ, &type, before,
                             &length) == ERROR_SUCCESS;
    if (m_existed)
        m_before = before;
    Set(delays);
}

ProcessWatchSetting::~ProcessWatchSetting()
{
    if (m_existed)
        Set(m_before.c_str());
    else
        RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, SettingsKey, ProcessWatchName);
}

bool ProcessWatchSetting::Set(const char* delays) const
{
    return RegSetKeyValueA(HKEY_LOCAL_MACHINE, SettingsKey, ProcessWatchName, REG_SZ, delays,
                           static_cast<DWORD>(lstrlenA(delays) + 1)) == ERROR_SUCCESS;
}
