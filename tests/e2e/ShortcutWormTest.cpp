// A stick as a shortcut worm leaves it, cleaned by the real main program and
// its files given back: the user's folders hidden (hidden + system), a folder
// named with a no-break space, shortcuts named after the folders that run a
// hidden script, an ordinary shortcut and the drive's own system folder.
// Runs inside the prefix that shortcut-worm-test prepares (removable V:).
#include "ProgramTest.h"
#include "Sticks.h"
#include "framework/Strings.h"
#include "support/Files.h"
#include "support/Programs.h"
#include "support/Shortcut.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <sstream>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Texts of the program's questions that the tests answer; Answer registers each with the button to
// press, and Answered records them in the order they were shown, compared against these exact
// strings.
const char AskDeleteAll[] = "Do you want to delete all?";
const char PleaseWait[] = "Please wait for a while";
const char PleaseReplug[] = "Please remove your USB disk and plug it into the computer again";
const char AskShowHidden[] = "Shortcuts on this drive were hiding your files. Do you want to show the hidden files again?";
// Control id of the shield's single-row delete button; deleteRow posts WM_COMMAND with it the way
// a click on that button arrives.
const int ShieldDelete = 1002;
// Mask of the two bits the worm sets; the checks clear or test only these, so every other bit,
// such as the directory bit, must stay as it was.
const DWORD HiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

std::vector<Row> ReadShieldRows(const RunningProgram& program, HWND shield)
{
    return ReadRows(program, shield, ShieldList);
}

// Starts the program, tells it that stick V: arrived and waits until its
// shield lists `count` rows or more.
void StartAndListStick(RunningProgram& program, const std::string& exe, size_t count, HWND* main, HWND* shield,
                       std::vector<Row>* rows)
{
    *main = StartAndWaitForMainWindow(program, exe);
    // These ASSERTs return only from this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test too.
    ASSERT_NE(nullptr, *main);
    *shield = ShieldPanelOf(*main);
    ASSERT_NE(nullptr, *shield);
    ASSERT_TRUE(SendDeviceArrival(*main, "V"));
    // Each poll reads the rows again, so on timeout `rows` holds the last reading and Describe
    // prints what the shield did show.
    ASSERT_TRUE(program.WaitUntil([&] {
        *rows = ReadShieldRows(program, *shield);
        return rows->size() >= count;
    })) << Describe(*rows);
}

// The root's entries and their attributes, by wide name.
std::map<std::wstring, DWORD> RootEntries()
{
    std::map<std::wstring, DWORD> entries;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(L"V:\\*", &found);
    if (find == INVALID_HANDLE_VALUE)
        return entries;
    do
        if (std::wstring(found.cFileName) != L"." && std::wstring(found.cFileName) != L"..")
            entries[found.cFileName] = found.dwFileAttributes;
    while (FindNextFileW(find, &found));
    FindClose(find);
    return entries;
}

