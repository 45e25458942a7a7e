/*
 * Tests the process shield at three levels: the pure rules for verdicts, attention, watch delays
 * and system-folder lookup; the judging of real helper processes started from a temporary folder;
 * and CProcessPanel on a hidden host window. Process sources feed entries: ChosenProcesses narrows
 * the live snapshot to the tests' own processes, and ScriptedProcesses returns whatever a test
 * function gives. Describe reduces result rows to sorted, comparable records. The panel tests pump
 * the test thread's messages with PumpUntil while they wait on the watcher. The fixture answers
 * message boxes and records the host's attention messages.
 */
#include "../HostileNames.h"
#include "drives/DrivesRes.h"
#include "framework/Strings.h"
#include "framework/Thread.h"
#include "panels/system/ProcessVerdicts.h"
#include "panels/system/ProcessPanel.h"
#include "panels/system/ProcessPanelRes.h"
#include "quarantine/QuarantineStore.h"
#include "support/HelperProcess.h"
#include "support/MessageBoxAnswers.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The real snapshot, narrowed to the processes a test started, plus entries
// of its own (process id 0 has no modules and is judged by name).
class ChosenProcesses : public ProcessSource {
public:
    // The id set and the extra entries are kept as given; no id is checked against the running
    // system here.
    ChosenProcesses(std::set<DWORD> ids, std::vector<ProcessEntry> extra = {})
        : m_ids(std::move(ids)), m_extra(std::move(extra))
    {
    }
    // Each call takes a fresh system snapshot, so a chosen process that has ended drops out of the
    // next call. For example, ids {4, 8} against a snapshot of 4 and 12 give [4] followed by the
    // extra entries.
    std::vector<ProcessEntry> Processes() const override
    {
        std::vector<ProcessEntry> chosen;
        for (const ProcessEntry& entry : SystemProcessSource().Processes())
            if (m_ids.count(entry.id) != 0)
                chosen.push_back(entry);
        // Extra entries go in unfiltered, after the real ones, so entries with process id 0 reach
        // the judge even though no snapshot lists them.
        chosen.insert(chosen.end(), m_extra.begin(), m_extra.end());
        return chosen;
    }

private:
    std::set<DWORD> m_ids;
    std::vector<ProcessEntry> m_extra;
};

// A source whose answer a test function gives, pass by pass.
class ScriptedProcesses : public ProcessSource {
public:
    // The script runs on whichever thread calls Processes. Panel tests therefore compare
    // GetCurrentThreadId to tell the watcher from the UI thread, and they share state only through
    // Interlocked calls.
    explicit ScriptedProcesses(std::function<std::vector<ProcessEntry>()> script) : m_script(std::move(script)) {}
    std::vector<ProcessEntry> Processes() const override { return m_script(); }

private:
    std::function<std::vector<ProcessEntry>()> m_script;
};

// A result row reduced to name, verdict word and path. Equality compares the path
// case-insensitively, while ordering uses the name only.
struct Listed {
    std::string name;
    std::string verdict;
    std::string path;
    bool operator==(const Listed& other) const
    {
        // The path from the system and the path the test built may differ in letter case.
        return name == other.name && verdict == other.verdict && lstrcmpiA(path.c_str(), other.path.c_str()) == 0;
    }
    bool operator<(const Listed& other) const { return name < other.name; }
};

// Lets gtest print rows when a comparison of vectors fails.
std::ostream& operator<<(std::ostream& out, const Listed& row)
{
    return out << "{" << row.name << ", " << row.verdict << ", " << row.path << "}";
}

// Converts each row to ANSI and sorts it by name, so expectations do not depend on the order of
// the snapshot.
std::vector<Listed> Describe(const std::vector<ProcessRow>& rows)
{
    std::vector<Listed> listed;
    for (const ProcessRow& row : rows)
        listed.push_back(
            {AnsiFromWide(row.name), row.verdict == IDS_VERDICT_RISKY ? "Risky" : "Suspicious", AnsiFromWide(row.path)});
    std::sort(listed.begin(), listed.end());
    return listed;
}

// A thread that runs the shared loop, as the keyboard guard's does, with a
// window of its own.
class SharedLoopThread {
public:
    // The ready event is manual-reset and starts unset. The constructor waits up to 20 s for the
    // thread to create its window, so Window() is set once construction returns.
    SharedLoopThread() : m_ready(CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
        m_thread = CreateThread(nullptr, 0, Run, this, 0, &m_id);
        if (m_thread != nullptr)
            WaitForSingleObject(m_ready, 20000);
    }
    // Posting WM_QUIT again after Quit has already ended the thread does no harm, because the wait
    // on an ended thread returns at once.
    ~SharedLoopThread()
    {
        if (m_thread != nullptr) {
            PostThreadMessageA(m_id, WM_QUIT, 0, 0);
            WaitForSingleObject(m_thread, 20000);
            CloseHandle(m_thread);
        }
        CloseHandle(m_ready);
    }
    SharedLoopThread(const SharedLoopThread&) = delete;
    SharedLoopThread& operator=(const SharedLoopThread&) = delete;

