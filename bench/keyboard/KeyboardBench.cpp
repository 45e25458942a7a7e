// How soon an unknown keyboard locks the workstation: the time from the
// arrival message to the program's LockWorkStation call, measured in the real
// Plugwarden.exe through the stand-in skin engine of the keyboard guard's test
// (tests/e2e/KeyboardGuardRecorder.cpp), which answers the call and notes the
// performance counter. The arrival is sent to the guard's own window, as the
// system sends it. The baseline, in the same run, is a message the main
// window answers at once (WM_NULL, sent and answered). Measured twice: with
// the program idle, and with the shield busy inspecting a stick that arrived
// just before the keyboard (removable drive U:, which scripts/bench makes);
// the busy figure is also given as a ratio to the idle one.
//
//   keyboard_bench [rounds [stick-entries]]   (defaults 30 and 3000)
#include "bench/support/Timing.h"
#include "support/Programs.h"

#include <windows.h>

#include <dbt.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The title StartAndWaitUntilHidden uses to find the program's main window, which then takes the
// WM_NULL baseline, the stick arrival and the quit command.
const char MainWindowTitle[] = "Thumbfort - tarnwick";
// Key under HKEY_LOCAL_MACHINE whose values Settings overwrites for the run and puts back when it
// ends.
const char SettingsKey[] = "SOFTWARE\\tarnwick";
// The interface name the keyboard arrival carries; Settings empties the keyboards value before
// start-up, so this name is not among those listed there.
const char Keyboard[] = "\\\\?\\HID#VID_1337&PID_D00C#8&3f0e9a&0&0000#{884b96c3-56ef-11d1-bc8c-00a0c91e2ce9}";
// Copied as is into dbcc_classguid of the keyboard arrival.
const GUID KeyboardClass = {0x884b96c3, 0x56ef, 0x11d1, {0xbc, 0x8c, 0x00, 0xa0, 0xc9, 0x1e, 0x2c, 0xe9}};
// Root that FillStick fills and EmptyStick clears; its letter also picks the bit in dbcv_unitmask.
const char StickRoot[] = "U:\\";
// Posted as WM_COMMAND to the main window at the end, so that the program exits before its copy is
// deleted.
constexpr UINT CommandQuit = 1062;
// Bounds each SendMessageTimeoutA, the start-up wait and the waits on the sender thread and its
// event.
constexpr DWORD TimeoutMs = 30000;

double Frequency()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart);
}

long long Counter()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Turns a counter difference into ms, e.g. 30,000 counts at 10,000,000 counts per second give 3
// ms.
double Milliseconds(long long from, long long to)
{
    return static_cast<double>(to - from) * 1000.0 / Frequency();
}

// The counter of the last lock the stand-in noted, 0 when there is none.
long long LastLock(const std::string& log)
{
    // The whole log is read on each call; rfind takes the newest "lock " entry, so entries from
    // earlier rounds never count, and atoll reads the digits after that five-character mark.
    const std::string content = ReadWholeFile(log);
    const size_t at = content.rfind("lock ");
    return at == std::string::npos ? 0 : std::atoll(content.c_str() + at + 5);
}

bool SendKeyboardArrival(HWND guard)
{
    const std::string name = Keyboard;
    // dbcc_name is a trailing array, so the buffer is the header up to it plus the name and its
    // terminator, and dbcc_size gives that whole length.
    std::vector<char> buffer(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + name.size() + 1);
    auto* broadcast = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(buffer.data());
    broadcast->dbcc_size = static_cast<DWORD>(buffer.size());
    broadcast->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    broadcast->dbcc_classguid = KeyboardClass;
    std::memcpy(broadcast->dbcc_name, name.c_str(), name.size() + 1);
    DWORD_PTR result = 0;
    // Sent, not posted: LockLatency reads the log right after, relying on the call returning only
    // once the guard's window procedure has handled the arrival; false on failure or timeout.
    return SendMessageTimeoutA(guard, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(buffer.data()),
                               SMTO_NORMAL, TimeoutMs, &result) != 0;
}

// Handed to the sender thread from main's stack; main waits for the thread before the round's copy
// goes out of scope.
struct StickArrival {
    HWND main;
    HANDLE sending; // set just before the arrival is sent
};

// Sends a volume arrival for the stick to the main window and blocks this thread while the shield
// handles it, which keeps the shield busy while main sends the keyboard arrival.
DWORD WINAPI SendStickArrival(void* param)
{
    auto* stick = static_cast<StickArrival*>(param);
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    // One bit per drive letter from A as bit 0, so U: is 1 << 20.
    volume.dbcv_unitmask = 1u << (StickRoot[0] - 'A');
    // Set before the send, not after, since the send returns only when the shield has finished
    // inspecting.
    SetEvent(stick->sending);
    DWORD_PTR result = 0;
    SendMessageTimeoutA(stick->main, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume),
                        SMTO_NORMAL, TimeoutMs, &result);
    return 0;
}

