#include "quarantine/QuarantineStore.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

namespace {

constexpr char QuarantineFolderName[] = "quarantine";
constexpr char QuarantineExtension[] = ".tw";
constexpr size_t QuarantineExtensionLength = sizeof QuarantineExtension - 1;
// Begins the temporary name of a copy being written ("tw1A2B.tmp").
constexpr char TemporaryPrefix[] = "tw";

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }
    // Hands the handle over to the caller, who closes it.
    HANDLE Release()
    {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle;
    }
    void Close()
    {
        if (Valid())
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

HANDLE OpenExclusive(const char* path)
{
    return CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

HANDLE CreateNew(const char* path)
{
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Closes and deletes a target whose copy failed, so no truncated file is left.
void Discard(FileHandle& file, const char* path)
{
    file.Close();
    DeleteFileA(path);
}

bool HasText(const char* text)
{
    return text != nullptr && text[0] != '\0';
}

// True when `text` fits a buffer of `room` bytes with its terminator.
bool Fits(const char* text, size_t room)
{
    return strnlen(text, room) < room;
}

// Reads until `length` bytes or the end of the file.
bool ReadUpTo(HANDLE file, BYTE* buffer, DWORD length, DWORD* got)
{
    *got = 0;
    while (*got < length) {
        DWORD read = 0;
        if (!ReadFile(file, buffer + *got, length - *got, &read, nullptr))
            return false;
        if (read == 0)
            break;
        *got += read;
    }
    return true;
}

} // namespace

BOOL WriteAll(HANDLE file, const BYTE* data, DWORD length)
{
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(file, data, length, &written, nullptr) || written == 0)
            return false;
        data += written;
        length -= written;
    }
    return TRUE;
}

namespace {

enum class CopyFault { None, Read, Write };

// Copies from the current position of `from` to its end. The first read takes
// `firstLength` bytes, so that a copy that starts behind a header reads at
// block boundaries of the file from then on.
CopyFault CopyShifted(HANDLE from, HANDLE to, BYTE add, BYTE* buffer, const QuarantineWrite& write,
                      DWORD firstLength = ScrambleBlockLength)
{
    for (DWORD length = firstLength;; length = ScrambleBlockLength) {
        DWORD read = 0;
        if (!ReadFile(from, buffer, length, &read, nullptr))
            return CopyFault::Read;
        if (read == 0)
            return CopyFault::None;
        ShiftBytes(buffer, read, add);
        if (!write(to, buffer, read))
            return CopyFault::Write;
    }
}

std::unique_ptr<BYTE[]> NewBlock()
{
    return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[ScrambleBlockLength]);
}

// Reads the header of an open quarantine file; on success the file stands at
// the first content byte, `origin` holds the terminated origin and
// `headerLength` (when given) the header's length.
bool ReadHeader(HANDLE file, char* origin, DWORD* headerLength = nullptr)
{
    BYTE header[QuarantineHeaderMaxLength];
    DWORD got = 0;
    size_t originLength = 0;
    if (!ReadUpTo(file, header, sizeof header, &got) || !ParseQuarantineHeader(header, got, &originLength))
        return false;
    LARGE_INTEGER contentStart;
    contentStart.QuadPart = static_cast<LONGLONG>(QuarantineSignatureLength + originLength + 2);
    if (!SetFilePointerEx(file, contentStart, nullptr, FILE_BEGIN))
        return false;
    std::memcpy(origin, header + QuarantineSignatureLength, originLength);
    origin[originLength] = '\0';
    if (headerLength != nullptr)
        *headerLength = static_cast<DWORD>(contentStart.QuadPart);
    return true;
}

// Where the search for a free numbered name goes on, per folder and name.
// Without it the n-th quarantine of one name would try every used number
// again, and deleting a tree of files of one name would take quadratic time.
// Workers of several panels quarantine at once, hence the lock.
class NumberHints {
public:
    unsigned Next(const std::string& key)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto hint = m_next.find(key);
        return hint != m_next.end() ? hint->second : 2;
    }
    void Taken(const std::string& key, unsigned number)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The plain name was free: the folder was emptied, so count afresh.
        m_next[key] = number == 1 ? 2 : number + 1;
    }

