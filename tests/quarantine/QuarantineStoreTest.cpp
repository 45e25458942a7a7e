/*
 * Tests the quarantine store through its public calls. QuarantineFile moves a file into a
 * "quarantine" subfolder of a program folder, storing it as a header (signature, origin path,
 * CRLF) followed by byte-shifted content. ReadQuarantineOrigin and ListQuarantine read those
 * headers back, and RestoreQuarantined writes the content to its origin or to a desktop folder.
 * Each fixture test builds its own folders inside a TempFolder, so no state carries between tests.
 * Several tests pass a QuarantineCalls with replaced flush, close, delete or write calls to watch
 * or force the steps copy, flush, close, then delete the source.
 */
#include "quarantine/QuarantineStore.h"

#include "framework/Strings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <thread>

namespace {

// Returned by Content when a file cannot be read, so an absent file compares unequal to an empty
// file, whose content is "".
const std::string Missing = "<missing>";

std::string Content(const std::string& path)
{
    std::string content;
    return ReadTestFile(path, &content) ? content : Missing;
}

bool Exists(const std::string& path)
{
    // Also true for folders, because GetFileAttributesA succeeds for any existing path; the
    // refused-case test relies on this when the source is a folder.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Shifted(const std::string& plain)
{
    std::string shifted = plain;
    // Adds ScrambleShift to each byte as an unsigned value, and the cast back to char wraps modulo
    // 256; the first test expects 0x7F and 0xFF to wrap to 0x00 and 0x80.
    for (char& c : shifted)
        c = static_cast<char>(static_cast<BYTE>(c) + ScrambleShift);
    return shifted;
}

std::string Header(const std::string& origin)
{
    // Rebuilds the stored header byte for byte: signature, the origin exactly as passed, then
    // CRLF, with no terminating null.
    return std::string(QuarantineSignature) + origin + "\r\n";
}

std::string EveryByteValue(size_t rounds)
{
    // Yields 256 × rounds bytes, each round running 0 to 255 in order, so NUL, CR and LF all occur
    // inside the content.
    std::string bytes;
    for (size_t r = 0; r < rounds; ++r)
        for (int value = 0; value < 256; ++value)
            bytes += static_cast<char>(value);
    return bytes;
}

// A folder layout per test: the program folder (whose "quarantine" subfolder
// the store uses), a stand-in USB drive and a desktop.
class QuarantineStoreTest : public testing::Test {
public:
    void SetUp() override
    {
        // The quarantine folder is deliberately not created here; tests expect the store to create
        // it on first use.
        ASSERT_TRUE(CreateDirectoryA(program.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(usb.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(desktop.c_str(), nullptr));
    }

    // Lists the fixture's own quarantine folder, so every test sees only the entries it made.
    std::vector<QuarantineEntry> Entries() const { return ListQuarantine(quarantine.c_str()); }

    TempFolder temp;
    // Members are initialised in declaration order, so temp exists before these paths are derived
    // from it; program and quarantine end in a backslash.
    const std::string program = temp / "program\\";
    const std::string quarantine = program + "quarantine\\";
    const std::string usb = temp / "usb\\";
    // No trailing backslash, so tests append "\\" themselves; one placement case passes the folder
    // with a backslash to cover both forms.
    const std::string desktop = temp / "desktop";
};

TEST_F(QuarantineStoreTest, WritesSignatureOriginLineEndAndShiftedContentThenDeletesSource)
{
    const std::string source = usb + "autorun.inf";
    const std::string content = "[autorun]\r\nopen=run.exe\r\n\x7F\xFF";
    // The source is hidden, system and read-only, and the test still expects it to be gone
    // afterwards, so quarantining must get past these attributes.
    ASSERT_TRUE(WriteTestFile(source, content, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY));

    ASSERT_TRUE(QuarantineFile(source.c_str(), program.c_str()));

    EXPECT_FALSE(Exists(source));
    // The stored name is the source's full file name, extension included, with ".tw" appended.
    const std::string stored = Content(quarantine + "autorun.inf.tw");
    // Uses the literal signature rather than QuarantineSignature, which pins the constant's value
    // as well as the layout.
    EXPECT_EQ("tarnwick" + source + "\r\n" + Shifted(content), stored);
    // '[' 0x5B, 0x7F and 0xFF as stored.
    EXPECT_EQ("\xDC", stored.substr(Header(source).size(), 1));
    EXPECT_EQ(std::string("\x00\x80", 2), stored.substr(stored.size() - 2));
}

struct RoundTripCase {
    const char* name;
    std::string content;
};

TEST_F(QuarantineStoreTest, QuarantinedFileRestoresByteForByte)
{
    // "odd.bin" is 256 + 24 + 3 = 283 bytes, which is 35 eight-byte words and 3 bytes left over.
    // The large case uses 2 × ScrambleBlockLength / 256 + 1 rounds, which is more than two blocks,
    // plus "tail".
    const RoundTripCase cases[] = {
        {"empty.inf", ""},
        {"bytes.bin", EveryByteValue(3)},
        // The top values again in the last eight-byte word and the last bytes.
        {"odd.bin", EveryByteValue(1) + EveryByteValue(1).substr(232) + "\xFF\x80\x7F"},
        // Begins like a quarantine file: still wrapped, so the drive loses it.
        {"signature.exe", "tarnwick"},
        {"fakeheader.exe", "tarnwickC:\\elsewhere.exe\r\n" + EveryByteValue(1)},
        // Crosses block boundaries.
        {"large.dat", EveryByteValue(2 * ScrambleBlockLength / 256 + 1) + "tail"},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = usb + c.name;
        // The quarantined name is the plain name plus ".tw", since each case uses a distinct name
        // in an empty folder.
        const std::string quarantined = quarantine + c.name + ".tw";
        ASSERT_TRUE(WriteTestFile(source, c.content));

        ASSERT_TRUE(QuarantineFile(source.c_str(), program.c_str()));
        EXPECT_FALSE(Exists(source));
        const std::string stored = Content(quarantined);
        // Scrambling keeps the length: the stored size is the header plus exactly the content
        // size. For "signature.exe" that is the header plus 8 bytes.
        EXPECT_EQ(Header(source).size() + c.content.size(), stored.size());
        char origin[QuarantinePathLength] = {};
        ASSERT_TRUE(ReadQuarantineOrigin(quarantined.c_str(), origin));
        EXPECT_EQ(source, origin);

        // A result of 1 means the file was written at its origin; that path is free because
        // quarantining deleted the source.
        EXPECT_EQ(1, RestoreQuarantined(quarantined.c_str(), desktop.c_str()));
        // Compares with == so a failure prints only the two sizes instead of the binary content.
        EXPECT_TRUE(Content(source) == c.content) << "restored " << Content(source).size() << " bytes of "
                                                  << c.content.size();
        // Restoring only reads: the quarantine file must stay byte-identical so it can be restored
        // again.
        EXPECT_TRUE(Content(quarantined) == stored) << "the restore changed the quarantine file";
    }
}

TEST_F(QuarantineStoreTest, SameNameTakesTheNextFreeNameAndEachRestoresToItsOrigin)
{
    const char* const drives[] = {"E\\", "F\\", "G\\"};
    // The second and third copies get "(2)" and "(3)" inserted after the full original name and
    // before ".tw".
    const char* const names[] = {"autorun.inf.tw", "autorun.inf(2).tw", "autorun.inf(3).tw"};
    for (const char* drive : drives) {
        const std::string folder = usb + drive;
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        ASSERT_TRUE(WriteTestFile(folder + "autorun.inf", std::string("from ") + drive));
        ASSERT_TRUE(QuarantineFile((folder + "autorun.inf").c_str(), program.c_str())) << drive;
    }
    // The names were taken in quarantine order, so names[i] must carry the origin of drives[i].
    for (size_t i = 0; i < 3; ++i) {
        char origin[QuarantinePathLength] = {};
        EXPECT_TRUE(ReadQuarantineOrigin((quarantine + names[i]).c_str(), origin)) << names[i];
        EXPECT_EQ(usb + drives[i] + "autorun.inf", origin) << names[i];
    }
    EXPECT_EQ(3u, Entries().size());
    for (size_t i = 0; i < 3; ++i) {
        // Each restore goes to its own origin, which is free again because the sources were
        // deleted.
        EXPECT_EQ(1, RestoreQuarantined((quarantine + names[i]).c_str(), desktop.c_str())) << names[i];
        EXPECT_EQ(std::string("from ") + drives[i], Content(usb + drives[i] + "autorun.inf"));
    }
}

TEST_F(QuarantineStoreTest, ConcurrentQuarantinesOfTheSameNameKeepEveryFile)
{
    constexpr int Count = 8;
    std::vector<std::string> sources;
    for (int i = 0; i < Count; ++i) {
        const std::string folder = usb + std::to_string(i) + "\\";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        sources.push_back(folder + "autorun.inf");
        ASSERT_TRUE(WriteTestFile(sources.back(), "drive " + std::to_string(i)));
    }
    // The quarantine folder does not exist yet: the threads also race to create it.
    HANDLE start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Each thread writes only its own slot, and the slots are read only after every join.
    bool results[Count] = {};
    std::vector<std::thread> threads;
    // The lambda captures i by value; everything else is captured by reference and stays alive
    // until the joins below.
    for (int i = 0; i < Count; ++i)
        threads.emplace_back([&, i] {
            // The event is manual-reset, so one SetEvent releases all waiting threads together and
            // their calls overlap.
            WaitForSingleObject(start, INFINITE);
            results[i] = QuarantineFile(sources[i].c_str(), program.c_str());
        });
    SetEvent(start);
    for (std::thread& t : threads)
        t.join();
    CloseHandle(start);

    for (int i = 0; i < Count; ++i)
        EXPECT_TRUE(results[i]) << sources[i];
    std::set<std::string> origins;
    // Comparing the set of origins with the set of sources shows that none of the eight same-named
    // copies overwrote another or went missing.
    for (const QuarantineEntry& entry : Entries()) {
        origins.insert(entry.origin);
        EXPECT_EQ(1, RestoreQuarantined(entry.path.c_str(), desktop.c_str())) << entry.path;
    }
    EXPECT_EQ(std::set<std::string>(sources.begin(), sources.end()), origins);
    // The content check shows that each restore went back to its own numbered folder.
    for (int i = 0; i < Count; ++i)
        EXPECT_EQ("drive " + std::to_string(i), Content(sources[i]));
}

struct RefusedCase {
    const char* name;
    // Prepares the case in the test's folders; returns the path to quarantine.
    std::function<std::string(QuarantineStoreTest&, HANDLE* held)> prepare;
};

TEST_F(QuarantineStoreTest, FileWithoutCopyStaysAndReportsFalse)
{
    const std::string content = "[autorun]";
    // The "quarantine is a plain file" case blocks creation of the quarantine folder with a file
    // of that name. The held-handle case shares read, write and delete, so sharing does not stop
    // the store opening the file, yet the call must still report false and keep the file.
    const RefusedCase cases[] = {
        {"missing file", [&](QuarantineStoreTest& t, HANDLE*) { return t.usb + "absent.inf"; }},
        {"folder", [&](QuarantineStoreTest& t, HANDLE*) {
             CreateDirectoryA((t.usb + "dir.inf").c_str(), nullptr);
             return t.usb + "dir.inf";
         }},
        {"quarantine is a plain file", [&](QuarantineStoreTest& t, HANDLE*) {
             WriteTestFile(t.program + "quarantine", "in the way");
             WriteTestFile(t.usb + "autorun.inf", content);
             return t.usb + "autorun.inf";
         }},
        {"held open by another handle", [&](QuarantineStoreTest& t, HANDLE* held) {
             WriteTestFile(t.usb + "autorun.inf", content);
             *held = CreateFileA((t.usb + "autorun.inf").c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
             return t.usb + "autorun.inf";
         }},
        // Only the ANSI form has a limit: its callers hold 256-byte buffers.
        {"origin does not fit the ANSI buffer", [&](QuarantineStoreTest& t, HANDLE*) {
             // The folder is usb plus 200 'd' plus a backslash, and the name pads the whole path
             // to exactly 256 bytes. That is one byte more than a 256-byte buffer can hold with
             // its null.
             const std::string folder = t.usb + std::string(200, 'd') + "\\";
             CreateDirectoryA(folder.c_str(), nullptr);
             const std::string path = folder + std::string(256 - folder.size(), 'n');
             WriteTestFile(path, content);
             return path;
         }},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        QuarantineStoreTest& t = *this;
        HANDLE held = INVALID_HANDLE_VALUE;
        const std::string source = c.prepare(t, &held);
        // Recorded before the call, so the checks can tell the missing-file case from a file the
        // call wrongly removed.
        const bool existed = Exists(source);

        EXPECT_FALSE(QuarantineFile(source.c_str(), program.c_str()));

        // Content is compared only for plain files that existed; a folder has no content to
        // compare.
        if (existed && !(GetFileAttributesA(source.c_str()) & FILE_ATTRIBUTE_DIRECTORY)) {
            EXPECT_EQ(content, Content(source));
        }
        EXPECT_EQ(existed, Exists(source));
        // No refused case may leave a listable entry, not even a partial copy.
        EXPECT_EQ(0u, Entries().size());
        // The held handle is closed before the cleanup so the cleanup's deletion is not blocked by
        // it.
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        // Cleanup clears attributes, tries removal as both a file and a folder (a case may create
        // either), and deletes the blocking "quarantine" file so the next case starts from a free
        // folder.
        SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(source.c_str());
        RemoveDirectoryA(source.c_str());
        DeleteFileA((program + "quarantine").c_str());
    }
    // A null and an empty source path are both refused.
    EXPECT_FALSE(QuarantineFile(nullptr, program.c_str()));
    EXPECT_FALSE(QuarantineFile("", program.c_str()));
}

// Every file in `folder`, whatever its name or content.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    // folder must end in a backslash because "*" is appended directly; if the folder is missing
    // the search fails and an empty set is returned.
    const HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // Directories are skipped, including "." and "..", so only plain files are counted.
    do
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            names.insert(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

TEST_F(QuarantineStoreTest, CopyIsCompleteFlushedAndClosedBeforeTheSourceIsDeleted)
{
    const std::string source = usb + "autorun.inf";
    const std::string content = "[autorun]\r\nopen=run.exe\r\n";
    ASSERT_TRUE(WriteTestFile(source, content));
    std::vector<std::string> order;
    QuarantineCalls calls;
    // Records the file size at flush time, which must already be the whole header plus scrambled
    // content.
    calls.flushFile = [&](HANDLE file) {
        LARGE_INTEGER size = {};
        GetFileSizeEx(file, &size);
        order.push_back("flush " + std::to_string(size.QuadPart) + " bytes");
        return FlushFileBuffers(file);
    };
    calls.closeFile = [&](HANDLE file) {
        order.push_back("close");
        return CloseHandle(file);
    };
    calls.deleteFile = [&](const wchar_t* path) {
        // The copy reads back whole only once it is closed: it is opened without sharing.
        order.push_back("delete " + AnsiFromWide(path) + " beside " + Content(quarantine + "autorun.inf.tw"));
        return DeleteFileW(path);
    };

    // Only these three calls are replaced; the test passes calls as the third argument.
    EXPECT_TRUE(QuarantineFile(source.c_str(), program.c_str(), calls));

    // The copy as it must look on disk; its size and content are checked in the recorded steps.
    const std::string copy = Header(source) + Shifted(content);
    // The exact sequence also shows there is exactly one flush, one close and one delete, in that
    // order, with the copy whole at the moment of deletion.
    EXPECT_EQ((std::vector<std::string>{"flush " + std::to_string(copy.size()) + " bytes", "close",
                                        "delete " + source + " beside " + copy}),
              order);
    EXPECT_FALSE(Exists(source));
}

// A copy gets its quarantine name only once it is whole on disk: while it is
// written the folder holds nothing that lists, so a crash or Quit mid-copy
// leaves no entry; and what such a crash leaves behind, a file of the
// temporary name with a header and part of the content, is never listed and
// blocks no later quarantine.
TEST_F(QuarantineStoreTest, CopyUnderWayNeverListsAndItsLeftoverBlocksNothing)
{
    const std::string source = usb + "setup.exe";
    // 1024 bytes of content, written through writeFile after the header.
    const std::string content = EveryByteValue(4);
    ASSERT_TRUE(WriteTestFile(source, content));
    std::set<std::string> filesMidCopy;
    std::vector<QuarantineEntry> entriesMidCopy;
    QuarantineCalls failing;
    // Counts calls to writeFile, so only the first (the header) goes through.
    int writes = 0;
    failing.writeFile = [&](HANDLE file, const BYTE* data, DWORD length) {
        // The header is written; the content's first block fails.
        if (++writes == 1)
            return WriteAll(file, data, length);
        // Both snapshots are taken inside the failing write, while the partly written copy exists
        // on disk.
        filesMidCopy = FilesIn(quarantine);
        entriesMidCopy = Entries();
        return FALSE;
    };
    EXPECT_FALSE(QuarantineFile(source.c_str(), program.c_str(), failing));
    // A failed copy leaves the source untouched.
    EXPECT_EQ(content, Content(source));
    ASSERT_EQ(1u, filesMidCopy.size());
    const std::string temporaryName = *filesMidCopy.begin();
    // The temporary name must not end in ".tw", which is what keeps it out of the listing.
    EXPECT_FALSE(temporaryName.size() >= 3 && temporaryName.compare(temporaryName.size() - 3, 3, ".tw") == 0)
        << temporaryName;
    // The message is streamed only when the check fails, and then the vector is non-empty, so
    // front() has an element.
    EXPECT_TRUE(entriesMidCopy.empty()) << entriesMidCopy.front().path;
    EXPECT_TRUE(FilesIn(quarantine).empty()) << "the failed copy is removed";

    // Recreates what a crash would leave under the temporary name: a header and only part of the
    // content.
    ASSERT_TRUE(WriteTestFile(quarantine + temporaryName, Header(source) + Shifted("MZ")));
    // A later quarantine must succeed even though a file of that temporary name now exists.
    EXPECT_TRUE(QuarantineFile(source.c_str(), program.c_str()));
    const std::vector<QuarantineEntry> entries = Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(source, entries[0].origin);
    EXPECT_EQ(quarantine + "setup.exe.tw", entries[0].path);
    EXPECT_EQ(Header(source) + Shifted(content), Content(entries[0].path));
    // The leftover is neither removed nor listed, and the real copy takes the plain name.
    EXPECT_EQ((std::set<std::string>{temporaryName, "setup.exe.tw"}), FilesIn(quarantine));
}

struct KeptCase {
    const char* name;
    // Replaces calls of the store; a handle left in `held` is closed after the case.
    std::function<void(QuarantineCalls*, HANDLE* held, DWORD* deleteError)> prepare;
};

TEST_F(QuarantineStoreTest, FileThatStaysLeavesNoCopyHoweverOftenItIsTried)
{
    // The close case really closes the handle but reports failure. The open-file case opens the
    // file once, sharing only read, so every DeleteFileW fails and records its error; the handle
    // is reused across all three attempts.
    const KeptCase cases[] = {
        {"the copy cannot be flushed",
         [](QuarantineCalls* calls, HANDLE*, DWORD*) { calls->flushFile = [](HANDLE) { return FALSE; }; }},
        {"the copy cannot be closed", [](QuarantineCalls* calls, HANDLE*, DWORD*) {
             calls->closeFile = [](HANDLE file) {
                 CloseHandle(file);
                 return FALSE;
             };
         }},
        {"another program opens the file once it is copied", [](QuarantineCalls* calls, HANDLE* held, DWORD* error) {
             calls->deleteFile = [held, error](const wchar_t* path) {
                 if (*held == INVALID_HANDLE_VALUE)
                     *held = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
                 const BOOL deleted = DeleteFileW(path);
                 *error = GetLastError();
                 return deleted;
             };
         }},
        // As Wine's deletion does for a file the file system keeps (immutable).
        {"the deletion reports success and leaves the file", [](QuarantineCalls* calls, HANDLE*, DWORD*) {
             // Claims success without deleting, so the store must notice the file is still there.
             calls->deleteFile = [](const wchar_t*) { return TRUE; };
         }},
    };
    const std::string source = usb + "autorun.inf";
    const std::string content = "[autorun]";
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteTestFile(source, content, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        QuarantineCalls calls;
        HANDLE held = INVALID_HANDLE_VALUE;
        // Starts at the value checked after the attempts, so cases that never call the delete hook
        // pass that check. The open-file case must produce the same value itself.
        DWORD deleteError = ERROR_SHARING_VIOLATION;
        c.prepare(&calls, &held, &deleteError);

        // Three attempts show that each failure removes its own copy, so nothing builds up between
        // tries.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            EXPECT_FALSE(QuarantineFile(source.c_str(), program.c_str(), calls)) << "attempt " << attempt;
            EXPECT_EQ(content, Content(source)) << "attempt " << attempt;
            EXPECT_EQ(std::set<std::string>{}, FilesIn(quarantine)) << "attempt " << attempt;
        }
        EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), deleteError);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);

        // Once the file can go, it takes the first name: none was used up.
        EXPECT_TRUE(QuarantineFile(source.c_str(), program.c_str()));
        // Only the plain name exists, so the failed attempts did not advance the free-name search.
        EXPECT_EQ(std::set<std::string>{"autorun.inf.tw"}, FilesIn(quarantine));
        // Empties the quarantine so the next case starts without a copy.
        RemoveTree(quarantine);
    }
}

struct ScrambleCase {
    const char* name;
    ScrambleDirection direction;
    const char* plain;       // relative to the test folder; null: none given
    const char* quarantined; // likewise
    std::function<void(const TempFolder&)> prepare;
    ScrambleResult expected;
};

// Calls ScrambleFile directly, with a fresh TempFolder per case, so each case starts with only
// what its prepare call creates.
TEST(ScrambleFile, ResultCodes)
{
    const auto Q = ScrambleDirection::Quarantining;
    const auto R = ScrambleDirection::Restoring;
    const auto plainFile = [](const TempFolder& t) { WriteTestFile(t / "plain.inf", "plain"); };
    const auto quarantineFile = [](const TempFolder& t) {
        // The header's origin differs from the plain path, and the restore case still expects
        // "plain.inf" to be written, so restoring uses the path it is given and not the stored
        // origin.
        WriteTestFile(t / "q.tw", Header("E:\\plain.inf") + Shifted("plain"));
    };
    const auto both = [&](const TempFolder& t) {
        plainFile(t);
        quarantineFile(t);
    };
    const auto nothing = [](const TempFolder&) {};
    // Both a signature in another case and an origin with no line end within 300 bytes are
    // reported as ScrambleNoSignature. An existing target on either side is refused rather than
    // overwritten.
    const ScrambleCase cases[] = {
        {"quarantine: written", Q, "plain.inf", "q.tw", plainFile, ScrambleWritten},
        {"quarantine: no plain path", Q, nullptr, "q.tw", plainFile, ScrambleMissingPath},
        {"quarantine: no quarantine path", Q, "plain.inf", nullptr, plainFile, ScrambleMissingPath},
        {"quarantine: plain file missing", Q, "plain.inf", "q.tw", nothing, ScramblePlainFailed},
        {"quarantine: quarantine file exists", Q, "plain.inf", "q.tw", both, ScrambleQuarantineFailed},
        {"quarantine: quarantine folder missing", Q, "plain.inf", "none\\q.tw", plainFile,
         ScrambleQuarantineFailed},
        {"restore: written", R, "plain.inf", "q.tw", quarantineFile, ScrambleWritten},
        {"restore: no plain path", R, nullptr, "q.tw", quarantineFile, ScrambleMissingPath},
        {"restore: no quarantine path", R, "plain.inf", nullptr, quarantineFile, ScrambleMissingPath},
        {"restore: quarantine file missing", R, "plain.inf", "q.tw", nothing, ScrambleQuarantineFailed},
        {"restore: plain file exists", R, "plain.inf", "q.tw", both, ScramblePlainFailed},
        {"restore: plain folder missing", R, "none\\plain.inf", "q.tw", quarantineFile, ScramblePlainFailed},
        {"restore: no signature", R, "plain.inf", "q.tw",
         [](const TempFolder& t) { WriteTestFile(t / "q.tw", "Tarnwick" + std::string("E:\\a\r\n")); },
         ScrambleNoSignature},
        {"restore: origin without line end", R, "plain.inf", "q.tw",
         [](const TempFolder& t) { WriteTestFile(t / "q.tw", "tarnwick" + std::string(300, 'a')); },
         ScrambleNoSignature},
    };
    for (const ScrambleCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        c.prepare(t);
        // With no path given, the empty string makes Content return Missing both before and after,
        // so the unchanged-side checks still hold.
        const std::string plain = c.plain ? t / c.plain : "";
        const std::string quarantined = c.quarantined ? t / c.quarantined : "";
        const std::string plainBefore = Content(plain);
        const std::string quarantinedBefore = Content(quarantined);

        // A case with no path passes nullptr, not an empty string.
        EXPECT_EQ(c.expected, ScrambleFile(c.plain ? plain.c_str() : nullptr,
                                           c.quarantined ? quarantined.c_str() : nullptr, c.direction));

        // Failures leave both sides as they were; no partial target remains.
        if (c.expected != ScrambleWritten) {
            EXPECT_EQ(plainBefore, Content(plain));
            EXPECT_EQ(quarantinedBefore, Content(quarantined));
        } else if (c.direction == Q) {
            EXPECT_EQ(Header(plain) + Shifted("plain"), Content(quarantined));
            EXPECT_EQ("plain", Content(plain));
        } else {
            EXPECT_EQ("plain", Content(plain));
            // Restoring leaves the quarantine file as it was.
            EXPECT_EQ(quarantinedBefore, Content(quarantined));
        }
    }
}

struct PlacementCase {
    const char* name;
    bool originOccupied;
    bool originFolderGone;
    bool desktopOccupied;
    const char* desktopSuffix; // appended to the desktop folder; null: no desktop
    // The checks below read 1 as restored to the origin, 2 as placed on the desktop, and 0 as
    // written nowhere.
    int expected;
};

TEST_F(QuarantineStoreTest, RestoreNeverReplacesAFile)
{
    // "drive gone" removes the origin's folder, so the file cannot go back and is placed on the
    // desktop. When both places are taken, or there is no desktop, nothing is written.
    const PlacementCase cases[] = {
        {"origin free", false, false, false, "", 1},
        {"origin occupied", true, false, false, "", 2},
        {"origin occupied, desktop with backslash", true, false, false, "\\", 2},
        {"drive gone", false, true, false, "", 2},
        {"both occupied", true, false, true, "", 0},
        {"origin occupied, no desktop", true, false, false, nullptr, 0},
    };
    const std::string drive = usb + "E\\";
    const std::string origin = drive + "autorun.inf";
    const std::string onDesktop = desktop + "\\autorun.inf";
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The drive folder is recreated for each case because the previous case removed it.
        ASSERT_TRUE(CreateDirectoryA(drive.c_str(), nullptr));
        ASSERT_TRUE(WriteTestFile(origin, "threat"));
        ASSERT_TRUE(QuarantineFile(origin.c_str(), program.c_str()));
        const std::string quarantined = quarantine + "autorun.inf.tw";
        const std::string stored = Content(quarantined);
        if (c.originOccupied) {
            ASSERT_TRUE(WriteTestFile(origin, "occupant"));
        }
        if (c.originFolderGone) {
            ASSERT_TRUE(RemoveDirectoryA(drive.c_str()));
        }
        if (c.desktopOccupied) {
            ASSERT_TRUE(WriteTestFile(onDesktop, "desk"));
        }
        // "" passes the desktop without a trailing backslash, "\\" passes it with one, and null
        // passes no desktop at all.
        const std::string desktopFolder = c.desktopSuffix ? desktop + c.desktopSuffix : "";

        EXPECT_EQ(c.expected, RestoreQuarantined(quarantined.c_str(), c.desktopSuffix ? desktopFolder.c_str() : nullptr));

        // An occupied origin keeps "occupant", so the restore never replaced it.
        EXPECT_EQ(c.originFolderGone ? Missing : c.originOccupied ? "occupant" : "threat", Content(origin));
        // The desktop holds the threat only when the result is 2; an existing desktop file keeps
        // "desk".
        EXPECT_EQ(c.desktopOccupied ? "desk" : c.expected == 2 ? "threat" : Missing, Content(onDesktop));
        EXPECT_TRUE(stored == Content(quarantined)) << "the restore changed the quarantine file";
        RemoveTree(drive);
        RemoveTree(quarantine);
        DeleteFileA(onDesktop.c_str());
    }
}

struct HeaderCase {
    const char* name;
    std::string bytes;
    bool isEntry;
    std::string origin;
};

TEST_F(QuarantineStoreTest, OnlyAWellFormedHeaderMakesAnEntry)
{
    // 3 + 252 = 255 bytes, the longest origin that fits QuarantinePathLength with its terminating
    // null; one more byte is refused.
    const std::string longest = "E:\\" + std::string(252, 'a');
    // Only the first CRLF ends the origin, so line ends inside the content do no harm. An LF
    // inside the origin, or a CR not followed by LF, invalidates the header.
    const HeaderCase cases[] = {
        {"plain", Header("E:\\autorun.inf") + Shifted("x"), true, "E:\\autorun.inf"},
        {"line ends in the content", Header("E:\\a.inf") + "\r\n\r\n", true, "E:\\a.inf"},
        {"header only", Header("E:\\empty.inf"), true, "E:\\empty.inf"},
        {"origin of 255 bytes", Header(longest) + "x", true, longest},
        {"origin of 256 bytes", Header(longest + "b"), false, ""},
        {"300-byte origin without CR", "tarnwick" + std::string(300, 'a'), false, ""},
        {"CR without LF", "tarnwickE:\\a.inf\rxx", false, ""},
        {"LF before CR", "tarnwickE:\\a\n.inf\r\n", false, ""},
        {"signature in other case", "TARNWICKE:\\a.inf\r\n", false, ""},
        {"shorter than the signature", "tarn", false, ""},
        {"empty", "", false, ""},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CreateDirectoryA(quarantine.c_str(), nullptr));
        const std::string path = quarantine + "entry.tw";
        ASSERT_TRUE(WriteTestFile(path, c.bytes));
        // guard sits after origin; filling both with one byte value shows any write past
        // QuarantinePathLength, and on failure any write at all.
        struct {
            char origin[QuarantinePathLength];
            char guard[64];
        } buffer;
        std::memset(&buffer, 0x5C, sizeof buffer);

        EXPECT_EQ(c.isEntry, ReadQuarantineOrigin(path.c_str(), buffer.origin));

        EXPECT_EQ(std::string(sizeof buffer.guard, '\x5C'), std::string(buffer.guard, sizeof buffer.guard));
        if (c.isEntry) {
            EXPECT_EQ(c.origin, buffer.origin);
        } else {
            EXPECT_EQ(std::string(sizeof buffer.origin, '\x5C'), std::string(buffer.origin, sizeof buffer.origin))
                << "a failed read wrote the output";
        }
        // A file is listed exactly when its header reads as valid.
        EXPECT_EQ(c.isEntry ? 1u : 0u, Entries().size());
        if (!c.isEntry) {
            // A header that does not read is never restored: the result is 0 and the desktop must
            // stay empty.
            EXPECT_EQ(0, RestoreQuarantined(path.c_str(), desktop.c_str()));
            WIN32_FIND_DATAA data;
            const HANDLE find = FindFirstFileA((desktop + "\\*.*").c_str(), &data);
            // Names starting with '.' are skipped, which leaves out "." and "..".
            int count = 0;
            if (find != INVALID_HANDLE_VALUE) {
                do
                    count += data.cFileName[0] != '.';
                while (FindNextFileA(find, &data));
                FindClose(find);
            }
            EXPECT_EQ(0, count) << "a refused restore created a file";
        }
        // Reading, listing and the refused restore all leave the file's bytes unchanged.
        EXPECT_EQ(c.bytes, Content(path));
        RemoveTree(quarantine);
    }
    // Failed reads of an absent file and of a null path must leave the buffer as it was.
    char origin[QuarantinePathLength] = "untouched";
    EXPECT_FALSE(ReadQuarantineOrigin((quarantine + "absent.tw").c_str(), origin));
    EXPECT_FALSE(ReadQuarantineOrigin(nullptr, origin));
    EXPECT_STREQ("untouched", origin);
}