TEST(ShortcutWorm, ShieldDeletesTheShortcutsAndShowsTheFilesAgain)
{
    const std::string exe = Env("PLUGWARDEN_E2E_PROGRAM");
    ASSERT_FALSE(exe.empty()) << "PLUGWARDEN_E2E_PROGRAM must name the copied Plugwarden.exe";
    const ProcessWatcherKeptAway watchAway;
    // On failure the message prints what GetDriveTypeA does return for V:, telling a missing drive
    // from one of another type.
    ASSERT_TRUE(WaitForDriveType("V:\\", DRIVE_REMOVABLE)) << "drive V: was not set up: type " << GetDriveTypeA("V:\\");

    std::map<std::string, std::string> files;
    std::string failure;
    ASSERT_TRUE(PlantShortcutWorm("V:\\", &files, &failure)) << failure;
    const std::map<std::wstring, DWORD> before = RootEntries();
    // The later checks expect the program to clear exactly these bits, so they must really be set
    // on V: before it starts.
    ASSERT_EQ(HiddenSystem, before.at(L"Photos") & HiddenSystem) << "hidden + system did not stick on V:";

    RunningProgram program(exe);
    HWND main = nullptr, shield = nullptr;
    std::vector<Row> rows;
    // Three rows are awaited: the two folder shortcuts and the hidden script; Notepad.lnk and the
    // folders must not be listed.
    ASSERT_NO_FATAL_FAILURE(StartAndListStick(program, exe, 3, &main, &shield, &rows));
    std::set<std::string> threats;
    for (const Row& row : rows) {
        threats.insert(row.threat);
        EXPECT_EQ("Risky", row.state) << Describe(rows);
    }
    // Compared as sets so row order does not matter, while an extra or missing row still fails.
    EXPECT_EQ((std::set<std::string>{"V:\\Photos.lnk", "V:\\Work.lnk", "V:\\x.vbe"}), threats) << Describe(rows);
    // A screenshot is taken only when PLUGWARDEN_E2E_SHOTS names a folder; the window is restored
    // first so the capture shows it whole.
    const std::string shots = Env("PLUGWARDEN_E2E_SHOTS");
    if (!shots.empty()) {
        RestoreAndSettle(main);
        EXPECT_TRUE(CaptureWindow(main, shots + "\\shield-shortcut-worm.bmp")) << "screen capture failed";
    }

    // Answers are registered before the button is pressed so each question finds its answer ready
    // when it appears.
    program.Answer(AskDeleteAll, IDOK);
    program.Answer(PleaseWait, IDOK);
    program.Answer(AskShowHidden, IDOK);
    program.Answer(PleaseReplug, IDOK);
    // Only answers after this count, so anything answered during start-up is not mixed in; all
    // four must then arrive in exactly this order.
    const size_t answeredBefore = program.Answered().size();
    PressShieldDeleteAll(shield);
    ASSERT_TRUE(program.WaitUntil([&] { return program.Answered().size() >= answeredBefore + 4; }))
        << "answered:" << program.AnsweredList();
    EXPECT_EQ((std::vector<std::string>{AskDeleteAll, PleaseWait, AskShowHidden, PleaseReplug}),
              std::vector<std::string>(program.Answered().begin() + answeredBefore, program.Answered().end()));

    // The threats are gone; the folders are visible, the blank one renamed;
    // nothing else changed its attributes and every file is as it was.
    std::map<std::wstring, DWORD> after = RootEntries();
    // The no-break-space folder must be gone too: its content is expected under "Recovered files"
    // instead.
    for (const wchar_t* gone : {L"Photos.lnk", L"Work.lnk", L"x.vbe", L"\u00A0"})
        EXPECT_EQ(0u, after.count(gone)) << AnsiFromWide(gone);
    for (const wchar_t* shown : {L"Photos", L"Work"}) {
        ASSERT_EQ(1u, after.count(shown)) << AnsiFromWide(shown);
        // For a folder with directory, hidden and system set, before & ~HiddenSystem leaves only
        // FILE_ATTRIBUTE_DIRECTORY, which must equal its new attributes; each checked entry is
        // then erased from `after`.
        EXPECT_EQ(before.at(shown) & ~HiddenSystem, after.at(shown)) << AnsiFromWide(shown);
        after.erase(shown);
    }
    ASSERT_EQ(1u, after.count(L"Recovered files"));
    EXPECT_EQ(before.at(L"\u00A0") & ~HiddenSystem, after.at(L"Recovered files"));
    after.erase(L"Recovered files");
    // `untouched` is the before-map less every entry removed, shown or renamed; equality with what
    // remains of `after` means nothing appeared, vanished or changed elsewhere, so System Volume
    // Information keeps hidden + system and Notepad.lnk stays.
    std::map<std::wstring, DWORD> untouched = before;
    for (const wchar_t* name : {L"Photos.lnk", L"Work.lnk", L"x.vbe", L"\u00A0", L"Photos", L"Work"})
        untouched.erase(name);
    EXPECT_EQ(untouched, after);
    for (const auto& file : files) {
        std::string path = file.first;
        // The four bytes V, colon, backslash and 0xA0 mark a file of the blank folder:
        // "V:\\\xA0\\letter.txt" becomes "V:\\Recovered files\\letter.txt" through substr(4).
        if (path.compare(0, 4, "V:\\\xA0") == 0)
            path = "V:\\Recovered files" + path.substr(4);
        std::string content;
        EXPECT_TRUE(ReadTestFile(path, &content)) << path;
        EXPECT_EQ(file.second, content) << path;
    }
}

