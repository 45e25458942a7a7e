// Drives the real main program from a second process, as a user would: starts
// it, finds its windows and panels, answers its message boxes from a table,
// reads its list views and takes pictures. Every wait is bounded. Results are
// plain values, no test framework: the end-to-end tests (ProgramTest.h) and
// the demo program both drive the program with it.
#pragma once

#include "support/Programs.h"
#include "support/WaitUntil.h"

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <set>
#include <string>
#include <vector>

extern const char MainWindowTitle[];
extern const char AppName[];
extern const char QuarantineSignature[];
extern const DWORD StepTimeoutMs;
extern const char PoliciesExplorerKey[];
extern const char AskDisableAutorun[];

std::string Env(const char* name);

std::string ClassOf(HWND window);

// WM_GETTEXT is marshalled between processes; a hung window gives a marker.
std::string TextOf(HWND window);

std::string Printable(const std::string& text);

std::vector<HWND> TopLevelWindowsOf(DWORD processId);

std::vector<HWND> ChildrenOf(HWND parent);

struct MessageBoxSeen {
    HWND window;
    std::string caption;
    std::string text;
};

std::vector<MessageBoxSeen> MessageBoxesOf(DWORD processId);

void PressButton(HWND dialog, int id);

// One started copy of the program. Message boxes it shows are answered from a
// table of expected texts; any other box is recorded (Unexpected()) and
// answered with Cancel (or OK when it has none) so that the program goes on.
// The copy still running when this ends is ended.
class DrivenProgram {
public:
    explicit DrivenProgram(const std::string& exe)
    {
        std::string folder = exe.substr(0, exe.find_last_of('\\') + 1);
        if (StartProgram(exe, "", folder.c_str(), &m_info))
            CloseHandle(m_info.hThread);
        Answer(AskDisableAutorun, IDOK);
    }
    ~DrivenProgram()
    {
        if (m_info.hProcess == nullptr)
            return;
        if (Alive()) {
            TerminateProcess(m_info.hProcess, 1);
            WaitForSingleObject(m_info.hProcess, 5000);
        }
        CloseHandle(m_info.hProcess);
    }
    DrivenProgram(const DrivenProgram&) = delete;
    DrivenProgram& operator=(const DrivenProgram&) = delete;

    bool Started() const { return m_info.hProcess != nullptr; }
    HANDLE Process() const { return m_info.hProcess; }
    DWORD Id() const { return m_info.dwProcessId; }
    bool Alive() const { return WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }

    void Answer(const std::string& text, int button) { m_answers[text] = button; }

    void AnswerMessageBoxes()
    {
        for (const MessageBoxSeen& box : MessageBoxesOf(Id())) {
            if (m_pressed.count(box.window) != 0)
                continue;
            m_pressed.insert(box.window);
            auto answer = m_answers.find(box.text);
            if (answer != m_answers.end()) {
                m_answered.push_back(box.text);
                PressButton(box.window, answer->second);
            } else {
                m_unexpected.push_back("\"" + Printable(box.text) + "\" (caption \"" + box.caption + "\")");
                PressButton(box.window, GetDlgItem(box.window, IDCANCEL) != nullptr ? IDCANCEL : IDOK);
            }
        }
        for (auto it = m_pressed.begin(); it != m_pressed.end();)
            it = IsWindow(*it) ? std::next(it) : m_pressed.erase(it);
    }

    const std::vector<std::string>& Answered() const { return m_answered; }
    // The boxes no answer was given for, as "text" (caption "caption").
    const std::vector<std::string>& Unexpected() const { return m_unexpected; }
    std::string AnsweredList() const
    {
        std::string list;
        for (const std::string& text : m_answered)
            list += "\n  \"" + Printable(text) + "\"";
        return list.empty() ? " (none)" : list;
    }

    // Polls `done` while answering message boxes, for at most `timeoutMs`.
    template <class Condition>
    bool WaitUntil(Condition done, DWORD timeoutMs = StepTimeoutMs)
    {
        return ::WaitUntil(
            [&] {
                AnswerMessageBoxes();
                return done();
            },
            timeoutMs);
    }

    bool WaitForExit(DWORD timeoutMs)
    {
        return WaitUntil([this] { return !Alive(); }, timeoutMs);
    }

    HWND MainWindow() const
    {
        for (HWND window : TopLevelWindowsOf(Id()))
            if (ClassOf(window) == "#32770" && TextOf(window) == MainWindowTitle)
                return window;
        return nullptr;
    }

private:
    PROCESS_INFORMATION m_info = {};
    std::map<std::string, int> m_answers;
    std::set<HWND> m_pressed;
    std::vector<std::string> m_answered;
    std::vector<std::string> m_unexpected;
};