    // Returns 0 when CreateThread failed, which the test asserts against before using the thread.
    DWORD Id() const { return m_thread != nullptr ? m_id : 0; }
    HWND Window() const { return m_window; }
    // Ends the loop; true when the thread has ended within the time.
    bool Quit(DWORD timeoutMs) const
    {
        PostThreadMessageA(m_id, WM_QUIT, 0, 0);
        return WaitForSingleObject(m_thread, timeoutMs) == WAIT_OBJECT_0;
    }

private:
    // Creates a message-only STATIC window, so the thread owns a window that SendMessageTimeout
    // can reach. It signals readiness, then rides RunSharedMessageLoop until that returns, and
    // destroys the window on the thread that created it.
    static DWORD WINAPI Run(void* param)
    {
        auto* self = static_cast<SharedLoopThread*>(param);
        self->m_window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetEvent(self->m_ready);
        RunSharedMessageLoop();
        DestroyWindow(self->m_window);
        return 0;
    }

    // Created in the initializer list before the thread starts, so Run can always signal it.
    HANDLE m_ready;
    HANDLE m_thread = nullptr;
    DWORD m_id = 0;
    HWND m_window = nullptr;
};

// Pumps the test thread's messages until `done` or the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000)
{
    // The unsigned difference of GetTickCount values stays correct across its wraparound.
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        // Sleeps up to 20 ms or until input arrives, so the loop does not spin, and then drains
        // every queued message. With a `done` that never holds, the function simply pumps for
        // timeoutMs.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return true;
}

// The table requires the following. A hidden or unreadable file is Risky whatever its version
// information or place. Otherwise a file without version information in the system folders is
// Suspicious. Anything else gets no verdict, and the system and read-only attributes do not count
// as hidden.
TEST(ProcessRules, VerdictOfAProgramFile)
{
    const DWORD hidden = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    const struct {
        DWORD attributes;
        bool versioned;
        bool inSystemFolders;
        ProcessVerdict verdict;
    } cases[] = {
        {hidden, true, true, VerdictRisky},
        {hidden, false, false, VerdictRisky},
        {INVALID_FILE_ATTRIBUTES, true, false, VerdictRisky}, // unreadable counts as hidden
        {FILE_ATTRIBUTE_ARCHIVE, false, true, VerdictSuspicious},
        {FILE_ATTRIBUTE_NORMAL, false, false, VerdictNone},
        {FILE_ATTRIBUTE_ARCHIVE, true, true, VerdictNone},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM, false, true, VerdictSuspicious},
    };
    // The attributes print in hex so that failing cases can be read as flag sets.
    for (const auto& c : cases)
        EXPECT_EQ(c.verdict, JudgeProgramFile(c.attributes, c.versioned, c.inSystemFolders))
            << std::hex << c.attributes << " versioned " << c.versioned << " in system " << c.inSystemFolders;
}

// Traced through the counts 0, 2, 2, 3, 0, 3: 0→0 no, 0→2 yes, 2→2 no, 2→3 yes, 3→0 no, 0→3 yes.
// The rule holds only for a nonzero count that differs from the previous one.
TEST(ProcessRules, BringForwardOnANewNonZeroCount)
{
    const size_t counts[] = {0, 2, 2, 3, 0, 3};
    std::vector<int> broughtForward;
    size_t previous = 0;
    for (int pass = 1; pass <= 6; ++pass) {
        const size_t count = counts[pass - 1];
        if (ShouldBringForward(previous, count))
            broughtForward.push_back(pass);
        previous = count;
    }
    EXPECT_EQ((std::vector<int>{2, 4, 6}), broughtForward);
}

// Accepted text is exactly two comma-separated numbers of milliseconds, first delay then period.
// An empty text, a single number, a negative number, three parts, a trailing comma or a value
// beyond 32 bits is rejected, and the delays then read 5000 and 10000.
TEST(ProcessRules, WatchDelaysFromText)
{
    const struct {
        const char* text;
        bool parsed;
        DWORD first, period;
    } cases[] = {
        {"0,200", true, 0, 200},       {"600000,600000", true, 600000, 600000},
        {"5000", false, 5000, 10000},  {"", false, 5000, 10000},
        {"-1,5", false, 5000, 10000},  {"1,2,3", false, 5000, 10000},
        {"1,", false, 5000, 10000},    {"9999999999,1", false, 5000, 10000},
    };
    for (const auto& c : cases) {
        ProcessWatchDelays delays;
        EXPECT_EQ(c.parsed, ParseProcessWatchDelays(c.text, &delays)) << c.text;
        EXPECT_EQ(c.first, delays.firstMs) << c.text;
        EXPECT_EQ(c.period, delays.periodMs) << c.text;
    }
}

