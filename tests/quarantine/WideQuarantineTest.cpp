// The quarantine with the names sticks hold: non-ASCII, look-alike and blank
// characters, surrogate pairs, paths past the ordinary limit, names that
// differ only in case; and the files older versions wrote.
#include "quarantine/QuarantineStore.h"

#include "framework/Strings.h"
#include "framework/WideText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// ReadWide's answer for a file it cannot open, so a failed open shows up in a comparison as this
// text instead of looking like an empty file.
const std::string Missing = "<missing>";

// Every file call in these helpers takes its path through here, which is what the tests rely on
// for the paths past MAX_PATH.
std::wstring L(const std::wstring& path)
{
    return LongPathForm(path);
}

bool WriteWide(const std::wstring& path, const std::string& content, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
{
    // CREATE_ALWAYS replaces any file already there, which is how the fallback test occupies a
    // quarantined file's origin; `attributes` lets cases write hidden files.
    const HANDLE file = CreateFileW(L(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // Empty content skips WriteFile, so written stays 0; that equals the size 0, and the result is
    // still true.
    const BOOL ok = content.empty() || WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written,
                                                 nullptr);
    CloseHandle(file);
    return ok && written == content.size();
}

std::string ReadWide(const std::wstring& path)
{
    const HANDLE file = CreateFileW(L(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Missing;
    std::string content;
    char buffer[4096];
    DWORD read = 0;
    // Reads 4096 bytes at a time until ReadFile fails or reports 0 bytes at end of file, so
    // contents with NUL bytes come back whole.
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        content.append(buffer, read);
    CloseHandle(file);
    return content;
}

// Makes every folder of `path` (ending in a backslash) below `base`.
bool MakeFolders(const std::wstring& base, const std::wstring& path)
{
    for (size_t next = path.find(L'\\', base.size()); next != std::wstring::npos; next = path.find(L'\\', next + 1)) {
        const std::wstring folder = path.substr(0, next);
        // An existing folder counts as made, because two cases share the 55-letter folder chain.
        if (!CreateDirectoryW(L(folder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return true;
}

std::vector<std::wstring> NamesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    // `folder` must end in a backslash, because "*" is appended directly. A missing folder gives
    // an empty list, not a failure.
    const HANDLE find = FindFirstFileW(L(folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// Removes the folders of `path` below `base` again, deepest first.
void RemoveFolders(const std::wstring& base, const std::wstring& path)
{
    // Starts at the backslash before the file name, so the file's own folder goes first. It stops
    // once end reaches base's trailing backslash, so base itself stays. RemoveDirectoryW fails on
    // a folder that still holds something, so a folder shared with a later case survives until
    // that case's call. Its result is ignored for that reason.
    for (size_t end = path.rfind(L'\\'); end != std::wstring::npos && end > base.size();
         end = path.rfind(L'\\', end - 1))
        RemoveDirectoryW(L(path.substr(0, end)).c_str());
}

std::string Shifted(const std::string& plain)
{
    // Raises each byte by ScrambleShift through the BYTE cast. This is the transform the tests
    // expect to find on the stored content.
    std::string shifted = plain;
    for (char& c : shifted)
        c = static_cast<char>(static_cast<BYTE>(c) + ScrambleShift);
    return shifted;
}

class WideQuarantineTest : public testing::Test {
public:
    // The quarantine folder is not made here; the tests expect QuarantineFile, given program, to
    // put its entries under program\quarantine\.
    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryW(program.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(usb.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(desktop.c_str(), nullptr));
    }

    // Members initialise in declaration order, so temp must come first for base to read its path,
    // and base and program must come before the paths built from them.
    TempFolder temp;
    // The old-versions test asserts that this conversion round-trips for usb, which its ANSI
    // origins need.
    const std::wstring base = WideFromAnsi(temp.Path());
    const std::wstring program = base + L"program\\";
    const std::wstring quarantine = program + L"quarantine\\";
    const std::wstring usb = base + L"usb\\";
    const std::wstring desktop = base + L"desktop\\";
};

struct NameCase {
    const char* what;
    std::wstring below; // the path below the stick's folder
};

TEST_F(WideQuarantineTest, EveryNameGoesInListsRestoresByteForByteAndEmpties)
{
    std::wstring deep;
    // Five folders of 55 equal letters plus a backslash add 280 characters. With the usb prefix
    // and a file name, that carries case 7 past the 300 the test checks.
    for (int i = 0; i < 5; ++i)
        deep += std::wstring(55, static_cast<wchar_t>(L'a' + i)) + L"\\";
    const NameCase cases[] = {
        {"CJK", L"x\u4e00.exe"},
        {"Cyrillic folder", L"\u041f\u0430\u043f\u043a\u0430\\run.bat"},
        {"right-to-left override", L"photo\u202egpj.exe"},
        {"no-break space", L"a\u00a0b.exe"},
        {"Hangul filler folder", L"\u3164\\run.bat"},
        {"Braille blank", L"\u2800.cmd"},
        {"emoji (surrogate pair)", L"\U0001F600.vbs"},
        {"300-character path", deep + L"\u4e00\u4e8c.exe"},
        {"long ASCII path", deep + L"plain.exe"},
        {"differs only in case, first", L"one\\Setup.exe"},
        {"differs only in case, second", L"two\\setup.EXE"},
        {"plain ASCII", L"autorun.inf"},
        // Its quarantine file's path passes 260 characters.
        {"longest name", std::wstring(240, L'n') + L".inf"},
    };
    // Pairs each quarantined path with the exact bytes written there, for the stored-form and
    // restore checks that follow.
    struct Done {
        std::wstring source;
        std::string content;
    };
    std::vector<Done> done;
    // A failing ASSERT returns from the whole test, so done holds the cases in order and done[7]
    // is the 300-character path.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const NameCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::wstring source = usb + c.below;
        // Every byte value, and the case's own number, so no two contents match.
        std::string content = "case " + std::to_string(i) + "\r\n";
        // The 256 values include NUL, CR, LF and bytes above 127, so any text-mode handling or
        // truncation in the store would change the restored bytes.
        for (int value = 0; value < 256; ++value)
            content += static_cast<char>(value);
        ASSERT_TRUE(MakeFolders(usb, source));
        ASSERT_TRUE(WriteWide(source, content, FILE_ATTRIBUTE_HIDDEN));

        ASSERT_TRUE(QuarantineFile(source, program));
        // The source must be seen gone, not merely reported moved.
        EXPECT_TRUE(IsFileGone(source));
        done.push_back({source, content});
    }
    // Confirms the deep chain really passes 300 characters under this machine's temporary folder.
    EXPECT_GE(done[7].source.size(), 300u);

    // Listed by their exact origins, each copy once.
    const std::vector<WideQuarantineEntry> entries = ListQuarantine(quarantine);
    // Setup.exe and setup.EXE meet in one quarantine folder. On a case-insensitive file system,
    // one copy replacing the other would leave this count one short.
    ASSERT_EQ(done.size(), entries.size());
    for (const Done& d : done) {
        // Matched by origin, not by position, since nothing here relies on the order
        // ListQuarantine returns.
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const WideQuarantineEntry& e) { return e.origin == d.source; });
        ASSERT_NE(entries.end(), entry) << d.source;
        // An ASCII origin that fits keeps the form older versions read.
        const std::string stored = ReadWide(entry->path);
        std::string header;
        ASSERT_TRUE(Utf8FromWide(d.source, &header));
        const bool plain = std::all_of(d.source.begin(), d.source.end(), [](wchar_t c) { return c < 0x80; }) &&
                           d.source.size() < QuarantinePathLength;
        header = std::string(QuarantineSignature) + (plain ? "" : std::string(1, '\0')) + header + "\r\n";
        EXPECT_TRUE(stored == header + Shifted(d.content)) << d.source;

        // Returns 1 because the origin is free again: the restore goes back where the file came
        // from.
        EXPECT_EQ(1, RestoreQuarantined(entry->path, desktop)) << d.source;
        EXPECT_TRUE(ReadWide(d.source) == d.content) << d.source;
    }
    // Each came back to its own folder under its own name, letter case included.
    EXPECT_EQ(std::vector<std::wstring>{L"Setup.exe"}, NamesIn(usb + L"one\\"));
    EXPECT_EQ(std::vector<std::wstring>{L"setup.EXE"}, NamesIn(usb + L"two\\"));

    // Every listed path is handed to EmptyQuarantine; afterwards the folder must neither hold nor
    // list anything.
    std::vector<std::wstring> paths;
    for (const WideQuarantineEntry& entry : entries)
        paths.push_back(entry.path);
    EXPECT_TRUE(EmptyQuarantine(paths));
    EXPECT_EQ(std::vector<std::wstring>{}, NamesIn(quarantine));
    EXPECT_TRUE(ListQuarantine(quarantine).empty());

    for (const Done& d : done) {
        // Restored files are removed through the store's own deletion, then RemoveFolders takes
        // back what MakeFolders made.
        EXPECT_TRUE(DeleteFileForGood(d.source)) << d.source;
        RemoveFolders(usb, d.source);
    }
}

TEST_F(WideQuarantineTest, RestoreFallsBackToTheDesktopUnderTheWideName)
{
    const std::wstring source = usb + L"photo\u202egpj.exe";
    ASSERT_TRUE(WriteWide(source, "MZ"));
    ASSERT_TRUE(QuarantineFile(source, program));
    const std::vector<WideQuarantineEntry> entries = ListQuarantine(quarantine);
    ASSERT_EQ(1u, entries.size());
    // Occupying the origin after quarantining leaves the restore nowhere to go but the fallback
    // folder.
    ASSERT_TRUE(WriteWide(source, "occupied"));

    // 2 means the copy went to the fallback folder, and it must land there under its full wide
    // name.
    EXPECT_EQ(2, RestoreQuarantined(entries[0].path, desktop));
    EXPECT_EQ("MZ", ReadWide(desktop + L"photo\u202egpj.exe"));
    // With both the origin and the desktop name taken, restore gives 0 and leaves the occupying
    // file as it was.
    EXPECT_EQ(0, RestoreQuarantined(entries[0].path, desktop));
    EXPECT_EQ("occupied", ReadWide(source));

    EXPECT_TRUE(DeleteFileForGood(source));
    EXPECT_TRUE(DeleteFileForGood(desktop + L"photo\u202egpj.exe"));
    EXPECT_TRUE(EmptyQuarantine({entries[0].path}));
}

TEST_F(WideQuarantineTest, FilesOlderVersionsWroteStillListAndRestore)
{
    // Byte for byte as older versions write them: signature, ANSI origin, CR LF, content.
    const std::string content = std::string("old\r\n\x00\xFF\x80", 8);
    const struct {
        const char* what;
        std::string origin; // ANSI bytes
    } cases[] = {
        {"ASCII", "autorun.inf"},
        {"ANSI letters", "\xE9t\xE9.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string usbAnsi = AnsiFromWide(usb);
        // Origins are built from usbAnsi, so they name the same folder only if the ANSI conversion
        // is lossless.
        ASSERT_EQ(usb, WideFromAnsi(usbAnsi)) << "the temporary folder is ASCII";
        const std::string origin = usbAnsi + c.origin;
        // Both cases reuse the name old.tw; the previous case's copy was emptied at the end of its
        // pass.
        const std::wstring quarantined = quarantine + L"old.tw";
        ASSERT_TRUE(CreateDirectoryW(quarantine.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        // No NUL follows the signature here: this is the old form, with the origin in ANSI bytes.
        ASSERT_TRUE(WriteWide(quarantined, std::string(QuarantineSignature) + origin + "\r\n" + Shifted(content)));

        const std::vector<WideQuarantineEntry> entries = ListQuarantine(quarantine);
        ASSERT_EQ(1u, entries.size());
        // Expected values go through WideFromAnsi, so the check holds whatever character the
        // machine's code page gives 0xE9.
        const std::wstring wideOrigin = WideFromAnsi(origin);
        EXPECT_EQ(wideOrigin, entries[0].origin);
        EXPECT_EQ(1, RestoreQuarantined(quarantined, desktop));
        EXPECT_TRUE(ReadWide(wideOrigin) == content);
        // The ANSI form the panels still call lists it as before.
        const std::vector<QuarantineEntry> ansi = ListQuarantine(AnsiFromWide(quarantine).c_str());
        ASSERT_EQ(1u, ansi.size());
        EXPECT_EQ(AnsiFromWide(wideOrigin), ansi[0].origin);

        EXPECT_TRUE(DeleteFileForGood(wideOrigin));
        EXPECT_TRUE(EmptyQuarantine({quarantined}));
    }
}

TEST_F(WideQuarantineTest, DeletedOnlyWhenTheFileIsSeenToBeGone)
{
    const std::wstring source = usb + L"x\u4e00.exe";
    const std::wstring missing = usb + L"x\u4e01.exe";
    // The folder in this path does not exist, unlike the folder of `missing`.
    const std::wstring missingFolder = usb + L"\u041f\\x.exe";
    ASSERT_TRUE(WriteWide(source, "MZ"));
    EXPECT_FALSE(IsFileGone(source));
    EXPECT_TRUE(IsFileGone(missing));
    EXPECT_TRUE(IsFileGone(missingFolder));
    // A name the platform refuses is no proof that the file is gone.
    EXPECT_FALSE(IsFileGone(usb + L"bad\"name?.exe"));

    // Emptying counts a file that stays (held open without sharing) as not deleted.
    const HANDLE held = CreateFileW(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_FALSE(EmptyQuarantine({source}));
    EXPECT_FALSE(DeleteFileForGood(source));
    CloseHandle(held);
    EXPECT_EQ("MZ", ReadWide(source));
    // An absent path counts as emptied, so a list of one deletable file and one missing file
    // succeeds.
    EXPECT_TRUE(EmptyQuarantine({source, missing}));
}

// The copy's temporary name is made in the store's own folder, whatever its
// length: a program folder past the ordinary limit quarantines as any other,
// and leaves nothing but its entry. (Windows' GetTempFileNameW refuses such a
// folder; Wine's does not, so here this guards the path, not that call.)
TEST_F(WideQuarantineTest, ProgramFolderPastTheOrdinaryLimitKeepsCopies)
{
    // 240 letters put deepQuarantine at or past MAX_PATH whatever base's length, which the next
    // line asserts.
    const std::wstring deepProgram = base + std::wstring(240, L'p') + L"\\";
    const std::wstring deepQuarantine = deepProgram + L"quarantine\\";
    ASSERT_GE(deepQuarantine.size(), static_cast<size_t>(MAX_PATH));
    // The folder is made through L, since its path is too long to be made in the ordinary form.
    ASSERT_TRUE(CreateDirectoryW(L(deepProgram).c_str(), nullptr));
    const std::wstring source = usb + L"x\u4e00.exe";
    ASSERT_TRUE(WriteWide(source, "MZ"));

    EXPECT_TRUE(QuarantineFile(source, deepProgram));
    const std::vector<WideQuarantineEntry> entries = ListQuarantine(deepQuarantine);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(source, entries[0].origin);
    // Exactly one name: the copy, with no temporary file left beside it.
    EXPECT_EQ(std::vector<std::wstring>{L"x\u4e00.exe.tw"}, NamesIn(deepQuarantine));

    EXPECT_TRUE(EmptyQuarantine({entries[0].path}));
    // Removal needs the same long form the folders were made with.
    RemoveDirectoryW(L(deepQuarantine).c_str());
    RemoveDirectoryW(L(deepProgram).c_str());
}

} // namespace