private:
    std::mutex m_lock;
    std::map<std::string, unsigned> m_next;
};

NumberHints& TheNumberHints()
{
    static NumberHints hints;
    return hints;
}

std::string NumberHintKey(const char* folder, const char* name)
{
    std::string key = std::string(folder) + '|' + name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// The plain name is always tried first, so that an emptied quarantine starts
// again with it; after it, the search goes on where the last one ended.
unsigned NextNumberToTry(const char* folder, const char* name, unsigned tried)
{
    if (tried > 1)
        return tried + 1;
    const unsigned next = TheNumberHints().Next(NumberHintKey(folder, name));
    return next > 1 ? next : 2;
}

void RememberNumberTaken(const char* folder, const char* name, unsigned number)
{
    TheNumberHints().Taken(NumberHintKey(folder, name), number);
}

// A copy is written under a temporary name that the listing never takes (not
// "*.tw") and gets its quarantine name only once it is complete on disk, so a
// crash or Quit mid-copy leaves no entry. The platform picks a name no file
// has, so leftovers of an earlier crash never block a later copy.
HANDLE CreateTemporaryCopy(const char* folder, char* temporaryPath)
{
    char made[MAX_PATH];
    if (GetTempFileNameA(folder, TemporaryPrefix, 0, made) == 0)
        return INVALID_HANDLE_VALUE;
    if (!Fits(made, QuarantinePathLength)) {
        DeleteFileA(made);
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE file = CreateFileA(made, GENERIC_READ | GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileA(made);
        return INVALID_HANDLE_VALUE;
    }
    std::strcpy(temporaryPath, made);
    return file;
}

bool IsNameTaken(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// Renames the finished copy to `exactPath` when given, else to the first free
// name of `folder` and `name`. A rename never replaces a file, so two
// quarantines of the same name at once each take a name of their own.
bool GiveQuarantineName(const char* temporaryPath, const char* exactPath, const char* folder, const char* name,
                        char* quarantinePath)
{
    if (exactPath != nullptr) {
        if (!Fits(exactPath, QuarantinePathLength) || !MoveFileExA(temporaryPath, exactPath, 0))
            return false;
        std::strcpy(quarantinePath, exactPath);
        return true;
    }
    for (unsigned number = 1; number <= QuarantineNumberLimit; number = NextNumberToTry(folder, name, number)) {
        char candidate[QuarantinePathLength];
        if (!MakeQuarantinePath(folder, name, number, candidate))
            return false;
        if (MoveFileExA(temporaryPath, candidate, 0)) {
            RememberNumberTaken(folder, name, number);
            std::strcpy(quarantinePath, candidate);
            return true;
        }
        if (!IsNameTaken(GetLastError()))
            return false;
    }
    return false;
}

// The folder part of `path` with its trailing backslash, "." without one.
std::string FolderOf(const char* path)
{
    const char* lastBackslash = std::strrchr(path, '\\');
    return lastBackslash != nullptr ? std::string(path, lastBackslash + 1) : std::string(".");
}

// Writes the quarantine copy of `plainPath` (see GiveQuarantineName for its
// name), flushed to disk and closed; `writtenPath` (when given) gets its path.
ScrambleResult QuarantineCopy(const char* plainPath, const char* exactPath, const char* folder, const char* name,
                              const QuarantineCalls& calls, char* writtenPath = nullptr)
{
    // An origin that the header cannot hold could not be restored.
    BYTE header[QuarantineHeaderMaxLength];
    const size_t headerLength = MakeQuarantineHeader(plainPath, header);
    if (headerLength == 0)
        return ScramblePlainFailed;
    const std::unique_ptr<BYTE[]> buffer = NewBlock();
    if (!buffer)
        return ScrambleQuarantineFailed;
    FileHandle plain(OpenExclusive(plainPath));
    if (!plain.Valid())
        return ScramblePlainFailed;
    const std::string copyFolder = exactPath != nullptr ? FolderOf(exactPath) : std::string(folder);
    char temporaryPath[QuarantinePathLength];
    FileHandle quarantine(CreateTemporaryCopy(copyFolder.c_str(), temporaryPath));
    if (!quarantine.Valid())
        return ScrambleQuarantineFailed;

    if (!calls.writeFile(quarantine.Get(), header, static_cast<DWORD>(headerLength))) {
        Discard(quarantine, temporaryPath);
        return ScrambleQuarantineFailed;
    }
    const CopyFault fault = CopyShifted(plain.Get(), quarantine.Get(), ScrambleShift, buffer.get(), calls.writeFile);
    if (fault != CopyFault::None) {
        Discard(quarantine, temporaryPath);
        return fault == CopyFault::Read ? ScramblePlainFailed : ScrambleQuarantineFailed;
    }
    // The source is deleted next: its only copy must be on disk by then, and
    // a write error reported by the flush or the close means it is not.
    if (!calls.flushFile(quarantine.Get())) {
        Discard(quarantine, temporaryPath);
        return ScrambleQuarantineFailed;
    }
    if (!calls.closeFile(quarantine.Release())) {
        DeleteFileA(temporaryPath);
        return ScrambleQuarantineFailed;
    }
    char quarantinePath[QuarantinePathLength];
    if (!GiveQuarantineName(temporaryPath, exactPath, folder, name, quarantinePath)) {
        DeleteFileA(temporaryPath);
        return ScrambleQuarantineFailed;
    }
    if (writtenPath != nullptr)
        std::strcpy(writtenPath, quarantinePath);
    return ScrambleWritten;
}

ScrambleResult RestoreCopy(const char* plainPath, const char* quarantinePath)
{
    if (!Fits(plainPath, QuarantinePathLength))
        return ScramblePlainFailed;
    const std::unique_ptr<BYTE[]> buffer = NewBlock();
    if (!buffer)
        return ScramblePlainFailed;
    FileHandle quarantine(OpenExclusive(quarantinePath));
    if (!quarantine.Valid())
        return ScrambleQuarantineFailed;
    char origin[QuarantinePathLength];
    DWORD headerLength = 0;
    if (!ReadHeader(quarantine.Get(), origin, &headerLength))
        return ScrambleNoSignature;
    FileHandle plain(CreateNew(plainPath));
    if (!plain.Valid())
        return ScramblePlainFailed;
    switch (CopyShifted(quarantine.Get(), plain.Get(), static_cast<BYTE>(0x100 - ScrambleShift), buffer.get(),
                        WriteAll, ScrambleBlockLength - headerLength)) {
    case CopyFault::None:
        return ScrambleWritten;
    case CopyFault::Read:
        Discard(plain, plainPath);
        return ScrambleQuarantineFailed;
    case CopyFault::Write:
        break;
    }
    Discard(plain, plainPath);
    return ScramblePlainFailed;
}

bool IsFolder(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool EndsWithNoCase(const char* text, const char* ending)
{
    const size_t length = std::strlen(text);
    const size_t endingLength = std::strlen(ending);
    return length >= endingLength && lstrcmpiA(text + length - endingLength, ending) == 0;
}

} // namespace

ScrambleResult ScrambleFile(const char* plainPath, const char* quarantinePath, ScrambleDirection direction)
{
    if (!HasText(plainPath) || !HasText(quarantinePath))
        return ScrambleMissingPath;
    if (direction == ScrambleDirection::Quarantining)
        return QuarantineCopy(plainPath, quarantinePath, nullptr, nullptr, QuarantineCalls());
    return RestoreCopy(plainPath, quarantinePath);
}

bool QuarantineFile(const char* path)
{
    char programFolder[ProgramFolderLength];
    return GetProgramFolder(programFolder) && QuarantineFile(path, programFolder);
}

bool QuarantineFile(const char* path, const char* programFolder)
{
    return QuarantineFile(path, programFolder, QuarantineCalls());
}

bool QuarantineFile(const char* path, const char* programFolder, const QuarantineCalls& calls)
{
    if (!HasText(path) || !Fits(path, QuarantinePathLength))
        return false;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    char folder[QuarantinePathLength];
    char name[QuarantinePathLength];
    if (!GetQuarantineFolder(programFolder, folder) || !GetFileNamePart(path, name))
        return false;
    char copy[QuarantinePathLength];
    if (QuarantineCopy(path, nullptr, folder, name, calls, copy) != ScrambleWritten)
        return false;
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    const bool reported = calls.deleteFile(path) != FALSE;
    // A deletion can report success for a file it could not remove, so look.
    // A file still there keeps no copy, or every retry would add one; a file
    // that can no longer be seen (gone, or pending deletion) keeps its copy.
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        DeleteFileA(copy);
        return false;
    }
    return reported;
}

int RestoreQuarantined(const char* quarantinePath)
{
    char desktop[MAX_PATH];
    const bool haveDesktop = SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE) != FALSE;
    return RestoreQuarantined(quarantinePath, haveDesktop ? desktop : nullptr);
}

int RestoreQuarantined(const char* quarantinePath, const char* desktopFolder)
{
    if (!HasText(quarantinePath))
        return 0;
    char origin[QuarantinePathLength];
    if (!ReadQuarantineOrigin(quarantinePath, origin))
        return 0;
    if (IsRestorableOrigin(origin) &&
        ScrambleFile(origin, quarantinePath, ScrambleDirection::Restoring) == ScrambleWritten)
        return 1;
    char target[QuarantinePathLength];
    if (!MakeDesktopTarget(desktopFolder, origin, target))
        return 0;
    return ScrambleFile(target, quarantinePath, ScrambleDirection::Restoring) == ScrambleWritten ? 2 : 0;
}

bool ReadQuarantineOrigin(const char* quarantinePath, char* origin)
{
    if (!HasText(quarantinePath) || origin == nullptr)
        return false;
    FileHandle file(OpenExclusive(quarantinePath));
    char read[QuarantinePathLength];
    if (!file.Valid() || !ReadHeader(file.Get(), read))
        return false;
    std::strcpy(origin, read);
    return true;
}

bool GetQuarantineFolder(char* folder)
{
    char programFolder[ProgramFolderLength];
    return folder != nullptr && GetProgramFolder(programFolder) && GetQuarantineFolder(programFolder, folder);
}

bool GetQuarantineFolder(const char* programFolder, char* folder)
{
    if (!HasText(programFolder) || folder == nullptr)
        return false;
    char path[QuarantinePathLength];
    const int length = std::snprintf(path, sizeof path, "%s%s\\", programFolder, QuarantineFolderName);
    if (length < 0 || static_cast<size_t>(length) >= sizeof path)
        return false;
    // Another thread may create it between the look and the creation.
    if (!IsFolder(path) && !CreateDirectoryA(path, nullptr) && !IsFolder(path))
        return false;
    std::strcpy(folder, path);
    return true;
}

bool GetProgramFolder(char* folder)
{
    if (folder == nullptr)
        return false;
    char path[ProgramFolderLength];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A full buffer means the path was cut.
    if (length == 0 || length >= sizeof path)
        return false;
    char* lastBackslash = std::strrchr(path, '\\');
    if (lastBackslash == nullptr)
        return false;
    lastBackslash[1] = '\0';
    std::strcpy(folder, path);
    return true;
}

std::vector<QuarantineEntry> ListQuarantine(const char* folder)
{
    std::vector<QuarantineEntry> entries;
    if (!HasText(folder))
        return entries;
    const std::string root = folder;
    WIN32_FIND_DATAA data;
    const HANDLE find = FindFirstFileA((root + "*" + QuarantineExtension).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return entries;
    do {
        // The pattern can also match by a file's short name.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            !EndsWithNoCase(data.cFileName, QuarantineExtension) ||
            std::strlen(data.cFileName) <= QuarantineExtensionLength)
            continue;
        const std::string path = root + data.cFileName;
        char origin[QuarantinePathLength];
        if (ReadQuarantineOrigin(path.c_str(), origin))
            entries.push_back({origin, path});
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return entries;
}