TEST_F(QuarantineStoreTest, ListsOnlyTwFilesWithAHeader)
{
    ASSERT_TRUE(CreateDirectoryA(quarantine.c_str(), nullptr));
    const std::string header = Header("E:\\autorun.inf");
    ASSERT_TRUE(WriteTestFile(quarantine + "good.tw", header));
    ASSERT_TRUE(WriteTestFile(quarantine + "UPPER.TW", Header("F:\\x.exe")));
    ASSERT_TRUE(WriteTestFile(quarantine + "renamed.txt", header));
    ASSERT_TRUE(WriteTestFile(quarantine + "renamed.tw.bak", header));
    ASSERT_TRUE(WriteTestFile(quarantine + "unsigned.tw", "E:\\autorun.inf\r\n"));
    // Only good.tw and UPPER.TW should be listed: the extension must be ".tw" in any case and the
    // header must be signed. A folder named like an entry is skipped.
    ASSERT_TRUE(CreateDirectoryA((quarantine + "folder.tw").c_str(), nullptr));

    std::set<std::string> listed;
    for (const QuarantineEntry& entry : Entries())
        listed.insert(entry.path + " <- " + entry.origin);
    EXPECT_EQ((std::set<std::string>{quarantine + "good.tw <- E:\\autorun.inf", quarantine + "UPPER.TW <- F:\\x.exe"}),
              listed);
}

