// The drive scan against a bare walk of the same tree, in one run: 50,000
// files in 5,000 folders, every tenth a threat by the deep-scan rule. Then
// how long Stop takes to end the scan's thread, and whether Delete all of
// files that share one name takes time in proportion to their number.
#include "bench/support/Timing.h"
#include "drives/DriveWalk.h"
#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "panels/usb/ScanPanel.h"
#include "panels/usb/ScanPanelRes.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Root of the generated tree; the trailing backslash lets folder and file names be appended
// directly.
const char Tree[] = "C:\\pwbench-scan\\";
const char Modules[] = "C:\\pwbench-modules\\";
constexpr int TopFolders = 100;
// Five thousand folders of 10 files each give Files = 50,000; one file in ten is a script, so
// Threats = 5,000.
constexpr int SubFolders = 49; // per top folder: 100 + 100 * 49 = 5,000 folders
constexpr int FilesPerFolder = 10;
constexpr int Files = (TopFolders + TopFolders * SubFolders) * FilesPerFolder;
constexpr int Threats = Files / 10;
// Each figure is the median of this many rounds.
constexpr int Rounds = 5;
// Each round's Stop delay is 20 + 10 * (round % 10) ms, so every delay from 20 to 110 ms is tried
// twice.
constexpr int StopRounds = 20;

// Seconds on the performance counter; the counter's frequency is read only once, on the first
// call, into the static.
double Now()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