// A name is looked up in base\system first and then in base\system32. A directory of that name
// does not count, and the result is limited to 255 characters. A failed search leaves the output
// untouched.
TEST(SystemFolders, FirstFileInWindowsSystemAndSystem32)
{
    TempFolder windows;
    ASSERT_TRUE(CreateDirectoryA((windows / "system").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((windows / "system32").c_str(), nullptr));
    ASSERT_TRUE(WriteTestFile(windows / "system\\both.exe", "MZ"));
    ASSERT_TRUE(WriteTestFile(windows / "system32\\both.exe", "MZ"));
    ASSERT_TRUE(WriteTestFile(windows / "system32\\only32.exe", "MZ"));
    ASSERT_TRUE(CreateDirectoryA((windows / "folder.exe").c_str(), nullptr));
    ASSERT_TRUE(WriteTestFile(windows / "system32\\folder.exe", "MZ"));
    ASSERT_TRUE(CreateDirectoryA((windows / "system32\\onlyfolder.exe").c_str(), nullptr));
    // The 256-byte result holds a path of 255 characters; for a longer one the
    // call reports the length it needs.
    const size_t folderLength = (windows / "system32\\").size();
    // The whole path is folderLength + (255 − folderLength − 4) + 4 = 255 characters. For a folder
    // of 40 characters that means 211 'f's and ".exe". longName is one character longer, giving
    // 256.
    const std::string fitting = std::string(255 - folderLength - 4, 'f') + ".exe";
    const std::string longName = std::string(256 - folderLength - 4, 'l') + ".exe";
    ASSERT_TRUE(WriteTestFile(windows / "system32\\" + fitting, "MZ"));
    ASSERT_TRUE(WriteTestFile(windows / "system32\\" + longName, "MZ"));

    // Drops Path()'s last character, so the base is passed without its trailing separator.
    const std::string base = windows.Path().substr(0, windows.Path().size() - 1);
    const struct {
        std::string name;
        std::string found;
    } cases[] = {
        {"both.exe", windows / "system\\both.exe"},
        {"only32.exe", windows / "system32\\only32.exe"},
        {"folder.exe", windows / "system32\\folder.exe"}, // a folder of that name does not count
        {"onlyfolder.exe", ""},
        {"missing.exe", ""},
        {fitting, windows / "system32\\" + fitting},
        {longName, ""},
    };
    for (const auto& c : cases) {
        // A sentinel showing whether a failed search wrote to the output.
        std::wstring path = L"untouched";
        const bool found = SearchSystemFolders(WideFromAnsi(c.name), WideFromAnsi(base), &path);
        EXPECT_EQ(!c.found.empty(), found) << c.name;
        EXPECT_EQ(c.found.empty() ? "untouched" : c.found, AnsiFromWide(path)) << c.name;
    }
}

// Each test gets its own temporary folder to start helper copies from.
class RealProcesses : public testing::Test {
protected:
    TempFolder m_folder;
};

// Checks that id 0 has no image, that a helper's image and this test program's own image are both
// found, and that version information is seen only in the versioned helper and not in a missing
// file.
TEST_F(RealProcesses, ProgramFileAndVersionInformation)
{
    HelperProcess plain(false, m_folder / "plain.exe");
    ASSERT_TRUE(plain.Started());
    std::wstring path;
    EXPECT_FALSE(FindProcessImage(0, &path));
    ASSERT_TRUE(FindProcessImage(plain.Id(), &path));
    EXPECT_EQ(0, lstrcmpiW(plain.WidePath().c_str(), path.c_str())) << AnsiFromWide(path);

    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    ASSERT_TRUE(FindProcessImage(GetCurrentProcessId(), &path));
    EXPECT_EQ(0, lstrcmpiW(own, path.c_str())) << AnsiFromWide(path);

    EXPECT_TRUE(HasVersionInfo(WideFromAnsi(HelperProgram(true))));
    EXPECT_FALSE(HasVersionInfo(WideFromAnsi(HelperProgram(false))));
    EXPECT_FALSE(HasVersionInfo(WideFromAnsi(m_folder / "missing.exe")));
}

// Only hidden files and files named like a system-folder program without version information are
// listed. Unhidden helpers are not, and for id 0 entries the name is looked up in the system
// folders, so a name found nowhere gives no row.
TEST_F(RealProcesses, ListsHiddenAndPlantedProgramsOnly)
{
    HelperProcess versioned(true, m_folder / "versioned.exe");
    HelperProcess plain(false, m_folder / "plain.exe");
    HelperProcess hiddenVersioned(true, m_folder / "hiddenver.exe", FILE_ATTRIBUTE_HIDDEN);
    HelperProcess hiddenPlain(false, m_folder / "hiddenplain.exe", FILE_ATTRIBUTE_HIDDEN);
    // Named like a program of the system folder, without version information
    // but started from elsewhere; and one like it with version information.
    HelperProcess planted(false, m_folder / "svchost.exe");
    HelperProcess versionedNamesake(true, m_folder / "services.exe");
    std::set<DWORD> ids;
    for (const HelperProcess* helper : {&versioned, &plain, &hiddenVersioned, &hiddenPlain, &planted, &versionedNamesake}) {
        ASSERT_TRUE(helper->Started()) << helper->Path();
        ids.insert(helper->Id());
    }
    std::wstring systemServices;
    // Precondition: services.exe exists in the system folders, so its namesake falls under the
    // system-name rule.
    ASSERT_TRUE(SearchSystemFolders(L"services.exe", &systemServices));

    // Process id 0 has no modules: its name alone leads to the file judged.
    std::wstring systemFile;
    ASSERT_TRUE(SearchSystemFolders(L"svchost.exe", &systemFile));
    // The real svchost.exe gets a Suspicious row through its id 0 entry only when it has no
    // version information.
    const bool systemFileVersioned = HasVersionInfo(systemFile);
    const ChosenProcesses source(ids, {{0, L"svchost.exe"}, {0, L"nowhere-to-be-found.exe"}});

    std::vector<Listed> expected = {
        {"hiddenplain.exe", "Risky", hiddenPlain.Path()},
        {"hiddenver.exe", "Risky", hiddenVersioned.Path()},
        {"svchost.exe", "Suspicious", planted.Path()},
    };
    if (!systemFileVersioned)
        expected.push_back({"svchost.exe", "Suspicious", AnsiFromWide(systemFile)});
    // Wine reads a file named like one of its own programs as that program,
    // without version information: there the namesake is listed too.
    ASSERT_TRUE(HasVersionInfo(versioned.WidePath()));
    if (!HasVersionInfo(versionedNamesake.WidePath()))
        expected.push_back({"services.exe", "Suspicious", versionedNamesake.Path()});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Describe(InspectProcesses(source)));
}

