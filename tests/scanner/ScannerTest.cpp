// The real Plugscan.exe on folders made here: its rules, its output, the
// quarantine and its exit codes.
#include "framework/Strings.h"
#include "framework/WideText.h"
#include "support/Programs.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

// Doubles each backslash and changes nothing else. The paths it gets are compared with
// JsonString's output, so they must hold no quote or control character.
std::string JsonEscaped(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The lines of `text`, sorted: the file system lists in no promised order.
std::vector<std::string> SortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        // Drops the CR that CR LF output leaves on each line, so lines compare with plain strings.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct RunResult {
    // Stays at this value if the process never starts or runs past the timeout, so it never equals
    // the 0, 1 or 2 the tests expect.
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;
    std::string err;
};

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_base.Path().empty());
        m_program = m_base / "program\\";
        m_drive = m_base / "drive\\";
        ASSERT_TRUE(CreateDirectoryA(m_program.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(m_drive.c_str(), nullptr));
        // The scanner runs from a copy in program, since the tests expect the quarantine beside
        // it, in program\quarantine\.
        ASSERT_TRUE(CopyFileA(BuildPath(PLUGSCAN_EXE).c_str(), (m_program + "Plugscan.exe").c_str(), FALSE));
    }
    void TearDown() override
    {
        // Folders ending in a dot are reached only through verbatim paths.
        for (const std::string& folder : m_verbatimFolders) {
            // Both go through the verbatim folder path; an ordinary path would drop the trailing
            // dot and name another folder.
            DeleteFileA((folder + "\\x.vbs").c_str());
            RemoveDirectoryA(folder.c_str());
        }
    }

    // Plugscan with `arguments` (as they follow the program name), its output
    // and errors caught in files.
    RunResult Run(const std::string& arguments)
    {
        RunResult result;
        const std::string outPath = m_base / "out.txt";
        const std::string errPath = m_base / "err.txt";
        // The handles are inheritable, which together with CreateProcessA's bInheritHandles TRUE
        // lets the child write to these files as its standard output and error.
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
        HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, out);
        EXPECT_NE(INVALID_HANDLE_VALUE, err);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process = {};
        const std::string program = m_program + "Plugscan.exe";
        // The program path is quoted in case the temporary folder holds spaces. Arguments are
        // appended as given, so quoting targets is the caller's job.
        std::string commandLine = "\"" + program + "\" " + arguments;
        // CreateProcessA may write into its command-line buffer, so it gets the string's own
        // writable storage. The child's working folder is m_base.
        const BOOL started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                            m_base.Path().c_str(), &startup, &process);
        // The parent closes its copies at once; the child holds its own inherited handles.
        CloseHandle(out);
        CloseHandle(err);
        EXPECT_TRUE(started) << "error " << GetLastError();
        if (!started)
            return result;
        CloseHandle(process.hThread);
        // Waits up to 30 seconds. On a timeout the child is killed with code 3, and exitCode keeps
        // its initial value.
        if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0)
            GetExitCodeProcess(process.hProcess, &result.exitCode);
        else
            TerminateProcess(process.hProcess, 3);
        CloseHandle(process.hProcess);
        // The files are read only after the child has ended, so they hold all it wrote.
        ReadTestFile(outPath, &result.out);
        ReadTestFile(errPath, &result.err);
        return result;
    }

    // A drive's root as an infection leaves it: an autorun.inf, a hidden
    // program, a script a folder down, and one in a folder only verbatim
    // paths reach. Plain files beside them.
    void MakeInfectedFolder()
    {
        ASSERT_TRUE(WriteTestFile(m_drive + "autorun.inf", "[autorun]\r\nopen=run.exe\r\n"));
        // Hidden and at the root, unlike visible.exe with the same content, which no rule here
        // reports.
        ASSERT_TRUE(WriteTestFile(m_drive + "run.exe", "MZ", FILE_ATTRIBUTE_HIDDEN));
        ASSERT_TRUE(WriteTestFile(m_drive + "visible.exe", "MZ"));
        ASSERT_TRUE(WriteTestFile(m_drive + "notes.txt", "notes"));
        ASSERT_TRUE(CreateDirectoryA((m_drive + "sub").c_str(), nullptr));
        ASSERT_TRUE(WriteTestFile(m_drive + "sub\\start.vbs", "WScript.Echo 1"));
        ASSERT_TRUE(WriteTestFile(m_drive + "sub\\deep.inf", "[x]"));
        const std::string dots = "\\\\?\\" + m_drive + "dots.";
        ASSERT_TRUE(CreateDirectoryA(dots.c_str(), nullptr));
        // Recorded before the file is written, so TearDown still removes the folder if the write
        // fails.
        m_verbatimFolders.push_back(dots);
        ASSERT_TRUE(WriteTestFile(dots + "\\x.vbs", "WScript.Echo 2"));
    }

    TempFolder m_base;
    std::string m_program;
    std::string m_drive;
    std::vector<std::string> m_verbatimFolders;
};