// Panels are the child dialogs of the main window.
std::vector<HWND> PanelsOf(HWND main);

std::vector<HWND> VisiblePanelsOf(HWND main);

// The shield panel's threat list and its Delete all button.
const int ShieldList = 1015;
const int ShieldDeleteAll = 1016;

// Other panels use 1015 for other controls: the shield's is a list view.
bool IsShieldPanel(HWND panel);
HWND ShieldPanelOf(HWND main);
// Clicks Delete all as the user would; the questions come to the driver's answers.
void PressShieldDeleteAll(HWND shield);

struct Row {
    std::string threat;
    std::string state;
};

std::string Describe(const std::vector<Row>& rows);

// Reads a list view of another process: the item record and the text buffer
// have to live in that process for LVM_GETITEMTEXTA.
class RemoteListView {
public:
    RemoteListView(HANDLE process, HWND list) : m_process(process), m_list(list)
    {
        m_remote = static_cast<char*>(
            VirtualAllocEx(process, nullptr, sizeof(LVITEMA) + TextLength, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    ~RemoteListView()
    {
        if (m_remote != nullptr)
            VirtualFreeEx(m_process, m_remote, 0, MEM_RELEASE);
    }
    RemoteListView(const RemoteListView&) = delete;
    RemoteListView& operator=(const RemoteListView&) = delete;

    bool Read(std::vector<Row>* rows)
    {
        DWORD_PTR count = 0;
        if (m_remote == nullptr || !SendMessageTimeoutA(m_list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count))
            return false;
        std::vector<Row> read;
        for (DWORD_PTR row = 0; row < count; ++row) {
            Row r;
            if (!ReadCell(static_cast<int>(row), 0, &r.threat) || !ReadCell(static_cast<int>(row), 1, &r.state))
                return false;
            read.push_back(r);
        }
        *rows = read;
        return true;
    }

    // Selects `row` alone, as a click would.
    bool Select(int row)
    {
        LVITEMA item = {};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        DWORD_PTR result = 0;
        return m_remote != nullptr && WriteProcessMemory(m_process, m_remote, &item, sizeof item, nullptr) &&
               SendMessageTimeoutA(m_list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(m_remote),
                                   SMTO_ABORTIFHUNG, 5000, &result) &&
               result != 0;
    }

private:
    static const size_t TextLength = 512;

    bool ReadCell(int row, int column, std::string* text)
    {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.iSubItem = column;
        item.pszText = m_remote + sizeof(LVITEMA);
        item.cchTextMax = TextLength;
        const char empty[1] = {};
        DWORD_PTR length = 0;
        if (!WriteProcessMemory(m_process, m_remote, &item, sizeof item, nullptr) ||
            !WriteProcessMemory(m_process, m_remote + sizeof(LVITEMA), empty, 1, nullptr) ||
            !SendMessageTimeoutA(m_list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(m_remote), SMTO_ABORTIFHUNG,
                                 5000, &length))
            return false;
        char buffer[TextLength] = {};
        if (!ReadProcessMemory(m_process, m_remote + sizeof(LVITEMA), buffer, sizeof buffer, nullptr))
            return false;
        *text = std::string(buffer, strnlen(buffer, sizeof buffer));
        return true;
    }

    HANDLE m_process;
    HWND m_list;
    char* m_remote = nullptr;
};

// The program asks about USB autorun until this setting exists.
bool AutorunSettingPresent();

// The screen under `window`, as a 24-bit bitmap file.
bool CaptureWindow(HWND window, const std::string& path);

// Brings the main window up the way the tray icon does and lets it paint.
void RestoreAndSettle(HWND main);

// Starts nothing: waits until `program`'s main window exists and start-up has
// hidden it again (answering the one-time autorun question on a first start).
// Null when there is no main window; what went wrong on the way, fatal or
// not, is added to `problems`.
HWND StartAndWaitForMainWindow(DrivenProgram& program, const std::string& exe, std::vector<std::string>* problems);

// The panel that holds `control` as a window of class `className` (panels
// reuse control numbers for other kinds of control).
HWND PanelWith(HWND main, int control, const char* className);

// The rows of the list view `list` of `panel`; empty when it cannot be read.
std::vector<Row> ReadRows(const DrivenProgram& program, HWND panel, int list);

// A device arrival as the system sends it for new volumes on the drives of
// `letters` ("RS").
bool SendDeviceArrival(HWND main, const std::string& letters);
