// One pass of the process shield against a bare tool-help walk that takes
// one module snapshot per process, in one run, with 200 processes running
// (copies of this program, started with "idle": without version
// information, so each is judged all the way to the system-folder search);
// and the watcher's pass when no process is new against a full pass.
#include "bench/support/Timing.h"
#include "panels/system/ProcessVerdicts.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Idlers = 200;
constexpr int Rounds = 11;

bool ModulesListed(DWORD id)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, id);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    MODULEENTRY32 module = {};
    module.dwSize = sizeof module;
    const bool listed = Module32First(snapshot, &module) != FALSE;
    CloseHandle(snapshot);
    return listed;
}

// The baseline: every process, and the first module of each.
size_t BareWalk()
{
    size_t listed = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        listed += ModulesListed(entry.th32ProcessID) ? 1 : 0;
    CloseHandle(snapshot);
    return listed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "idle") == 0) {
        Sleep(300000);
        return 0;
    }
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::vector<PROCESS_INFORMATION> idlers;
    for (int i = 0; i < Idlers; ++i) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info = {};
        std::string line = "\"" + std::string(self) + "\" idle";
        if (!CreateProcessA(self, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
            break;
        CloseHandle(info.hThread);
        idlers.push_back(info);
    }
    for (const PROCESS_INFORMATION& idler : idlers)
        for (int wait = 0; wait < 1000 && !ModulesListed(idler.dwProcessId); ++wait)
            Sleep(10);

    size_t walked = 0;
    size_t rows = 0;
    const auto walk = [&] { walked = BareWalk(); };
    const auto inspect = [&] { rows = InspectProcesses(SystemProcessSource()).size(); };
    // One untimed round of each, then the two in turn, so that neither gets
    // the quieter moments.
    walk();
    inspect();
    // The watcher's judge has seen every process once already.
    ProcessJudge judge;
    size_t repeatedRows = judge.Pass(SystemProcessSource()).size();
    const auto repeat = [&] { repeatedRows = judge.Pass(SystemProcessSource()).size(); };
    repeat();
    std::vector<double> bareTimes, passTimes, repeatTimes;
    for (int round = 0; round < Rounds; ++round) {
        bareTimes.push_back(Time(walk));
        passTimes.push_back(Time(inspect));
        repeatTimes.push_back(Time(repeat));
    }
    for (int round = 0; round < Rounds; ++round)
        std::printf("round %d: bare walk %.1f ms, process pass %.1f ms, pass with no new process %.1f ms\n",
                    round + 1, bareTimes[round] * 1000, passTimes[round] * 1000, repeatTimes[round] * 1000);
    const double bare = Median(bareTimes);
    const double pass = Median(passTimes);
    const double repeated = Median(repeatTimes);

    for (const PROCESS_INFORMATION& idler : idlers) {
        TerminateProcess(idler.hProcess, 0);
        WaitForSingleObject(idler.hProcess, 5000);
        CloseHandle(idler.hProcess);
    }
    std::printf("idle processes started: %zu, processes with modules walked: %zu, rows listed: %zu\n", idlers.size(),
                walked, rows);
    std::printf("bare walk: %.1f ms, one process pass: %.1f ms (median of %d)\n", bare * 1000, pass * 1000, Rounds);
    // The machine is shared: the quickest round of each shows the work itself.
    const double bareBest = *std::min_element(bareTimes.begin(), bareTimes.end());
    const double passBest = *std::min_element(passTimes.begin(), passTimes.end());
    std::printf("quickest rounds: bare walk %.1f ms, one process pass %.1f ms\n", bareBest * 1000, passBest * 1000);
    std::printf("process pass/bare walk time ratio: %.2f median, %.2f quickest (target at most 1.5)\n", pass / bare,
                passBest / bareBest);
    const double repeatBest = *std::min_element(repeatTimes.begin(), repeatTimes.end());
    std::printf("pass with no new process: %.1f ms, rows %zu (full pass rows %zu)\n", repeated * 1000, repeatedRows, rows);
    std::printf("pass with no new process/full pass time ratio: %.2f median, %.2f quickest (target at most 0.2)\n",
                repeated / pass, repeatBest / passBest);
    return idlers.size() == Idlers && repeatedRows == rows ? 0 : 1;
}
