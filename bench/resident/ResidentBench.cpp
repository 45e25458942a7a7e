// What the resident program costs while it idles in the notification area,
// against a bare hidden dialog program started beside it in the same run:
// CPU time over the measured period and private memory at its end.
//
//   resident_bench [seconds [settle-seconds]]   (defaults 60 and 15)
//
// The settling time is longer than the process shield's first pass comes
// after start-up (5 s), so that the period measured is idle: that pass judges
// every process once, and where it lists one (under Wine: the system's own
// programs, which carry no version information) it brings the window forward,
// which alone costs about a thousand wake-ups. A window that came forward is
// closed to the notification area, as its user would, before the period.
//
// Under Wine a process's times come in 10 ms ticks, too coarse for an idle
// program, so CPU time is the scheduler's nanosecond figure summed over the
// threads of the program's Unix process (/proc/<pid>/task/*/schedstat, read
// through drive Z:); the same file counts how often each thread was woken.
// Private memory is the process's commit charge (PagefileUsage: Wine fills
// it from the process's resident anonymous memory and leaves PrivateUsage 0).
// Both programs are the build's copies as shipped (see CMakeLists.txt).
// CPU time, wake-ups and memory are each printed as a ratio to the bare
// dialog's, or to a stated floor where the bare dialog's figure is below it;
// the prefix's Wine server is shown beside them, as it works for both.
#include "support/Programs.h"

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>

namespace {

const char MainWindowTitle[] = "Thumbfort - tarnwick";
const char BareDialogTitle[] = "Bare dialog";
constexpr UINT CommandQuit = 1062;
const DWORD StartTimeoutMs = 30000;

template <class Visit>
void ForEachEntry(const std::string& folder, Visit visit)
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
        if (entry.cFileName[0] >= '0' && entry.cFileName[0] <= '9')
            visit(std::string(entry.cFileName));
    while (FindNextFileA(find, &entry));
    FindClose(find);
}

// The Unix process that runs `exe`: Wine shows the Windows path of the
// program as the process's first argument.
std::string UnixProcessOf(const std::string& exe)
{
    std::string found;
    ForEachEntry("Z:\\proc\\", [&](const std::string& pid) {
        const std::string commandLine = ReadWholeFile("Z:\\proc\\" + pid + "\\cmdline");
        if (found.empty() && lstrcmpiA(commandLine.c_str(), exe.c_str()) == 0)
            found = pid;
    });
    return found;
}

struct ThreadSample {
    unsigned long long cpuNs = 0;
    unsigned long long wakeups = 0;
    std::string name; // the Unix thread's name, as Wine set it
};

// Per thread of a Unix process: CPU time and times run, from schedstat.
std::map<std::string, ThreadSample> SampleThreads(const std::string& pid)
{
    std::map<std::string, ThreadSample> threads;
    const std::string tasks = "Z:\\proc\\" + pid + "\\task\\";
    ForEachEntry(tasks, [&](const std::string& tid) {
        unsigned long long cpu = 0, waiting = 0, slices = 0;
        const std::string stat = ReadWholeFile(tasks + tid + "\\schedstat");
        if (std::sscanf(stat.c_str(), "%llu %llu %llu", &cpu, &waiting, &slices) != 3)
            return;
        std::string name = ReadWholeFile(tasks + tid + "\\comm");
        while (!name.empty() && (name.back() == '\n' || name.back() == '\0'))
            name.pop_back();
        threads[tid] = {cpu, slices, name};
    });
    return threads;
}

struct Cost {
    double cpuMs = 0;
    unsigned long long wakeups = 0;
    size_t threads = 0;
    double privateMb = 0;
};

// What the threads used between two samples; a thread that started in
// between counts from zero.
Cost Between(const std::map<std::string, ThreadSample>& before, const std::map<std::string, ThreadSample>& after)
{
    Cost cost;
    for (const auto& [tid, now] : after) {
        const auto then = before.find(tid);
        const ThreadSample start = then != before.end() ? then->second : ThreadSample{};
        cost.cpuMs += static_cast<double>(now.cpuNs - start.cpuNs) / 1e6;
        cost.wakeups += now.wakeups - start.wakeups;
    }
    cost.threads = after.size();
    return cost;
}

double PrivateMegabytes(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters))
        return 0;
    const SIZE_T bytes = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

struct Program {
    Program(const char* programName, const char* windowTitle, std::string path)
        : name(programName), title(windowTitle), exe(std::move(path))
    {
    }
    const char* name;
    const char* title;
    std::string exe;
    PROCESS_INFORMATION process = {};
    HWND window = nullptr;
    std::string unixPid;
};