// Empties V:'s root, whatever an earlier test left there.
void EmptyStick()
{
    WIN32_FIND_DATAA found;
    // If the root cannot be listed, nothing is removed and the test goes on with whatever is
    // there.
    HANDLE find = FindFirstFileA("V:\\*", &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    // Names are collected first and deleted only after the search handle is closed, so deleting
    // does not disturb the listing in progress.
    std::vector<std::pair<std::string, DWORD>> entries;
    do
        if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..")
            entries.emplace_back(std::string("V:\\") + found.cFileName, found.dwFileAttributes);
    while (FindNextFileA(find, &found));
    FindClose(find);
    for (const auto& entry : entries) {
        // Clearing the attributes first lets hidden, system or read-only entries be deleted;
        // DeleteFileA refuses a read-only file.
        SetFileAttributesA(entry.first.c_str(), FILE_ATTRIBUTE_NORMAL);
        if ((entry.second & FILE_ATTRIBUTE_DIRECTORY) != 0)
            RemoveTree(entry.first);
        else
            DeleteFileA(entry.first.c_str());
    }
}

// Plugscan's verdict lines on V:, "path<TAB>verdict", sorted.
std::vector<std::string> PlugscanFindings(const std::string& plugscan, int* exitCode)
{
    std::vector<std::string> lines;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0))
        return lines;
    // Only the write end is passed on to the child as its stdout and stderr.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    std::string commandLine = "\"" + plugscan + "\" V:";
    // On failure both pipe ends are closed and an empty list returns, leaving *exitCode as the
    // caller set it.
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process)) {
        CloseHandle(read);
        CloseHandle(write);
        return lines;
    }
    // The parent's copy of the write end must be closed, or ReadFile would never fail once the
    // child exits and the read loop would not end.
    CloseHandle(write);
    std::string output;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
        output.append(buffer, got);
    // Output ended when the child's write handle closed; the wait makes sure the process has ended
    // before its exit code is read, giving up after 30 seconds.
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    *exitCode = static_cast<int>(code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(read);
    std::istringstream stream(output);
    std::string line;
    // A line like "V:\\Old.lnk\tRisky\r" loses its '\r'; blank lines are skipped, and sorting lets
    // the caller compare regardless of Plugscan's order.
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Shortcuts whose target nothing shows, one to the stick under the letter it
// had elsewhere and one standing in for a hidden folder, beside ordinary
// shortcuts to programs and documents on C:: the shield and Plugscan list the
// same four; deleting the one that stood in for the folder (a single row)
// offers to show it again, deleting the others offers nothing.
TEST(ShortcutWorm, ShortcutsThatHideWhatTheyStartAreCaughtByShieldAndPlugscan)
{
    const std::string exe = Env("PLUGWARDEN_E2E_PROGRAM");
    const std::string plugscan = Env("PLUGWARDEN_E2E_PLUGSCAN");
    ASSERT_FALSE(exe.empty() || plugscan.empty()) << "PLUGWARDEN_E2E_PROGRAM and PLUGWARDEN_E2E_PLUGSCAN";
    const ProcessWatcherKeptAway watchAway;
    ASSERT_TRUE(WaitForDriveType("V:\\", DRIVE_REMOVABLE));
    // Starts from an empty root so files of the other test do not show up as threats here.
    EmptyStick();

    ASSERT_TRUE(CreateDirectoryA("V:\\Music", nullptr));
    ASSERT_TRUE(WriteTestFile("V:\\Music\\song.mp3", "music"));
    ASSERT_TRUE(SetFileAttributesA("V:\\Music", HiddenSystem));
    ASSERT_TRUE(WriteTestFile("V:\\run.exe", "MZ"));
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    // cmd.exe is given as an item ID list, with arguments that open explorer on Music, so this
    // shortcut stands in for the hidden folder.
    PIDLIST_ABSOLUTE cmd = ILCreateFromPathW((std::wstring(system) + L"\\cmd.exe").c_str());
    ASSERT_NE(nullptr, cmd);
    ASSERT_TRUE(SaveShortcut(L"V:\\Music.lnk", L"", L"/c start explorer Music", cmd));
    ILFree(cmd);
    PIDLIST_ABSOLUTE panel = nullptr;
    // The target is a shell item parsed from a class-identifier name, not a file path; each ID
    // list is freed once its shortcut is saved.
    ASSERT_TRUE(SUCCEEDED(SHParseDisplayName(L"::{26EE0668-A00A-44D7-9371-BEB064C98683}", nullptr, &panel, 0, nullptr)));
    ASSERT_TRUE(SaveShortcut(L"V:\\Settings.lnk", L"", L"", panel));
    CoTaskMemFree(panel);
    // The length 18 is given explicitly: "L", three zero bytes and the 14 characters of "not a
    // shortcut"; built from the plain literal the string would stop at the first zero byte.
    ASSERT_TRUE(WriteTestFile("V:\\Game.lnk", std::string("L\0\0\0not a shortcut", 18)));
    ASSERT_TRUE(SaveShortcut(L"V:\\Old.lnk", L"F:\\run.exe", L""));
    // Notepad.lnk and Letter.lnk point to ordinary paths on C: and must be neither listed nor
    // deleted.
    ASSERT_TRUE(SaveShortcut(L"V:\\Notepad.lnk", std::wstring(system) + L"\\notepad.exe", L""));
    ASSERT_TRUE(SaveShortcut(L"V:\\Letter.lnk", L"C:\\users\\Public\\Documents\\letter.docx", L""));

    // Already sorted, as both Plugscan's lines and the shield's threats are sorted before the
    // comparison.
    const std::vector<std::string> expected = {"V:\\Game.lnk", "V:\\Music.lnk", "V:\\Old.lnk", "V:\\Settings.lnk"};
    int exitCode = -1;
    std::vector<std::string> scanned = PlugscanFindings(plugscan, &exitCode);
    // Plugscan is expected to exit with 1 when it reports findings.
    EXPECT_EQ(1, exitCode);
    std::vector<std::string> expectedLines;
    for (const std::string& path : expected)
        expectedLines.push_back(path + "\tRisky");
    EXPECT_EQ(expectedLines, scanned);

    RunningProgram program(exe);
    HWND main = nullptr, shield = nullptr;
    std::vector<Row> rows;
    ASSERT_NO_FATAL_FAILURE(StartAndListStick(program, exe, expected.size(), &main, &shield, &rows));
    std::vector<std::string> listed;
    for (const Row& row : rows)
        listed.push_back(row.threat);
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(expected, listed) << Describe(rows);

    // One row at a time: only the shortcut that stood in for Music brings the
    // question, and Music alone is shown again.
    const auto deleteRow = [&](const std::string& path) {
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.threat == path; });
        RemoteListView view(program.Process(), GetDlgItem(shield, ShieldList));
        return at != rows.end() && view.Select(static_cast<int>(at - rows.begin())) &&
               PostMessageA(shield, WM_COMMAND, MAKEWPARAM(ShieldDelete, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(shield, ShieldDelete)));
    };
    program.Answer("Delete: V:\\Music.lnk?", IDOK);
    program.Answer(PleaseWait, IDOK);
    program.Answer(AskShowHidden, IDOK);
    size_t answeredBefore = program.Answered().size();
    ASSERT_TRUE(deleteRow("V:\\Music.lnk"));
    // Two answers at least: the confirmation and the show-hidden question, with the wait notice
    // possibly between them.
    ASSERT_TRUE(program.WaitUntil([&] { return program.Answered().size() >= answeredBefore + 2; }))
        << "answered:" << program.AnsweredList();
    // Its result is ignored: the attribute check below reports it if Music is still hidden after
    // five seconds.
    program.WaitUntil([&] { return (GetFileAttributesA("V:\\Music") & FILE_ATTRIBUTE_HIDDEN) == 0; }, 5000);
    std::vector<std::string> asked(program.Answered().begin() + answeredBefore, program.Answered().end());
    // The wait notice is dropped because whether it appears does not matter, leaving exactly the
    // confirmation and the show-hidden question.
    asked.erase(std::remove(asked.begin(), asked.end(), std::string(PleaseWait)), asked.end());
    EXPECT_EQ((std::vector<std::string>{"Delete: V:\\Music.lnk?", AskShowHidden}), asked);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("V:\\Music.lnk"));
    EXPECT_EQ(0u, GetFileAttributesA("V:\\Music") & HiddenSystem);

    // Delete all of the rest asks nothing about hidden files: none stood behind them.
    program.Answer(AskDeleteAll, IDOK);
    program.Answer(PleaseReplug, IDOK);
    answeredBefore = program.Answered().size();
    PressShieldDeleteAll(shield);
    // The replug notice is the last question expected, so its answer marks the end of delete all.
    ASSERT_TRUE(program.WaitUntil([&] {
        const auto& answered = program.Answered();
        return std::find(answered.begin() + answeredBefore, answered.end(), PleaseReplug) != answered.end();
    })) << "answered:" << program.AnsweredList();
    asked.assign(program.Answered().begin() + answeredBefore, program.Answered().end());
    EXPECT_EQ(0, std::count(asked.begin(), asked.end(), std::string(AskShowHidden))) << program.AnsweredList();
    for (const char* gone : {"V:\\Game.lnk", "V:\\Old.lnk", "V:\\Settings.lnk"})
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(gone)) << gone;
    for (const char* kept : {"V:\\Notepad.lnk", "V:\\Letter.lnk", "V:\\run.exe", "V:\\Music\\song.mp3"})
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(kept)) << kept;
}

} // namespace