TEST_F(QuarantineStoreTest, QuarantineFolderIsCreatedOnceAndThenReused)
{
    char folder[QuarantinePathLength] = {};
    // Returns the program folder plus "quarantine\\", creating the folder.
    ASSERT_TRUE(GetQuarantineFolder(program.c_str(), folder));
    EXPECT_EQ(quarantine, folder);
    ASSERT_TRUE(WriteTestFile(quarantine + "kept.tw", "kept"));

    char again[QuarantinePathLength] = {};
    // A second call reuses the existing folder and leaves its files in place.
    EXPECT_TRUE(GetQuarantineFolder(program.c_str(), again));
    EXPECT_EQ(quarantine, again);
    EXPECT_EQ("kept", Content(quarantine + "kept.tw"));
}

TEST_F(QuarantineStoreTest, QuarantineFolderFailuresLeaveTheOutputUntouched)
{
    ASSERT_TRUE(CreateDirectoryA((temp / "blocked\\").c_str(), nullptr));
    ASSERT_TRUE(WriteTestFile(temp / "blocked\\quarantine", "in the way"));
    // The folder name is sized so its path plus the 11 bytes of "quarantine\\" exceeds 256.
    const std::string tooLong = temp / (std::string(245 - temp.Path().size(), 'p') + "\\");
    ASSERT_TRUE(CreateDirectoryA(tooLong.c_str(), nullptr));
    // The cases are: blocked by a file named "quarantine", a program folder that was never
    // created, a path that is too long, and an empty path.
    const std::string cases[] = {temp / "blocked\\", temp / "absent\\", tooLong, ""};
    for (const std::string& programFolder : cases) {
        char folder[QuarantinePathLength] = "untouched";
        EXPECT_FALSE(GetQuarantineFolder(programFolder.c_str(), folder)) << programFolder;
        EXPECT_STREQ("untouched", folder) << programFolder;
    }
    // A null output buffer is refused.
    EXPECT_FALSE(GetQuarantineFolder(program.c_str(), nullptr));
}