// Starts the program and waits until its start-up is done and its Unix
// process is known.
bool StartUntilIdle(Program& program, const std::string& folder)
{
    if (StartAndWaitUntilHidden(program.exe, folder.c_str(), program.title, StartTimeoutMs, &program.process,
                                &program.window, [&] {
                                    if (program.unixPid.empty())
                                        program.unixPid = UnixProcessOf(program.exe);
                                    return !program.unixPid.empty();
                                }))
        return true;
    std::printf("%s: %s\n", program.name,
                program.window == nullptr ? "no window" : program.unixPid.empty() ? "no Unix process" : "window stays visible");
    return false;
}

void Stop(Program& program, UINT message, WPARAM wParam)
{
    if (program.process.hProcess == nullptr)
        return;
    if (program.window != nullptr)
        PostMessageA(program.window, message, wParam, 0);
    if (WaitForSingleObject(program.process.hProcess, 15000) != WAIT_OBJECT_0)
        TerminateProcess(program.process.hProcess, 1);
    CloseHandle(program.process.hProcess);
    CloseHandle(program.process.hThread);
}

// The two settings start-up reads; put back as they were when the run ends.
class StartupSettings {
public:
    // No autorun question, and no update check due today.
    StartupSettings()
    {
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\tarnwick", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key,
                            nullptr) != ERROR_SUCCESS) {
            m_key = nullptr;
            return;
        }
        SYSTEMTIME today;
        GetLocalTime(&today);
        m_autorun.Set(m_key, "autorun", "1");
        m_lastCheck.Set(m_key, "lastcheck", std::to_string(today.wDay));
    }
    ~StartupSettings()
    {
        if (m_key == nullptr)
            return;
        m_autorun.Restore(m_key);
        m_lastCheck.Restore(m_key);
        RegCloseKey(m_key);
    }
    StartupSettings(const StartupSettings&) = delete;
    StartupSettings& operator=(const StartupSettings&) = delete;

private:
    struct Value {
        const char* name = nullptr;
        bool existed = false;
        std::string old;
        void Set(HKEY key, const char* valueName, const std::string& value)
        {
            name = valueName;
            char buffer[100];
            DWORD length = sizeof buffer;
            existed = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &length) ==
                      ERROR_SUCCESS;
            if (existed)
                old.assign(buffer, length);
            RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
        }
        void Restore(HKEY key) const
        {
            if (!existed)
                RegDeleteValueA(key, name);
            else
                RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(old.data()),
                               static_cast<DWORD>(old.size()));
        }
    };
    HKEY m_key = nullptr;
    Value m_autorun;
    Value m_lastCheck;
};

// A bare dialog may use no CPU and never wake in the whole period (its thread
// sleeps in the server until a message comes), and a ratio to nothing says
// nothing. Each figure is therefore divided by the bare dialog's or by a
// floor, whichever is larger, and the output says which: the floor is a
// program that wakes once a second for 0.1 ms.
constexpr double FloorCpuMsPerSecond = 0.1;
constexpr double FloorWakeupsPerSecond = 1.0;

void PrintRatio(const char* what, double resident, double bare, double floor, const char* unit, const char* aim)
{
    const bool floored = bare < floor;
    std::printf("Plugwarden/bare dialog %s ratio: %.2f (aim at most %s)", what, resident / (floored ? floor : bare), aim);
    if (floored)
        std::printf(" - against the floor of %.2f %s, the bare dialog's %.2f being less", floor, unit, bare);
    std::printf("\n");
}

void PrintCost(const char* name, const Cost& cost)
{
    std::printf("  %-12s CPU %8.2f ms, %6llu wake-ups, %2zu threads, private memory %6.1f MB\n", name, cost.cpuMs,
                cost.wakeups, cost.threads, cost.privateMb);
}

// Where a program's cost goes, thread by thread: the figures that say which
// thread to look at.
void PrintThreads(const std::map<std::string, ThreadSample>& before, const std::map<std::string, ThreadSample>& after)
{
    for (const auto& [tid, now] : after) {
        const auto then = before.find(tid);
        const ThreadSample start = then != before.end() ? then->second : ThreadSample{};
        std::printf("    thread %-8s %-16s CPU %8.2f ms, %6llu wake-ups\n", tid.c_str(), now.name.c_str(),
                    static_cast<double>(now.cpuNs - start.cpuNs) / 1e6, now.wakeups - start.wakeups);
    }
}