TEST_F(ScannerTest, RootRuleByDefaultDeepRuleWithDeep)
{
    MakeInfectedFolder();
    // Exit code 1 means threats were found. The root rule reports only the top-level autorun.inf
    // and hidden run.exe, and nothing in sub or the dotted folder.
    const RunResult root = Run("\"" + m_drive + "\"");
    EXPECT_EQ(1u, root.exitCode) << root.err;
    EXPECT_EQ("", root.err);
    EXPECT_EQ((std::vector<std::string>{m_drive + "autorun.inf\tRisky", m_drive + "run.exe\tRisky"}),
              SortedLines(root.out));

    // Options in any case; the folder named without its trailing backslash.
    const RunResult deep = Run("/DeEp \"" + m_drive.substr(0, m_drive.size() - 1) + "\"");
    EXPECT_EQ(1u, deep.exitCode) << deep.err;
    EXPECT_EQ("", deep.err);
    EXPECT_EQ((std::vector<std::string>{m_drive + "run.exe\tSuspicious", m_drive + "sub\\start.vbs\tSuspicious",
                                        "\\\\?\\" + m_drive + "dots.\\x.vbs\tSuspicious"}),
              SortedLines(deep.out));
}

TEST_F(ScannerTest, CleanFolderExitsZeroAndJsonNamesItsFindings)
{
    ASSERT_TRUE(WriteTestFile(m_drive + "notes.txt", "notes"));
    // Nothing found gives exit code 0 and no output at all.
    const RunResult clean = Run("/deep \"" + m_drive + "\"");
    EXPECT_EQ(0u, clean.exitCode) << clean.err;
    EXPECT_EQ("", clean.out);
    EXPECT_EQ("", clean.err);

    ASSERT_TRUE(WriteTestFile(m_drive + "autorun.inf", "[autorun]"));
    // The JSON run reports the root rule and lists the target with its trailing backslash.
    const RunResult json = Run("/json \"" + m_drive + "\"");
    EXPECT_EQ(1u, json.exitCode) << json.err;
    EXPECT_EQ("{\r\n"
              "  \"rule\": \"root\",\r\n"
              "  \"targets\": [\"" + JsonEscaped(m_drive) + "\"],\r\n"
              "  \"threats\": 1,\r\n"
              "  \"findings\": [\r\n"
              "    {\"path\": \"" + JsonEscaped(m_drive + "autorun.inf") +
                  "\", \"verdict\": \"risky\", \"action\": \"reported\"}\r\n"
              "  ]\r\n"
              "}\r\n",
              json.out);
}

TEST_F(ScannerTest, QuarantineMovesEachFindingBesideTheScanner)
{
    MakeInfectedFolder();
    const RunResult moved = Run("/quarantine \"" + m_drive + "\"");
    EXPECT_EQ(1u, moved.exitCode) << moved.err;
    EXPECT_EQ((std::vector<std::string>{m_drive + "autorun.inf\tRisky\tQuarantined",
                                        m_drive + "run.exe\tRisky\tQuarantined"}),
              SortedLines(moved.out));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((m_drive + "autorun.inf").c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((m_drive + "run.exe").c_str()));
    // Each copy is named after its file plus ".tw".
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((m_program + "quarantine\\autorun.inf.tw").c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((m_program + "quarantine\\run.exe.tw").c_str()));
    // Only the root rule's findings went; the deep ones stay.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((m_drive + "sub\\start.vbs").c_str()));

    // The root findings are gone, so this run exits 0 with no output; start.vbs remains, but the
    // root rule does not look at it.
    const RunResult again = Run("/quarantine \"" + m_drive + "\"");
    EXPECT_EQ(0u, again.exitCode) << again.out << again.err;
    EXPECT_EQ("", again.out);
}

// Hidden programs whose names the ANSI code page cannot spell: listed in
// UTF-8 as they are, and quarantined.
TEST_F(ScannerTest, NamesOfAnyScriptAreListedInUtf8AndQuarantined)
{
    const std::wstring drive = WideFromAnsi(m_drive);
    const std::wstring names[] = {L"x\u4e00.exe", L"photo\u202egpj.exe", L"\u3164.bat", L"\U0001F600.scr"};
    std::vector<std::string> expected;
    // Hidden empty files with names the ANSI code page cannot spell, made with CREATE_NEW so a
    // leftover from elsewhere would fail the assert.
    for (const std::wstring& name : names) {
        const HANDLE file = CreateFileW((drive + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_HIDDEN, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        CloseHandle(file);
        std::string utf8;
        ASSERT_TRUE(Utf8FromWide(drive + name, &utf8));
        expected.push_back(utf8 + "\tRisky");
    }
    std::sort(expected.begin(), expected.end());
    const RunResult listed = Run("\"" + m_drive + "\"");
    EXPECT_EQ(1u, listed.exitCode) << listed.err;
    EXPECT_EQ(expected, SortedLines(listed.out));

    const RunResult json = Run("/json \"" + m_drive + "\"");
    std::string photo;
    ASSERT_TRUE(Utf8FromWide(names[1], &photo));
    EXPECT_NE(std::string::npos, json.out.find(photo + "\", \"verdict\": \"risky\"")) << json.out;

    const RunResult moved = Run("/quarantine \"" + m_drive + "\"");
    EXPECT_EQ(1u, moved.exitCode) << moved.err;
    EXPECT_EQ("", moved.err);
    for (const std::wstring& name : names) {
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((drive + name).c_str())) << name;
        // The copy's wide name is the file name plus ".tw", and it is deleted here once it has
        // been seen.
        const std::wstring copy = WideFromAnsi(m_program) + L"quarantine\\" + name + L".tw";
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(copy.c_str())) << name;
        DeleteFileW(copy.c_str());
    }
}