TEST(GetProgramFolder, FolderOfTheRunningProgram)
{
    char folder[ProgramFolderLength] = {};
    ASSERT_TRUE(GetProgramFolder(folder));
    const std::string path = folder;
    ASSERT_FALSE(path.empty());
    // The folder ends in a backslash and contains the running test executable.
    EXPECT_EQ('\\', path.back()) << path;
    EXPECT_TRUE(Exists(path + "quarantine_tests.exe")) << path;
    // A null buffer is refused.
    EXPECT_FALSE(GetProgramFolder(static_cast<char*>(nullptr)));
}

} // namespace

namespace {

struct ForgedCase {
    const char* name;
    std::string origin;
    int expected;
    const char* onDesktop; // the file name expected on the desktop, or null
};

// A quarantine file is only a file: whoever can write into the folder can
// store any origin in it.
TEST_F(QuarantineStoreTest, ForgedOriginsAreNotWrittenTo)
{
    // A result of 2 places the file on the desktop under the origin's last component only. Origins
    // with forward slashes, ".." as the name, or a control character get 0 and are written
    // nowhere. Only a plain absolute path under usb is restored in place.
    const ForgedCase cases[] = {
        {"climbs out", usb + "sub\\..\\..\\escape.bat", 2, "escape.bat"},
        {"relative", "relative\\name.bat", 2, "name.bat"},
        {"network", "\\\\server\\share\\net.bat", 2, "net.bat"},
        {"verbatim", "\\\\?\\" + usb + "dots.\\verbatim.bat", 2, "verbatim.bat"},
        {"forward slashes", "C:/Windows/slash.bat", 0, nullptr},
        {"name climbs", usb + "..", 0, nullptr},
        {"control character", usb + "a\x01.bat", 0, nullptr},
        {"valid", usb + "valid.bat", 1, nullptr},
    };
    const std::string quarantined = quarantine + "forged.bat.tw";
    ASSERT_TRUE(CreateDirectoryA(quarantine.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((usb + "sub").c_str(), nullptr));
    for (const ForgedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the forged header directly, bypassing QuarantineFile, and overwrites it for each
        // case.
        ASSERT_TRUE(WriteTestFile(quarantined, Header(c.origin) + Shifted("payload")));
        EXPECT_EQ(c.expected, RestoreQuarantined(quarantined.c_str(), desktop.c_str()));
        // Only the valid case may create its origin; for every other case that path must not
        // exist.
        EXPECT_EQ(c.expected == 1 ? "payload" : Missing, Content(c.origin));
        if (c.onDesktop != nullptr) {
            EXPECT_EQ("payload", Content(desktop + "\\" + c.onDesktop));
            DeleteFileA((desktop + "\\" + c.onDesktop).c_str());
        }
        // Removes the valid case's restored file; for the others the deletion fails harmlessly.
        DeleteFileA(c.origin.c_str());
    }
    // usb is temp plus "usb\\", so "sub\\..\\..\\escape.bat" would resolve to temp\escape.bat; it
    // must not exist.
    EXPECT_EQ(Missing, Content(temp / "escape.bat"));
    EXPECT_EQ(Missing, Content(temp / "slash.bat"));
}

// The search for a free name goes on where the last one ended instead of
// trying every used number again; once the plain name is free again (the
// quarantine was emptied) it starts afresh.
TEST_F(QuarantineStoreTest, FreeNameSearchResumesWhereItEnded)
{
    // Each call quarantines a file with the same name but numbered content.
    auto quarantineOne = [&](int i) {
        const std::string source = usb + "index.js";
        ASSERT_TRUE(WriteTestFile(source, "module " + std::to_string(i)));
        ASSERT_TRUE(QuarantineFile(source.c_str(), program.c_str())) << i;
    };
    // Three calls take index.js.tw, index.js(2).tw and index.js(3).tw.
    for (int i = 0; i < 3; ++i)
        quarantineOne(i);
    // Deleting (2) opens a gap in the numbering.
    ASSERT_TRUE(DeleteFileA((quarantine + "index.js(2).tw").c_str()));
    quarantineOne(3);
    // The fourth copy takes (4), continuing after (3), and the gap at (2) stays unused.
    EXPECT_TRUE(Exists(quarantine + "index.js(4).tw"));
    EXPECT_FALSE(Exists(quarantine + "index.js(2).tw"));

    // With the folder emptied the plain name is free, so numbering restarts at .tw and then (2).
    RemoveTree(quarantine);
    quarantineOne(4);
    quarantineOne(5);
    EXPECT_TRUE(Exists(quarantine + "index.js.tw"));
    EXPECT_TRUE(Exists(quarantine + "index.js(2).tw"));
    EXPECT_EQ(2u, Entries().size());
}

} // namespace