// A stick's root: `entries` files, one in ten a threat the shield lists.
bool FillStick(int entries)
{
    // Every tenth entry (0, 10, 20, ...) is an empty hidden .exe and the rest empty .jpg files, so
    // 3000 entries give 300 threats; stops with false at the first file that cannot be created.
    for (int i = 0; i < entries; ++i) {
        const bool threat = i % 10 == 0;
        const std::string path = std::string(StickRoot) + (threat ? "hidden" : "photo") + std::to_string(i) +
                                 (threat ? ".exe" : ".jpg");
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  threat ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(file);
    }
    return true;
}

void EmptyStick()
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((std::string(StickRoot) + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string path = std::string(StickRoot) + entry.cFileName;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            // Clears hidden or read-only attributes first, since DeleteFileA fails on a read-only
            // file; subfolders are left in place.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}

// The settings the run changes, put back when it ends: no autorun question,
// no update check, no trusted keyboard, the guard on.
class Settings {
public:
    // If the key cannot be opened m_key stays null, nothing is changed and the destructor does
    // nothing.
    Settings()
    {
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, SettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr) !=
            ERROR_SUCCESS) {
            m_key = nullptr;
            return;
        }
        SYSTEMTIME today;
        GetLocalTime(&today);
        const std::string day = std::to_string(today.wDay);
        // The string's two bytes hold "1" and its terminator, as REG_SZ data should.
        Keep("autorun", REG_SZ, std::string("1", 2));
        // The day of the month with its terminator, e.g. "7" and a null on the 7th.
        Keep("lastcheck", REG_SZ, day + '\0');
        // Two nulls: an empty REG_MULTI_SZ list.
        Keep("keyboards", REG_MULTI_SZ, std::string(2, '\0'));
        Keep("keyboardguard", REG_SZ, std::string("1", 2));
    }
    // Runs when main returns, after the program has been stopped; values that did not exist are
    // deleted, the others written back with their old type and bytes.
    ~Settings()
    {
        if (m_key == nullptr)
            return;
        for (const Value& value : m_values) {
            if (!value.existed)
                RegDeleteValueA(m_key, value.name);
            else
                RegSetValueExA(m_key, value.name, 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                               static_cast<DWORD>(value.data.size()));
        }
        RegCloseKey(m_key);
    }
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

private:
    struct Value {
        const char* name;
        bool existed;
        DWORD type;
        std::string data;
    };
    void Keep(const char* name, DWORD type, const std::string& data)
    {
        Value old = {name, false, 0, std::string()};
        DWORD length = 0;
        // The first query gets only type and size; existed turns true only when the second read
        // into a buffer of that size succeeds.
        if (RegQueryValueExA(m_key, name, nullptr, &old.type, nullptr, &length) == ERROR_SUCCESS) {
            old.data.resize(length);
            old.existed = RegQueryValueExA(m_key, name, nullptr, &old.type, reinterpret_cast<BYTE*>(&old.data[0]),
                                           &length) == ERROR_SUCCESS;
        }
        // Recorded before the value is overwritten, also when it did not exist, so that the
        // destructor can delete it.
        m_values.push_back(old);
        RegSetValueExA(m_key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size()));
    }
    HKEY m_key = nullptr;
    std::vector<Value> m_values;
};