// Creates the file empty, truncating any earlier one, and closes it at once, since only its name
// matters to the scan.
bool MakeFile(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// Makes the folder (one that already exists is accepted) and ten files in it, numbered by the
// shared counter `made` so that every name in the tree is unique; `made` advances by one per file.
bool FillFolder(const std::string& folder, int* made)
{
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    const char* harmless[] = {".txt", ".doc", ".jpg", ".exe", ".pdf", ".mp3", ".png", ".dat", ".htm"};
    for (int i = 0; i < FilesPerFolder; ++i, ++*made) {
        // Every tenth file is a script; a visible ".exe" or ".htm" is no threat.
        const std::string name = *made % 10 == 0 ? "run" + std::to_string(*made) + ".bat"
                                                 : "file" + std::to_string(*made) + harmless[*made % 9];
        if (!MakeFile(folder + name))
            return false;
    }
    return true;
}

// Made once and kept between runs: making 50,000 files takes far longer than
// walking them.
bool MakeTree()
{
    // The marker file is written only after every folder is filled, so a tree cut short by a
    // failure is rebuilt on the next run; the marker also adds one file to every walk, which is
    // why main expects Files + 1.
    const std::string done = std::string(Tree) + "complete.txt";
    if (GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    int made = 0;
    for (int top = 0; top < TopFolders; ++top) {
        const std::string folder = std::string(Tree) + "top" + std::to_string(top) + "\\";
        // The root must exist before its first subfolder can be made, so it is created only on the
        // first pass.
        if ((top == 0 && !CreateDirectoryA(Tree, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) ||
            !FillFolder(folder, &made))
            return false;
        for (int sub = 0; sub < SubFolders; ++sub)
            if (!FillFolder(folder + "sub" + std::to_string(sub) + "\\", &made))
                return false;
    }
    return MakeFile(done);
}

// The baseline: a walk of the same tree with the fastest listing the platform
// offers, counting files, judging nothing.
int BareWalk(const std::string& root, const char* mask = "*")
{
    int files = 0;
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        const std::string folder = pending.back();
        pending.pop_back();
        WIN32_FIND_DATAA entry;
        HANDLE find = FindFirstFileExA((folder + mask).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                ++files;
            else if (std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..") != 0)
                pending.push_back(folder + entry.cFileName + "\\");
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    return files;
}

// Drains every queued message without blocking, so the panel can handle the scan thread's posted
// rows and status.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A click sent synchronously as the BN_CLICKED command, so the panel's handler has run when this
// returns.
void Press(CScanPanel& panel, UINT control)
{
    SendMessageA(panel, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), 0);
}

// From the press of Scan to the final status, the UI thread serving the panel.
double TimedScan(CScanPanel& panel)
{
    // Waits in steps of up to 5 ms, waking early on any message. It pumps after each wait, so the
    // timed span includes the UI thread's work on rows and status.
    const double start = Now();
    Press(panel, IDC_SCAN_START);
    while (panel.IsScanning()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        Pump();
    }
    return Now() - start;
}

int Rows(const CScanPanel& panel)
{
    return ListView_GetItemCount(panel.FileList());
}

// Stop pressed some milliseconds into a scan; the time until its thread ended.
double StopLatency(CScanPanel& panel, DWORD after)
{
    Press(panel, IDC_SCAN_START);
    // The handle is opened right after Scan is pressed; SYNCHRONIZE is all it needs to be waited
    // on.
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, panel.ScanThreadId());
    const double start = Now();
    while (Now() - start < after / 1000.0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        Pump();
    }
    // A round counts only if the scan was still running when Stop was pressed; otherwise it
    // returns -1 and main drops it.
    const bool wasRunning = panel.IsScanning() && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
    const double stopped = Now();
    Press(panel, IDC_SCAN_STOP);
    double ended = stopped;
    // The thread waits for the UI thread to take its last rows.
    while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
        // Wakes either when the thread ends or when a message arrives. Pumping between waits lets
        // the thread hand over its last rows; a plain wait on the thread would never end.
        MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
        Pump();
    }
    ended = Now();
    CloseHandle(thread);
    // The panel notices the end only through its own messages; waiting here lets the next round
    // start from an idle panel.
    while (panel.IsScanning()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        Pump();
    }
    return wasRunning ? ended - stopped : -1;
}

// `count` folders of a module tree, each with an "index.js".
bool MakeModules(int count)
{
    // Results of making the folders are ignored, so folders left over from a run are reused; only
    // a failed file creation stops the build. Every file is named "index.js", each in its own
    // folder.
    CreateDirectoryA(Modules, nullptr);
    for (int i = 0; i < count; ++i) {
        const std::string folder = std::string(Modules) + "m" + std::to_string(i) + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        if (!MakeFile(folder + "index.js"))
            return false;
    }
    return true;
}

// Recursive, and expects a trailing backslash. Attributes are cleared so that read-only or hidden
// entries can be deleted, and the folder itself is removed last, once it is empty.
void RemoveFolderTree(const std::string& folder)
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string path = folder + entry.cFileName;
            if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0)
                continue;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                RemoveFolderTree(path + "\\");
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

// Scans a module tree of `count` files of one name and times Delete all.
double TimedDeleteAll(CScanPanel& panel, int count, int* deleted)
{
    char quarantine[MAX_PATH];
    // The quarantine folder lies beside the program: the text after the last backslash of the
    // executable's path is cut off.
    GetModuleFileNameA(nullptr, quarantine, sizeof quarantine);
    *std::strrchr(quarantine, '\\') = '\0';
    const std::string quarantineFolder = std::string(quarantine) + "\\quarantine\\";
    // Both folders are emptied before and after, so each count starts with no quarantined files
    // and no modules left from the last one.
    RemoveFolderTree(quarantineFolder);
    RemoveFolderTree(Modules);
    if (!MakeModules(count))
        return -1;
    // The panel keeps this source afterwards; main runs no scan of the big tree after the Delete
    // all rounds.
    panel.SetRootSource([] { return std::vector<std::string>{Modules}; });
    // The scan fills the rows that Delete all acts on; its time is not counted.
    TimedScan(panel);
    const double start = Now();
    Press(panel, IDC_SCAN_DELETE_ALL);
    while (panel.IsDeletingAll()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        Pump();
    }
    const double time = Now() - start;
    *deleted = BareWalk(Modules) == 0 ? count : 0;
    RemoveFolderTree(Modules);
    RemoveFolderTree(quarantineFolder);
    return time;
}

// The platform's own part of filling one folder: `count` new files created
// only-if-new in a fresh folder, as the quarantine creates its files.
double TimedFolderFill(int count)
{
    // The baseline for Delete all's growth: only the platform's cost of creating files in one
    // folder, with nothing scanned or listed.
    const std::string folder = std::string(Modules) + "fill\\";
    RemoveFolderTree(Modules);
    CreateDirectoryA(Modules, nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    const double start = Now();
    for (int i = 1; i <= count; ++i) {
        const std::string path = folder + "index.js(" + std::to_string(i) + ").tw";
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    const double time = Now() - start;
    RemoveFolderTree(Modules);
    return time;
}

} // namespace

int main(int argc, char** argv)
{
    // With "walk", only the walk comparison runs, with extra timings, and the Stop and Delete all
    // parts are skipped.
    const bool walkOnly = argc > 1 && std::strcmp(argv[1], "walk") == 0;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // Any prompt the panel raises is answered at once with OK, so an unattended run never blocks
    // on a dialog.
    SetMessageBoxAnswerer([](const std::string&, UINT) { return IDOK; });
    // This timing also covers a tree that is only found via its marker, which is why the message
    // says "made or found".
    const double making = Now();
    if (!MakeTree()) {
        std::printf("cannot make the tree in %s\n", Tree);
        return 1;
    }
    std::printf("tree: %d files in %d folders, %d threats (made or found in %.1f s)\n", Files,
                TopFolders + TopFolders * SubFolders, Threats, Now() - making);

    // A popup without WS_VISIBLE is never shown; it only gives the panel a parent.
    HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    CScanPanel panel;
    if (!panel.Create(host)) {
        std::printf("cannot create the scan panel\n");
        return 1;
    }
    panel.SetRootSource([] { return std::vector<std::string>{Tree}; });

    BareWalk(Tree); // warms the file system's caches for both
    std::vector<double> bare, scan, walk, bareAll;
    int walked = 0;
    int rows = 0;
    // In each round the bare walk and the scan run back to back, so both see the same cache and
    // load.
    for (int round = 0; round < Rounds; ++round) {
        double start = Now();
        walked = BareWalk(Tree);
        bare.push_back(Now() - start);
        scan.push_back(TimedScan(panel));
        // Taken from the last round only; each scan's rows replace the previous ones.
        rows = Rows(panel);
        if (walkOnly) {
            start = Now();
            // The same walk with the "*.*" mask, to show what the mask alone costs.
            BareWalk(Tree, "*.*");
            bareAll.push_back(Now() - start);
            // The flag stays true and the callback does nothing, so this times only the walk that
            // the scan is built on.
            std::atomic<bool> running(true);
            start = Now();
            WalkDrive(WideFromAnsi(Tree), running, [](const std::wstring&) {});
            walk.push_back(Now() - start);
        }
    }
    if (walkOnly)
        std::printf("bare walk with *: %.0f ms, with *.*: %.0f ms; WalkDrive alone: %.0f ms; scan: %.0f ms\n",
                    Median(bare) * 1000, Median(bareAll) * 1000, Median(walk) * 1000, Median(scan) * 1000);
    // `walked` includes the marker, for example 50,001 files in a median 0.5 s gives 100,002
    // files/s.
    const double bareRate = walked / Median(bare);
    const double scanRate = walked / Median(scan);
    std::printf("files walked: %d, threat rows: %d (expected %d)\n", walked, rows, Threats);
    std::printf("bare FindFirstFileExA walk: %.0f files/s; scan from Scan to status: %.0f files/s (medians of %d)\n",
                bareRate, scanRate, Rounds);
    std::printf("scan/bare walk files-per-second ratio: %.2f (target at least 0.9)\n", scanRate / bareRate);

    if (walkOnly)
        return 0;
    std::vector<double> stops;
    for (int round = 0; round < StopRounds; ++round) {
        const double latency = StopLatency(panel, 20 + 10 * (round % 10));
        if (latency >= 0)
            stops.push_back(latency);
    }
    if (!stops.empty())
        std::printf("Stop latency (Stop pressed to scan thread ended): median %.3f ms, max %.3f ms of %lu stops\n",
                    Median(stops) * 1000, *std::max_element(stops.begin(), stops.end()) * 1000,
                    static_cast<unsigned long>(stops.size()));
    else
        std::printf("Stop latency: no scan was still running when Stop was pressed\n");

    // A tenfold step: with linear cost, the per-file times of the two counts are about equal.
    const int counts[] = {500, 5000};
    double perFile[2] = {};
    double fillPerFile[2] = {};
    bool allDeleted = true;
    for (int i = 0; i < 2; ++i) {
        int deleted = 0;
        const double time = TimedDeleteAll(panel, counts[i], &deleted);
        const double fill = TimedFolderFill(counts[i]);
        perFile[i] = time / counts[i];
        fillPerFile[i] = fill / counts[i];
        allDeleted = allDeleted && deleted == counts[i];
        std::printf("Delete all of %d files named index.js: %.2f s, %.3f ms per file%s; creating %d new files in one "
                    "folder: %.3f ms per file\n",
                    counts[i], time, perFile[i] * 1000, deleted == counts[i] ? "" : " (NOT ALL DELETED)", counts[i],
                    fillPerFile[i] * 1000);
    }
    // Delete all's per-file growth divided by the platform's own growth: for example 2.0 ms
    // against 1.0 ms per file is 2.0, and fill growth of 1.2 leaves 2.0 / 1.2 ≈ 1.67 that Delete
    // all adds.
    std::printf("per-file time, 5000 against 500 files: Delete all %.2f, creating files in one folder %.2f; "
                "Delete all's growth beyond the platform's: %.2f (linear: about 1)\n",
                perFile[1] / perFile[0], fillPerFile[1] / fillPerFile[0],
                (perFile[1] / perFile[0]) / (fillPerFile[1] / fillPerFile[0]));
    DestroyWindow(host);
    // Succeeds only if every threat became a row, the walk saw the whole tree plus the marker,
    // both Delete all runs removed everything, and at least one Stop was timed; a "walk" run has
    // already returned 0 above.
    return rows == Threats && walked == Files + 1 && allDeleted && !stops.empty() ? 0 : 1;
}
