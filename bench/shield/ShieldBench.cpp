// Inspecting a drive root against a bare listing of the same root, in one run.
// The root holds 1000 entries, 100 of them threats (50 ".inf", 50 hidden ".exe").
// The rounds of the listing and of the inspection take turns, so that a load
// on the machine slows both alike. A second root with shortcuts shows what
// reading them costs; it has no target.
#include "bench/support/Timing.h"
#include "drives/RootJudgement.h"
#include "panels/usb/ShieldPanel.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const char Root[] = "C:\\pwbench-shield\\";
const char LinkRoot[] = "C:\\pwbench-shield-links\\";
constexpr int Entries = 1000;
constexpr int LinkRootFiles = 200;
constexpr int LinkRootShortcuts = 20;
constexpr int Rounds = 41;

void MakeRoot()
{
    CreateDirectoryA(Root, nullptr);
    const char* harmless[] = {".txt", ".doc", ".jpg", ".exe", ".pdf", ".mp3"};
    for (int i = 0; i < Entries; ++i) {
        std::string name;
        DWORD attributes = FILE_ATTRIBUTE_NORMAL;
        if (i < 50) {
            name = "setup" + std::to_string(i) + ".inf";
        } else if (i < 100) {
            name = "hidden" + std::to_string(i) + ".exe";
            attributes = FILE_ATTRIBUTE_HIDDEN;
        } else {
            name = "file" + std::to_string(i) + harmless[i % 6]; // visible ".exe" is no root threat
        }
        const std::string path = Root + name;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
        CloseHandle(file);
    }
}

// Plain files, and shortcuts to a program with arguments, none of them a
// threat: each shortcut is read and judged in full.
// COM started on this thread with one link object made, and ended again.
void StartComWithLinkObject()
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))))
        link->Release();
    CoUninitialize();
}

bool MakeLinkRoot()
{
    CreateDirectoryA(LinkRoot, nullptr);
    for (int i = 0; i < LinkRootFiles; ++i) {
        const std::string path = LinkRoot + ("notes" + std::to_string(i) + ".txt");
        CloseHandle(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return false;
    int made = 0;
    for (int i = 0; i < LinkRootShortcuts; ++i) {
        IShellLinkW* link = nullptr;
        IPersistFile* file = nullptr;
        if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&link))))
            break;
        link->SetPath(L"C:\\windows\\notepad.exe");
        link->SetArguments(L"C:\\windows\\win.ini");
        const std::wstring path = L"C:\\pwbench-shield-links\\Editor " + std::to_wstring(i) + L".lnk";
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            made += SUCCEEDED(file->Save(path.c_str(), TRUE)) ? 1 : 0;
            file->Release();
        }
        link->Release();
    }
    // The inspection starts COM itself, as on the program's own thread.
    CoUninitialize();
    return made == LinkRootShortcuts;
}

void RemoveRoot(const char* root)
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((std::string(root) + "*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string path = std::string(root) + entry.cFileName;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryA(root);
}

int BareListing(const char* root)
{
    int count = 0;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((std::string(root) + "*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do
        ++count;
    while (FindNextFileA(find, &entry));
    FindClose(find);
    return count;
}

double Fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

// Each stage's time in every round, the stages run in turn in each round;
// each stage's `prepare` runs untimed just before it.
struct Stage {
    std::function<void()> prepare;
    std::function<void()> work;
};

std::vector<std::vector<double>> RoundTimes(const std::vector<Stage>& stages)
{
    std::vector<std::vector<double>> times(stages.size());
    for (int round = 0; round < Rounds; ++round) {
        for (size_t i = 0; i < stages.size(); ++i) {
            stages[i].prepare();
            times[i].push_back(Time(stages[i].work));
        }
    }
    return times;
}

// The median of each round's ratio: a round's inspection against the
// listing of the same round, taken moments apart under the same load.
double MedianRatio(const std::vector<double>& times, const std::vector<double>& baseline)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < times.size(); ++i)
        ratios.push_back(times[i] / baseline[i]);
    return Median(ratios);
}

} // namespace

int main()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // What the first shortcut of a process costs on top, and any later one
    // after COM was ended again.
    const double firstComStart = Time(StartComWithLinkObject);
    const double laterComStart = Time(StartComWithLinkObject);
    RemoveRoot(Root);
    RemoveRoot(LinkRoot);
    MakeRoot();
    if (!MakeLinkRoot()) {
        std::printf("cannot make the shortcuts\n");
        return 1;
    }

    HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    CShieldPanel panel;
    if (!panel.Create(host)) {
        std::printf("cannot create the shield panel\n");
        return 1;
    }
    int listed = 0;
    int linkRootListed = 0;
    int rows = 0;
    int linkRootRows = 0;
    const auto nothing = [] {};
    // The main window empties the list before each inspection; that is not timed.
    const auto empty = [&] { panel.EmptyThreatList(); };
    const std::wstring wideRoot(Root, Root + sizeof Root - 1);
    const std::vector<std::vector<double>> times = RoundTimes({
        {nothing, [&] { listed = BareListing(Root); }},
        {nothing, [&] { std::vector<RootThreat> threats; JudgeStickRoot(wideRoot, &threats); }},
        {empty, [&] { panel.InspectRoots({Root}); }},
        {nothing, [&] { rows = ListView_GetItemCount(panel.ThreatList()); }},
        {nothing, [&] { linkRootListed = BareListing(LinkRoot); }},
        {empty, [&] { panel.InspectRoots({LinkRoot}); }},
        {nothing, [&] { linkRootRows = ListView_GetItemCount(panel.ThreatList()); }},
    });
    const double bare = Median(times[0]);
    const double judge = Median(times[1]);
    const double inspect = Median(times[2]);
    const double ratio = MedianRatio(times[2], times[0]);
    const double linkRootBare = Median(times[4]);
    const double linkRootInspect = Median(times[5]);
    RemoveRoot(Root);
    RemoveRoot(LinkRoot);

    std::printf("root entries listed: %d, threat rows: %d\n", listed, rows);
    std::printf("bare listing: %.3f ms, judging the root alone: %.3f ms, InspectDrives: %.3f ms (medians of %d "
                "rounds)\n",
                bare * 1000, judge * 1000, inspect * 1000, Rounds);
    std::printf("InspectDrives/bare listing time ratio: %.2f (median of the rounds' ratios; target at most 1.3)\n",
                ratio);
    // The same from the medians above, and from each one's fastest round (the
    // nearest to a quiet machine): a load that comes and goes shows as a gap.
    std::printf("  the same from the medians: %.2f, from the fastest rounds: %.2f\n", inspect / bare,
                Fastest(times[2]) / Fastest(times[0]));
    std::printf("root of %d files and %d shortcuts (entries listed: %d, threat rows: %d): bare listing %.3f ms, "
                "InspectDrives %.3f ms, %.3f ms more for each shortcut (no target)\n",
                LinkRootFiles, LinkRootShortcuts, linkRootListed, linkRootRows, linkRootBare * 1000,
                linkRootInspect * 1000, (linkRootInspect - linkRootBare) * 1000 / LinkRootShortcuts);
    std::printf("starting COM with one link object: %.3f ms the first time in the process, %.3f ms again\n",
                firstComStart * 1000, laterComStart * 1000);
    return rows == 100 && linkRootRows == 0 ? 0 : 1;
}