// The Wine server of this prefix, whose work for both programs (and the
// prefix's own processes) is not counted in theirs: shown beside them, not
// divided up. Other prefixes on the machine have servers of their own.
std::string WineServerProcess()
{
    char prefix[MAX_PATH] = {};
    if (GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof prefix) == 0)
        return {};
    const std::string mark = std::string("WINEPREFIX=") + prefix;
    std::string found;
    ForEachEntry("Z:\\proc\\", [&](const std::string& pid) {
        const std::string commandLine = ReadWholeFile("Z:\\proc\\" + pid + "\\cmdline");
        const size_t slash = commandLine.find_last_of('/');
        const std::string program = commandLine.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        if (!found.empty() || program.compare(0, 10, "wineserver") != 0)
            return;
        const std::string environment = ReadWholeFile("Z:\\proc\\" + pid + "\\environ");
        for (size_t at = 0; at < environment.size(); at += std::strlen(environment.c_str() + at) + 1)
            if (environment.compare(at, mark.size() + 1, mark.c_str(), mark.size() + 1) == 0)
                found = pid;
    });
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int settleSeconds = argc > 2 ? std::atoi(argv[2]) : 15;
    if (seconds <= 0 || settleSeconds < 0) {
        std::printf("usage: resident_bench [seconds [settle-seconds]]\n");
        return 2;
    }

    // Copies in a folder of this run, so that no other run's programs are
    // taken for them when looking for their Unix processes.
    const std::string folder =
        "C:\\resident-bench-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    Program bare("bare dialog", BareDialogTitle, folder + "bare_dialog.exe");
    Program resident("Plugwarden", MainWindowTitle, folder + "Plugwarden.exe");
    if (!CopyFileA(BuildPath(BARE_DIALOG_EXE).c_str(), bare.exe.c_str(), FALSE) ||
        !CopyFileA(BuildPath(PLUGWARDEN_EXE).c_str(), resident.exe.c_str(), FALSE)) {
        std::printf("cannot copy the programs into %s\n", folder.c_str());
        return 1;
    }
    const StartupSettings settings;

    int rc = 1;
    if (StartUntilIdle(bare, folder) && StartUntilIdle(resident, folder)) {
        // Past the start-up notice and anything else start-up leaves running.
        Sleep(static_cast<DWORD>(settleSeconds) * 1000);
        if (IsWindowVisible(resident.window)) {
            std::printf("Plugwarden came forward during start-up; closed to the notification area\n");
            PostMessageA(resident.window, WM_SYSCOMMAND, SC_CLOSE, 0);
            Sleep(2000);
        }
        const std::string server = WineServerProcess();
        const auto serverBefore = SampleThreads(server);
        const auto bareBefore = SampleThreads(bare.unixPid);
        const auto residentBefore = SampleThreads(resident.unixPid);
        Sleep(static_cast<DWORD>(seconds) * 1000);
        const auto bareAfter = SampleThreads(bare.unixPid);
        const auto residentAfter = SampleThreads(resident.unixPid);
        const auto serverAfter = SampleThreads(server);
        Cost bareCost = Between(bareBefore, bareAfter);
        Cost residentCost = Between(residentBefore, residentAfter);
        bareCost.privateMb = PrivateMegabytes(bare.process.hProcess);
        residentCost.privateMb = PrivateMegabytes(resident.process.hProcess);

        std::printf("idle for %d s, %d s after start-up:\n", seconds, settleSeconds);
        PrintCost(bare.name, bareCost);
        PrintCost(resident.name, residentCost);
        PrintThreads(residentBefore, residentAfter);
        if (!serverAfter.empty()) {
            const Cost serverCost = Between(serverBefore, serverAfter);
            std::printf("  %-12s CPU %8.2f ms, %6llu wake-ups (Wine's server, for every process of the prefix)\n",
                        "wineserver", serverCost.cpuMs, serverCost.wakeups);
        }
        if (!bareAfter.empty() && !residentAfter.empty() && bareCost.privateMb > 0) {
            PrintRatio("idle CPU", residentCost.cpuMs, bareCost.cpuMs, FloorCpuMsPerSecond * seconds, "ms", "2");
            PrintRatio("wake-ups", static_cast<double>(residentCost.wakeups), static_cast<double>(bareCost.wakeups),
                       FloorWakeupsPerSecond * seconds, "wake-ups", "2");
            PrintRatio("private memory", residentCost.privateMb, bareCost.privateMb, 0, "MB", "1.5");
            rc = 0;
        } else {
            std::printf("the programs' threads or memory could not be read\n");
        }
    }
    Stop(resident, WM_COMMAND, CommandQuit);
    Stop(bare, WM_CLOSE, 0);
    DeleteFileA(bare.exe.c_str());
    DeleteFileA(resident.exe.c_str());
    RemoveDirectoryA(folder.c_str());
    return rc;
}
