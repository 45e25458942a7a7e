// The quarantine store: scrambled copies of deleted threats in the folder
// "quarantine" beside the program, each with the path it came from, so that it
// can be put back. The file format and the rules for names and origins are in
// QuarantineRules.h.
#pragma once

#include "quarantine/QuarantineRules.h"

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Room of the program folder buffer.
constexpr size_t ProgramFolderLength = MAX_PATH;
// Bytes moved per read and write: large enough to copy at disk speed.
constexpr DWORD ScrambleBlockLength = 1 << 20;
// Highest number tried for a free quarantine name ("name(9999).tw").
constexpr unsigned QuarantineNumberLimit = 9999;

// Result of ScrambleFile. When a copy fails after the target was created, the
// partial target is removed again.
enum ScrambleResult {
    ScrambleWritten = 1,
    ScrambleMissingPath = 2,
    // Quarantining: the plain file cannot be opened or read. Restoring: it
    // cannot be created (it exists, or its folder is missing) or written.
    ScramblePlainFailed = 3,
    // Quarantining: the quarantine file cannot be created (it exists, or its
    // folder is missing), written, flushed or closed. Restoring: it cannot be opened or read.
    ScrambleQuarantineFailed = 4,
    // Restoring: the file has no readable header. Code 5 is not used: every
    // file is wrapped, one that begins with the signature as well.
    ScrambleNoSignature = 6,
};

enum class ScrambleDirection { Quarantining, Restoring };

// Every path below may be of any length the platform allows: paths of
// OrdinaryPathLimit characters and more go through their "\\?\" form inside,
// and are given and returned in their ordinary form. The ANSI forms (text of
// the ANSI code page) are thin wrappers for the callers that still list files
// with ANSI calls; a name they cannot spell reaches them as '?' and names no file.

// One copy between a plain file and a quarantine file. Neither target is ever
// replaced: both are created only if new. Quarantining opens the plain file
// without sharing, writes `plainPath` as the origin into a file of a
// temporary name (never listed), and gives it the quarantine name only once it
// is flushed to disk and closed; only then is the copy reported written.
ScrambleResult ScrambleFile(const std::wstring& plainPath, const std::wstring& quarantinePath,
                            ScrambleDirection direction);
ScrambleResult ScrambleFile(const char* plainPath, const char* quarantinePath, ScrambleDirection direction);

// Writes all `length` bytes to `file`; false on any error.
BOOL WriteAll(HANDLE file, const BYTE* data, DWORD length);
using QuarantineWrite = std::function<BOOL(HANDLE file, const BYTE* data, DWORD length)>;

// The platform calls on which keeping a quarantined file depends; tests put
// in their own to make them fail or to watch their order.
struct QuarantineCalls {
    // Writes the copy, header and content, block by block.
    QuarantineWrite writeFile = WriteAll;
    // Flushes and closes the written quarantine file.
    std::function<BOOL(HANDLE)> flushFile = FlushFileBuffers;
    std::function<BOOL(HANDLE)> closeFile = CloseHandle;
    // Deletes the source once its copy is on disk (the path in its long form).
    std::function<BOOL(const wchar_t*)> deleteFile = DeleteFileW;
};

// True only when a wide attribute read of `path` fails because the file or
// its folder is not there (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND): any
// other failure (a drive that is gone, a file pending deletion, no access)
// says nothing about whether the file was removed.
bool IsFileGone(const std::wstring& path);
// What tells one file from another on its volume, whatever name reaches it.
struct FileIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
};
// The identity of the file `path` opens now; false, with `identity`
// untouched, when it cannot be opened to ask.
bool FileIdentityOf(const std::wstring& path, FileIdentity* identity);
// Whether `path` now opens a file other than the one of `identity`. On a
// folder that holds names differing only in case (a stick written elsewhere),
// the name of a deleted file reaches its twin.
bool OpensAnotherFile(const std::wstring& path, const FileIdentity& identity);
// Sets the attributes of `path` to normal and deletes it; true only when
// IsFileGone then says so.
bool DeleteFileForGood(const std::wstring& path);

// Moves `path` into the quarantine: writes the copy under a temporary name
// that is never listed, flushes it to disk, renames it to the first free name
// of "<name>.tw", "<name>(2).tw", "<name>(3).tw", ... and only then deletes
// the file. True when the file is gone (IsFileGone) and its copy kept. A file
// of which no copy was written stays; a file that is still there after the
// deletion (refused, or reported done but not done) stays and its copy is
// removed again, so retries leave no copies behind; a file whose name then
// opens another file (OpensAnotherFile) is gone, its copy kept; a file whose absence
// cannot be confirmed keeps its copy and reports false. The second form works
// in `programFolder` (with trailing backslash) instead of the running
// program's folder.
bool QuarantineFile(const std::wstring& path);
bool QuarantineFile(const std::wstring& path, const std::wstring& programFolder);
bool QuarantineFile(const std::wstring& path, const std::wstring& programFolder, const QuarantineCalls& calls);
bool QuarantineFile(const char* path);
bool QuarantineFile(const char* path, const char* programFolder);
bool QuarantineFile(const char* path, const char* programFolder, const QuarantineCalls& calls);

// Restores a quarantine file to its origin, or onto the desktop under the
// origin's file name when the origin cannot be created. Returns 1 (origin),
// 2 (desktop) or 0 (neither). Never replaces a file; the quarantine file stays
// as it is. A stored origin is not trusted: only one that IsRestorableOrigin
// accepts is written to, and the desktop only under a name that
// IsPlainFileName accepts. The second form uses `desktopFolder` (empty or
// null: no desktop).
int RestoreQuarantined(const std::wstring& quarantinePath);
int RestoreQuarantined(const std::wstring& quarantinePath, const std::wstring& desktopFolder);
int RestoreQuarantined(const char* quarantinePath);
int RestoreQuarantined(const char* quarantinePath, const char* desktopFolder);

// The stored origin, in either form of header. False, with `origin`
// untouched, unless the file begins with a header ParseQuarantineHeader
// accepts. The ANSI form writes QuarantinePathLength bytes at most.
bool ReadQuarantineOrigin(const std::wstring& quarantinePath, std::wstring* origin);
bool ReadQuarantineOrigin(const char* quarantinePath, char* origin);

// The program folder followed by "quarantine\" in `folder`, creating the
// folder when it is missing. The second form takes the program folder (with
// trailing backslash). The ANSI forms write QuarantinePathLength bytes at most.
bool GetQuarantineFolder(std::wstring* folder);
bool GetQuarantineFolder(const std::wstring& programFolder, std::wstring* folder);
bool GetQuarantineFolder(char* folder);
bool GetQuarantineFolder(const char* programFolder, char* folder);

// The folder of the running executable with a trailing backslash, in `folder`
// (the ANSI form: ProgramFolderLength bytes).
bool GetProgramFolder(std::wstring* folder);
bool GetProgramFolder(char* folder);

struct WideQuarantineEntry {
    std::wstring origin;
    std::wstring path;
};
struct QuarantineEntry {
    std::string origin;
    std::string path;
};

// The entries of the quarantine folder `folder` (with trailing backslash): its
// "*.tw" files whose origin can be read, in the order the file system lists them.
std::vector<WideQuarantineEntry> ListQuarantine(const std::wstring& folder);
std::vector<QuarantineEntry> ListQuarantine(const char* folder);

// Deletes the quarantine files `paths`; true when every one is gone
// (DeleteFileForGood).
bool EmptyQuarantine(const std::vector<std::wstring>& paths);