// The watcher's judge remembers: a later pass reads no version information
// again unless a process or a program file is new or changed, yet a file
// hidden after it was judged is listed at once.
TEST_F(RealProcesses, LaterPassesJudgeOnlyWhatIsNew)
{
    HelperProcess plain(false, m_folder / "plain.exe");
    HelperProcess versioned(true, m_folder / "versioned.exe");
    ASSERT_TRUE(plain.Started());
    ASSERT_TRUE(versioned.Started());
    // A second process of the same program file.
    DWORD secondId = 0;
    // The custom deleter terminates the second process and closes its handle however the test
    // ends, including on a failed assertion.
    const std::unique_ptr<void, void (*)(HANDLE)> second(StartCommandLine("\"" + plain.Path() + "\"", &secondId),
                                                          [](HANDLE process) {
                                                              TerminateProcess(process, 0);
                                                              CloseHandle(process);
                                                          });
    ASSERT_NE(nullptr, second.get());
    std::set<DWORD> ids = {plain.Id(), versioned.Id(), secondId};
    ProcessJudge judge;
    // Each pass builds a fresh source from the current ids, so ids inserted later are seen. The
    // judge itself lives across passes and keeps what it has read.
    const auto pass = [&] { return Describe(judge.Pass(ChosenProcesses(ids))); };

    EXPECT_EQ(std::vector<Listed>{}, pass());
    // Three processes run from two program files, so two reads are made: the shared file is read
    // once.
    EXPECT_EQ(2u, judge.VersionReads()) << "one read per program file";
    EXPECT_EQ(std::vector<Listed>{}, pass());
    EXPECT_EQ(2u, judge.VersionReads()) << "nothing new, nothing read";

    // Hiding the file changes only its attributes. The row appears as Risky at once, and once the
    // file is unhidden it goes away, all without a further version read.
    ASSERT_TRUE(SetFileAttributesA(versioned.Path().c_str(), FILE_ATTRIBUTE_HIDDEN));
    const std::vector<Listed> hiddenLater = {{"versioned.exe", "Risky", versioned.Path()}};
    EXPECT_EQ(hiddenLater, pass());
    ASSERT_TRUE(SetFileAttributesA(versioned.Path().c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(std::vector<Listed>{}, pass());
    EXPECT_EQ(2u, judge.VersionReads()) << "only the attributes changed";

    // A program file written since it was judged is judged again.
    HANDLE file = CreateFileA(plain.Path().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    FILETIME written = {0x12345678, 0x01D00000};
    // A new last-write time marks the file as changed, so it is read again and the count goes from
    // 2 to 3, though the verdict stays the same.
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
    EXPECT_EQ(std::vector<Listed>{}, pass());
    EXPECT_EQ(3u, judge.VersionReads());

    // A new process is judged, also when its program is new to the judge.
    HelperProcess planted(false, m_folder / "svchost.exe");
    // A new process from a new file costs one read (count 4). The next pass, with nothing new,
    // still lists the row but reads nothing.
    ASSERT_TRUE(planted.Started());
    ids.insert(planted.Id());
    const std::vector<Listed> plantedRow = {{"svchost.exe", "Suspicious", planted.Path()}};
    EXPECT_EQ(plantedRow, pass());
    EXPECT_EQ(4u, judge.VersionReads());
    EXPECT_EQ(plantedRow, pass());
    EXPECT_EQ(4u, judge.VersionReads());
}

// The message the panel posts to the host. The 5 given to SetAttentionWindow comes back as its
// wParam.
constexpr UINT AttentionMessage = WM_APP + 77;

// The panels' parent: it records what the watcher posts for attention.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == AttentionMessage) {
        // The vector pointer was stored in GWLP_USERDATA by SetUp. Only AttentionMessage reads it,
        // so the messages sent during window creation never touch it.
        auto* seen = reinterpret_cast<std::vector<WPARAM>*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        seen->push_back(wParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The panel on a host window, with the delete's message boxes answered.
class ProcessPanelTest : public testing::Test {
protected:
    // Empties the quarantine before each test so that Quarantined() checks see only this test's
    // copies. RegisterClassA's result is ignored, so a class left registered by an earlier test is
    // reused.
    void SetUp() override
    {
        ASSERT_TRUE(GetQuarantineFolder(m_quarantine));
        RemoveTree(m_quarantine);
        WNDCLASSA host = {};
        host.lpfnWndProc = HostProc;
        host.hInstance = GetModuleHandleA(nullptr);
        host.lpszClassName = "ProcessPanelTestHost";
        RegisterClassA(&host);
        m_host = CreateWindowExA(0, host.lpszClassName, "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(m_host, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_attention));
    }
    void TearDown() override
    {
        // The panel is destroyed before its parent host window, and the quarantine is emptied
        // after both.
        m_panel.reset();
        DestroyWindow(m_host);
        RemoveTree(m_quarantine);
    }

    // A panel whose watcher starts after `delays`.
    void Create(std::shared_ptr<const ProcessSource> source, ProcessWatchDelays delays = {600000, 600000})
    {
        // Source, delays, watch thread and attention window are all set before Create. With the
        // default delays of 600000 ms, the watcher makes no pass within a test unless the test
        // passes shorter ones.
        m_panel = std::make_unique<CProcessPanel>();
        m_panel->SetProcessSource(std::move(source));
        m_panel->SetWatchDelays(delays);
        m_panel->SetWatchThread(m_watchThread);
        m_panel->SetAttentionWindow(m_host, AttentionMessage, 5);
        ASSERT_TRUE(m_panel->Create(m_host));
    }

    // Reads one column as ANSI text for every row. Column 0 is the name, 1 the verdict and 2 the
    // path.
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> cells;
        HWND list = m_panel->ProcessList();
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            char text[600] = {};
            ListView_GetItemText(list, row, column, text, sizeof text);
            cells.push_back(text);
        }
        return cells;
    }
    // A cell as a list that asks in wide text shows it.
    std::wstring WideCell(int row, int column) const
    {
        wchar_t text[600] = {};
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 600;
        SendMessageW(m_panel->ProcessList(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        return text;
    }
    // Finds a row by its path in wide text, ignoring case, and returns −1 when no row holds that
    // path.
    int WideRowOf(const std::wstring& path) const
    {
        for (int row = 0; row < ListView_GetItemCount(m_panel->ProcessList()); ++row) {
            const std::wstring cell = WideCell(row, 2);
            if (CompareStringOrdinal(cell.c_str(), -1, path.c_str(), -1, TRUE) == CSTR_EQUAL)
                return row;
        }
        return -1;
    }
    // The ANSI counterpart of WideRowOf, also returning −1 when no row matches.
    int RowOf(const std::string& path) const
    {
        const std::vector<std::string> paths = Column(2);
        for (size_t row = 0; row < paths.size(); ++row)
            if (lstrcmpiA(paths[row].c_str(), path.c_str()) == 0)
                return static_cast<int>(row);
        return -1;
    }
    void Select(int row) { ListView_SetItemState(m_panel->ProcessList(), row, LVIS_SELECTED, LVIS_SELECTED); }
    // Sends the button's click straight to the panel. The delete and its message boxes run inside
    // this call, so a test can check m_answers right after it returns.
    void ClickDelete()
    {
        SendMessageA(*m_panel, WM_COMMAND, MAKEWPARAM(IDC_PROCESS_DELETE, BN_CLICKED), 0);
    }
    std::string Status() const { return m_panel->GetItemText(IDC_PROCESS_STATUS); }
    // Assumes m_quarantine ends with a separator, since the name is appended directly before
    // ".tw".
    std::string Quarantined(const std::string& name) const { return std::string(m_quarantine) + name + ".tw"; }

    char m_quarantine[MAX_PATH] = {};
    HWND m_host = nullptr;
    std::unique_ptr<CProcessPanel> m_panel;
    // The answer given to questions beginning "Delete: "; every other box gets IDOK.
    int m_answer = IDOK;
    std::function<void()> m_duringQuestion;
    // The first callback picks each box's answer. The second runs m_duringQuestion for a delete
    // question, which tests use to end a process while that question is up.
    MessageBoxAnswers m_answers{
        [this](const std::string& text) { return text.rfind("Delete: ", 0) == 0 ? m_answer : IDOK; },
        [this](const std::string& text) {
            if (m_duringQuestion && text.rfind("Delete: ", 0) == 0)
                m_duringQuestion();
        }};
    std::vector<WPARAM> m_attention;
    TempFolder m_folder;
    DWORD m_watchThread = 0; // the watcher's own thread unless set
};

// With m_watchThread set, each pass runs on the shared thread, as the recorded thread id shows.
// That thread must still answer its own window within 5 s, and it must still quit at WM_QUIT once
// the watch has stopped.
TEST_F(ProcessPanelTest, PassesRunOnASharedThreadThatGoesOnAnsweringItsWindow)
{
    HelperProcess hidden(false, m_folder / "hidden.exe", FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(hidden.Started());
    SharedLoopThread shared;
    ASSERT_NE(0u, shared.Id());
    m_watchThread = shared.Id();
    // The counter sits behind a shared_ptr, so the copy captured by the script and the test read
    // the same value.
    auto passThread = std::make_shared<LONG>(0);
    const DWORD hiddenId = hidden.Id();
    Create(std::make_shared<ScriptedProcesses>([=] {
               InterlockedExchange(passThread.get(), static_cast<LONG>(GetCurrentThreadId()));
               return std::vector<ProcessEntry>{{hiddenId, L"hidden.exe"}};
           }),
           {0, 1});
    ASSERT_TRUE(PumpUntil([&] { return m_panel->WatchPassesSeen() >= 3; })) << m_panel->WatchPassesSeen() << " passes";
    EXPECT_EQ(shared.Id(), static_cast<DWORD>(*passThread));
    DWORD_PTR answer = 0;
    EXPECT_NE(0, SendMessageTimeoutA(shared.Window(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer))
        << "the shared thread stopped answering its window";
    EXPECT_EQ(std::vector<std::string>{"Risky"}, Column(1));

    // Stopped, the watcher makes no more passes, and the loop it rode on
    // still ends at its quit message.
    m_panel->StopWatch();
    // The first 200 ms lets any pass already under way finish before the count is taken. A further
    // 300 ms must add no passes.
    PumpUntil([] { return false; }, 200);
    const unsigned stopped = m_panel->WatchPassesSeen();
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(stopped, m_panel->WatchPassesSeen()) << "passes after the watch stopped";
    EXPECT_TRUE(shared.Quit(5000));
}

TEST_F(ProcessPanelTest, WatcherListsEveryRowAndAsksForAttentionOnNewCounts)
{
    HelperProcess hidden(false, m_folder / "hidden.exe", FILE_ATTRIBUTE_HIDDEN);
    HelperProcess other(false, m_folder / "other.exe", FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(hidden.Started() && other.Started());
    // Counts 0, 2, 2, 3, 0, 3 and then 300 rows, more than a fixed table of 256 holds.
    const size_t counts[] = {0, 2, 2, 3, 0, 3, 300};
    auto pass = std::make_shared<LONG>(0);
    const DWORD hiddenId = hidden.Id();
    const DWORD otherId = other.Id();
    Create(std::make_shared<ScriptedProcesses>([=] {
               const LONG n = InterlockedIncrement(pass.get());
               // From pass 7 on, every pass returns 300 rows, so the count no longer changes and
               // no further attention is asked.
               const size_t count = n <= 7 ? counts[n - 1] : 300;
               std::vector<ProcessEntry> entries(count, ProcessEntry{hiddenId, L"hidden.exe"});
               if (count == 300)
                   entries.back() = ProcessEntry{otherId, L"other.exe"};
               return entries;
           }),
           {0, 1});
    ASSERT_TRUE(PumpUntil([&] { return m_panel->WatchPassesSeen() >= 7; }))
        << m_panel->WatchPassesSeen() << " passes";
    m_panel->StopWatch();
    // Handles posts already queued before m_attention is read.
    PumpUntil([] { return false; }, 100);

    // Passes 2, 4, 6 and 7 (the new count 300), each for the process panel.
    EXPECT_EQ(std::vector<WPARAM>(4, 5), m_attention);
    ASSERT_GE(m_panel->WatchPassesSeen(), 7u);
    const std::vector<std::string> paths = Column(2);
    ASSERT_EQ(300u, paths.size());
    EXPECT_EQ("Your computer is at risk!", Status());
    EXPECT_EQ("Risky", Column(1)[299]);
    EXPECT_EQ(0, lstrcmpiA(other.Path().c_str(), paths[299].c_str())) << paths[299];

    // The last row ends the last row's process: ids are held with their rows.
    Select(299);
    ClickDelete();
    EXPECT_EQ((std::vector<std::string>{"Delete: other.exe?", "Please wait for a while", "Deleted"}), m_answers.Texts());
    EXPECT_TRUE(other.WaitForEnd(5000));
    EXPECT_TRUE(hidden.Alive());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Quarantined("other.exe").c_str()));
}

TEST_F(ProcessPanelTest, DeleteEndsTheProcessAndQuarantinesItsFile)
{
    HelperProcess planted(false, m_folder / "svchost.exe");
    HelperProcess keep(true, m_folder / "keep.exe", FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(planted.Started() && keep.Started());
    Create(std::make_shared<ChosenProcesses>(std::set<DWORD>{planted.Id(), keep.Id()}));
    // The status text is empty until the first list is built.
    EXPECT_EQ("", Status()); // empty until the first pass
    EXPECT_EQ(2u, m_panel->RefreshProcessList());
    EXPECT_EQ((std::vector<std::string>{"svchost.exe", "keep.exe"}), Column(0));
    EXPECT_EQ((std::vector<std::string>{"Suspicious", "Risky"}), Column(1));

    // Without a selection there is only a prompt: no question is asked and nothing is deleted.
    ClickDelete();
    EXPECT_EQ(std::vector<std::string>{"Please select a file"}, m_answers.Texts());

    m_answers.Clear();
    // A cancelled question leaves the process running and the list as it was.
    m_answer = IDCANCEL;
    Select(RowOf(planted.Path()));
    ClickDelete();
    EXPECT_EQ(std::vector<std::string>{"Delete: svchost.exe?"}, m_answers.Texts());
    EXPECT_TRUE(planted.Alive());
    EXPECT_EQ(2u, Column(0).size());

    m_answers.Clear();
    m_answer = IDOK;
    ClickDelete();
    EXPECT_EQ((std::vector<std::string>{"Delete: svchost.exe?", "Please wait for a while", "Deleted"}), m_answers.Texts());
    // A zero wait shows the process had already ended when the delete returned.
    EXPECT_TRUE(planted.WaitForEnd(0)) << "the process had not ended before its file was quarantined";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(planted.Path().c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Quarantined("svchost.exe").c_str()));
    EXPECT_EQ(std::vector<std::string>{"keep.exe"}, Column(0)); // rebuilt
    EXPECT_TRUE(keep.Alive());
}

// Programs started from files of hostile names are listed under their real
// names and paths, and each is ended and its file quarantined, the copy
// keeping the real origin; "Deleted" is shown only for a file that is gone.
TEST_F(ProcessPanelTest, HostileNamedProgramsAreListedAndDeleted)
{
    // The fixture empties the quarantine with ANSI calls, which cannot name
    // these copies: the test empties it itself, before and after.
    std::wstring quarantine;
    ASSERT_TRUE(GetQuarantineFolder(&quarantine));
    // Lists the quarantine in wide text, passes every copy's path to EmptyQuarantine and returns
    // its result.
    const auto emptyQuarantine = [&quarantine] {
        std::vector<std::wstring> paths;
        for (const WideQuarantineEntry& entry : ListQuarantine(quarantine))
            paths.push_back(entry.path);
        return EmptyQuarantine(paths);
    };
    ASSERT_TRUE(emptyQuarantine());
    const std::wstring folder = WideFromAnsi(m_folder.Path());
    std::vector<std::unique_ptr<HelperProcess>> helpers;
    std::set<DWORD> ids;
    const std::vector<HostileName> names = HostileNames(L".exe");
    for (const HostileName& c : names) {
        // Each hostile-named copy is started hidden, so every one of them must be listed as Risky.
        helpers.push_back(std::make_unique<HelperProcess>(false, folder + c.name, FILE_ATTRIBUTE_HIDDEN));
        ASSERT_TRUE(helpers.back()->Started()) << c.label;
        ids.insert(helpers.back()->Id());
    }
    Create(std::make_shared<ChosenProcesses>(ids));
    ASSERT_EQ(helpers.size(), m_panel->RefreshProcessList());
    for (size_t i = 0; i < helpers.size(); ++i) {
        const HostileName& c = names[i];
        const HelperProcess& helper = *helpers[i];
        // A row is found by the real wide path, and its name cell must equal the file name
        // exactly.
        const int row = WideRowOf(helper.WidePath());
        ASSERT_GE(row, 0) << c.label << ": not listed under its real path";
        EXPECT_EQ(std::wstring(c.name), WideCell(row, 0)) << c.label;
        EXPECT_EQ(L"Risky", WideCell(row, 1)) << c.label;

        m_answers.Clear();
        Select(row);
        ClickDelete();
        // Exactly three boxes: the question, the wait and "Deleted", the last shown only once the
        // file is gone.
        ASSERT_EQ(3u, m_answers.Texts().size()) << c.label;
        EXPECT_EQ("Deleted", m_answers.Texts()[2]) << c.label;
        EXPECT_TRUE(helper.WaitForEnd(5000)) << c.label;
        EXPECT_TRUE(IsFileGone(helper.WidePath())) << c.label;
        EXPECT_EQ(-1, WideRowOf(helper.WidePath())) << c.label << ": still listed";
    }
    const std::vector<WideQuarantineEntry> kept = ListQuarantine(quarantine);
    for (size_t i = 0; i < helpers.size(); ++i) {
        const std::wstring& origin = helpers[i]->WidePath();
        const bool found = std::any_of(kept.begin(), kept.end(), [&](const WideQuarantineEntry& entry) {
            return CompareStringOrdinal(entry.origin.c_str(), -1, origin.c_str(), -1, TRUE) == CSTR_EQUAL;
        });
        EXPECT_TRUE(found) << names[i].label << ": no copy with its real origin";
    }
    // One quarantined copy per program, each recording its real origin.
    EXPECT_EQ(helpers.size(), kept.size());
    EXPECT_TRUE(emptyQuarantine());
}

TEST_F(ProcessPanelTest, AProcessGoneWhileAskingIsNotDeleted)
{
    HelperProcess gone(false, m_folder / "gone.exe", FILE_ATTRIBUTE_HIDDEN);
    HelperProcess exited(false, m_folder / "exited.exe", FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(gone.Started() && exited.Started());
    Create(std::make_shared<ChosenProcesses>(std::set<DWORD>{gone.Id(), exited.Id()}));
    ASSERT_EQ(2u, m_panel->RefreshProcessList());

    // Ended while the question is up, its object still held by another
    // handle: it can be opened, but it no longer runs the row's program.
    Select(RowOf(gone.Path()));
    m_duringQuestion = [&] {
        // Waiting ensures the process has exited before the delete goes on after the question.
        TerminateProcess(gone.Handle(), 1);
        WaitForSingleObject(gone.Handle(), 5000);
    };
    ClickDelete();
    EXPECT_EQ((std::vector<std::string>{"Delete: gone.exe?", "Delete failed"}), m_answers.Texts());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(gone.Path().c_str())) << "the file was quarantined";

    // Ended and released: it cannot be opened any more.
    m_answers.Clear();
    Select(RowOf(exited.Path()));
    m_duringQuestion = [&] { exited.EndAndRelease(); };
    ClickDelete();
    EXPECT_EQ((std::vector<std::string>{"Delete: exited.exe?", "Delete failed"}), m_answers.Texts());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(exited.Path().c_str()));
    // After the failed deletes, the list holds neither ended process and the status reads "No
    // threat found".
    EXPECT_TRUE(Column(0).empty()) << "the list was not rebuilt";
    EXPECT_EQ("No threat found", Status());
}

TEST_F(ProcessPanelTest, APassBegunBeforeARebuildIsDropped)
{
    HelperProcess stale(false, m_folder / "stale.exe", FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(stale.Started());
    const DWORD staleId = stale.Id();
    const DWORD uiThread = GetCurrentThreadId();
    // Manual-reset events: begun tells the test that the watcher's pass has started, and release
    // lets that pass return its stale finding.
    HANDLE begun = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The watcher's pass sees the process; it ends before the panel's own rebuild.
    Create(std::make_shared<ScriptedProcesses>([=] {
               if (GetCurrentThreadId() == uiThread)
                   return std::vector<ProcessEntry>{};
               SetEvent(begun);
               WaitForSingleObject(release, 20000);
               return std::vector<ProcessEntry>{{staleId, L"stale.exe"}};
           }),
           {0, 600000});
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(begun, 20000));
    // The UI thread's rebuild finds nothing while the watcher's pass is still held.
    EXPECT_EQ(0u, m_panel->RefreshProcessList());
    SetEvent(release);
    // The held pass still counts as seen, yet its finding must not reach the rebuilt list.
    EXPECT_TRUE(PumpUntil([&] { return m_panel->WatchPassesSeen() == 1; }));
    EXPECT_TRUE(Column(0).empty());
    EXPECT_EQ("No threat found", Status());
    m_panel->StopWatch();
    CloseHandle(begun);
    CloseHandle(release);
}

// The panel's rebuild clears the list, and the watcher's later passes, though their finding is
// unchanged, must show it again within three passes.
TEST_F(ProcessPanelTest, AfterARebuildTheWatchersUnchangedFindingIsShownAgain)
{
    HelperProcess hidden(false, m_folder / "hidden.exe", FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(hidden.Started());
    const DWORD hiddenId = hidden.Id();
    const DWORD uiThread = GetCurrentThreadId();
    // The watcher always finds the hidden program; the panel's own rebuild
    // finds nothing.
    Create(std::make_shared<ScriptedProcesses>([=] {
               if (GetCurrentThreadId() == uiThread)
                   return std::vector<ProcessEntry>{};
               return std::vector<ProcessEntry>{{hiddenId, L"hidden.exe"}};
           }),
           {0, 1});
    ASSERT_TRUE(PumpUntil([&] { return m_panel->WatchPassesSeen() >= 2; })) << m_panel->WatchPassesSeen() << " passes";
    EXPECT_EQ(std::vector<std::string>{"Risky"}, Column(1));
    EXPECT_EQ(0u, m_panel->RefreshProcessList());
    const unsigned rebuiltAt = m_panel->WatchPassesSeen();
    EXPECT_TRUE(PumpUntil([&] { return m_panel->WatchPassesSeen() >= rebuiltAt + 3; }));
    EXPECT_EQ(std::vector<std::string>{"Risky"}, Column(1)) << "the list kept the rebuild's finding";
    EXPECT_EQ("Your computer is at risk!", Status());
    m_panel->StopWatch();
}

TEST_F(ProcessPanelTest, ColumnsAndDeleteButton)
{
    // An empty id set gives a panel with no rows; only the layout is checked.
    Create(std::make_shared<ChosenProcesses>(std::set<DWORD>{}));
    HWND header = ListView_GetHeader(m_panel->ProcessList());
    ASSERT_EQ(3, Header_GetItemCount(header));
    const struct {
        const char* text;
        int width;
    } columns[] = {{"Process", 200}, {"Security", 120}, {"Process Path", 500}};
    for (int i = 0; i < 3; ++i) {
        char text[64] = {};
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = text;
        column.cchTextMax = sizeof text;
        ASSERT_TRUE(ListView_GetColumn(m_panel->ProcessList(), i, &column));
        EXPECT_STREQ(columns[i].text, text);
        EXPECT_EQ(columns[i].width, column.cx);
    }
    const DWORD extended = ListView_GetExtendedListViewStyle(m_panel->ProcessList());
    EXPECT_EQ(static_cast<DWORD>(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT),
              extended & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT));
    // A non-null result shows the delete button is subclassed; the cast treats it as a
    // CImageButton, whose image sits above its text and which has no tooltip.
    auto* button = static_cast<CImageButton*>(CSubclassedWindow::FromHandle(m_panel->GetDlgItem(IDC_PROCESS_DELETE)));
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(ImageAbove, button->ImagePlacement());
    EXPECT_EQ(nullptr, button->TooltipWindow());
}

} // namespace