// Lock latency of one arrival, in ms; negative when no lock was noted.
double LockLatency(HWND guard, const std::string& log)
{
    const long long before = LastLock(log);
    // Taken after the first log read, so that reading the log is not timed.
    const long long sent = Counter();
    if (!SendKeyboardArrival(guard))
        return -1;
    const long long locked = LastLock(log);
    return locked != before && locked != 0 ? Milliseconds(sent, locked) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for a non-number, which the check rejects for rounds; zero stick entries pass
    // and leave the stick empty.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
    const int stickEntries = argc > 2 ? std::atoi(argv[2]) : 3000;
    if (rounds <= 0 || stickEntries < 0) {
        std::printf("usage: keyboard_bench [rounds [stick-entries]]\n");
        return 2;
    }
    // Named by process id and tick count, so that no other run's copies or log are shared.
    const std::string folder =
        "C:\\keyboard-bench-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string exe = folder + "Plugwarden.exe";
    const std::string recorder = folder + "SkinLoad.dll";
    const std::string log = folder + "keyboard-calls.txt";
    if (!CopyFileA(BuildPath(PLUGWARDEN_EXE).c_str(), exe.c_str(), FALSE) ||
        !CopyFileA(BuildPath(KEYBOARD_GUARD_RECORDER_DLL).c_str(), recorder.c_str(), FALSE)) {
        std::printf("cannot copy the program into %s\n", folder.c_str());
        return 1;
    }
    bool stick = GetDriveTypeA(StickRoot) == DRIVE_REMOVABLE;
    // Made before start-up, so that the program reads the changed values when it starts.
    const Settings settings;

    int rc = 1;
    PROCESS_INFORMATION process = {};
    HWND main = nullptr;
    HWND guard = nullptr;
    // The main window exists, hidden, before the keyboard guard has started.
    if (!StartAndWaitUntilHidden(exe, folder.c_str(), MainWindowTitle, TimeoutMs, &process, &main, [&] {
            guard = guard != nullptr ? guard : KeyboardGuardWindowOf(process.dwProcessId);
            return guard != nullptr && ReadWholeFile(log).find("patched") != std::string::npos;
        })) {
        std::printf("the program did not start with the stand-in skin engine and its keyboard guard window\n");
    } else {
        std::vector<double> baseline, idle, busy, inspection;
        for (int round = 0; round < rounds; ++round) {
            const long long start = Counter();
            DWORD_PTR result = 0;
            // The baseline is taken in the same round as the idle lock, so both see the same load
            // on the machine.
            SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, TimeoutMs, &result);
            baseline.push_back(Milliseconds(start, Counter()));
            const double latency = LockLatency(guard, log);
            if (latency >= 0)
                idle.push_back(latency);
        }
        // Filled once for all busy rounds; if filling fails the busy phase is skipped as if there
        // were no stick.
        stick = stick && FillStick(stickEntries);
        if (stick) {
            for (int round = 0; round < rounds; ++round) {
                StickArrival arrival = {main, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
                const long long start = Counter();
                HANDLE sender = CreateThread(nullptr, 0, SendStickArrival, &arrival, 0, nullptr);
                WaitForSingleObject(arrival.sending, TimeoutMs);
                // Between the event and the keyboard arrival, the sender thread is inside its
                // blocking send to the main window.
                Sleep(2); // the shield is inside its inspection now
                const double latency = LockLatency(guard, log);
                // Waiting here also makes each inspection figure the time from the round's start
                // to the end of the whole stick arrival.
                WaitForSingleObject(sender, TimeoutMs);
                inspection.push_back(Milliseconds(start, Counter()));
                CloseHandle(sender);
                CloseHandle(arrival.sending);
                if (latency >= 0)
                    busy.push_back(latency);
            }
        }
        const double base = Median(baseline);
        std::printf("%d rounds; baseline (a message answered at once) median %.3f ms\n", rounds, base);
        // Success needs every idle round to lock; e.g. a 12 ms idle median over a 0.05 ms baseline
        // prints a ratio of 240.
        if (idle.size() == static_cast<size_t>(rounds) && base > 0) {
            std::printf("arrival to lock, idle: median %.3f ms, ratio to the baseline %.2f (aim under 50 ms)\n",
                        Median(idle), Median(idle) / base);
            rc = 0;
        } else {
            std::printf("arrival to lock, idle: only %zu of %d arrivals locked\n", idle.size(), rounds);
        }
        // No stick leaves rc as the idle phase set it, while busy rounds that did not all lock set
        // it to 1.
        if (!stick) {
            std::printf("no removable drive %s: the busy shield is not measured (scripts/bench makes one)\n",
                        StickRoot);
        } else if (busy.size() == static_cast<size_t>(rounds)) {
            const double busyMedian = Median(busy);
            const double idleMedian = Median(idle);
            std::printf("arrival to lock, shield inspecting a stick of %d entries: median %.3f ms (aim under 50 ms), "
                        "ratio to the baseline %.2f, to the idle median %.2f; the stick's whole arrival took %.1f ms\n",
                        stickEntries, busyMedian, busyMedian / base, idleMedian > 0 ? busyMedian / idleMedian : 0.0,
                        Median(inspection));
        } else {
            std::printf("arrival to lock, shield busy: only %zu of %d arrivals locked\n", busy.size(), rounds);
            rc = 1;
        }
    }
    if (process.hProcess != nullptr) {
        if (main != nullptr)
            PostMessageA(main, WM_COMMAND, CommandQuit, 0);
        // Waits up to 15 s for the quit, then terminates, so that the running copy can be deleted
        // below.
        if (WaitForSingleObject(process.hProcess, 15000) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    if (stick)
        EmptyStick();
    DeleteFileA(exe.c_str());
    DeleteFileA(recorder.c_str());
    DeleteFileA(log.c_str());
    // Succeeds only once the folder is empty, so the three files are deleted first.
    RemoveDirectoryA(folder.c_str());
    return rc;
}