// The deep scan below folders whose names the ANSI code page cannot spell, a
// folder 100 deep and a path of more than 300 characters: each script is
// listed, in UTF-8, with its ordinary path.
TEST_F(ScannerTest, DeepScanWalksFoldersOfAnyNameAndDepth)
{
    const std::wstring drive = WideFromAnsi(m_drive);
    // 100 levels of "d\", and a 200-letter folder whose file has a 100-letter name, make paths
    // past the ordinary limit.
    std::wstring deep = drive;
    for (int level = 0; level < 100; ++level)
        deep += L"d\\";
    const std::wstring longFolder = drive + std::wstring(200, L'f') + L"\\";
    const std::wstring folders[] = {drive + L"\u041f\u0430\u043f\u043a\u0430\\", drive + L"\u3164\\", deep, longFolder};
    std::vector<std::string> expected;
    for (const std::wstring& folder : folders) {
        // Each found backslash closes one folder to create; ++end steps past it for the next
        // search. Results are ignored, and a failure shows in the CreateFileW assert below.
        for (size_t end = drive.size(); (end = folder.find(L'\\', end)) != std::wstring::npos; ++end)
            CreateDirectoryW(LongPathForm(folder.substr(0, end)).c_str(), nullptr);
        const std::wstring path = folder + (folder == longFolder ? std::wstring(100, L'n') + L".bat" : L"run.bat");
        const HANDLE file =
            CreateFileW(LongPathForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << folder.size();
        CloseHandle(file);
        std::string utf8;
        ASSERT_TRUE(Utf8FromWide(path, &utf8));
        // Expected lines use the ordinary path form, with no verbatim prefix, even for paths past
        // 300 characters.
        expected.push_back(utf8 + "\tSuspicious");
    }
    std::sort(expected.begin(), expected.end());
    const RunResult listed = Run("/deep \"" + m_drive + "\"");
    EXPECT_EQ(1u, listed.exitCode) << listed.err;
    EXPECT_EQ(expected, SortedLines(listed.out));
    for (const std::wstring& folder : folders) {
        const std::wstring path = folder + (folder == longFolder ? std::wstring(100, L'n') + L".bat" : L"run.bat");
        DeleteFileW(LongPathForm(path).c_str());
        // Starts at the folder's trailing backslash and works upward, deepest first, stopping
        // before the drive folder's own backslash.
        for (size_t end = folder.size() - 1; end > drive.size(); end = folder.rfind(L'\\', end - 1))
            RemoveDirectoryW(LongPathForm(folder.substr(0, end)).c_str());
    }
}

TEST_F(ScannerTest, ErrorsExitTwoWithAMessage)
{
    ASSERT_TRUE(WriteTestFile(m_drive + "autorun.inf", "[autorun]"));
    const struct {
        std::string arguments;
        std::string inError; // part of the message on standard error
    } cases[] = {
        {"/bogus \"" + m_drive + "\"", "unknown option /bogus"},
        {"/JSON /deep:yes", "unknown option /deep:yes"},
        {"\"\"", "an empty target"},
        {"\"" + m_base / "missing" + "\"", m_base / "missing\\: no such drive or folder"},
        {"\"" + m_drive + "autorun.inf\"", m_drive + "autorun.inf\\: not a drive or folder"},
    };
    for (const auto& c : cases) {
        const RunResult run = Run(c.arguments);
        EXPECT_EQ(2u, run.exitCode) << c.arguments;
        EXPECT_EQ("", run.out) << c.arguments;
        EXPECT_NE(std::string::npos, run.err.find(c.inError)) << c.arguments << ": " << run.err;
    }
    // A missing target beside one with a threat: the threat is still reported.
    const RunResult mixed = Run("\"" + m_base / "missing" + "\" \"" + m_drive + "\"");
    EXPECT_EQ(2u, mixed.exitCode);
    EXPECT_EQ(m_drive + "autorun.inf\tRisky\r\n", mixed.out);
    EXPECT_NE(std::string::npos, mixed.err.find("no such drive or folder")) << mixed.err;
}

TEST_F(ScannerTest, UsageOnRequest)
{
    // "/?" takes precedence over the bad option: exit code 0, the usage at the very start of
    // standard output, and nothing on standard error.
    const RunResult usage = Run("/bogus /?");
    EXPECT_EQ(0u, usage.exitCode);
    EXPECT_EQ(0u, usage.out.find("Usage: Plugscan [/deep] [/quarantine] [/json] [DRIVE: | FOLDER]...")) << usage.out;
    EXPECT_EQ("", usage.err);
}

} // namespace
