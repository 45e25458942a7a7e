#include "quarantine/QuarantineStore.h"

#include "framework/Strings.h"
#include "framework/WideText.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>
#include <cwchar>

namespace {

constexpr wchar_t QuarantineFolderName[] = L"quarantine";
constexpr wchar_t QuarantineExtension[] = L".tw";
constexpr size_t QuarantineExtensionLength = sizeof QuarantineExtension / sizeof(wchar_t) - 1;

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

// Every wide call takes its path through here.
std::wstring Long(const std::wstring& path)
{
    return LongPathForm(path);
}

HANDLE OpenExclusive(const std::wstring& path)
{
    return CreateFileW(Long(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                       nullptr);
}

HANDLE CreateNew(const std::wstring& path)
{
    return CreateFileW(Long(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

DWORD AttributesOf(const std::wstring& path)
{
    return GetFileAttributesW(Long(path).c_str());
}

// Closes and deletes a target whose copy failed, so no truncated file is left.
void Discard(FileHandle& file, const std::wstring& path)
{
    file.Close();
    DeleteFileW(Long(path).c_str());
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

// A path the wide calls can take: not empty, no zero unit inside, within the
// platform's limit.
bool IsUsablePath(const std::wstring& path)
{
    return !path.empty() && path.size() < QuarantineWidePathLength && path.find(L'\0') == std::wstring::npos;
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
// the first content byte, `origin` holds the origin and `headerLength` (when
// given) the header's length. A plain origin is ANSI text, as older versions
// wrote it. Most headers are plain and short: only a marked one that does not
// end within the first read is read further.
bool ReadHeader(HANDLE file, std::wstring* origin, DWORD* headerLength = nullptr)
{
    std::vector<BYTE> bytes(QuarantineHeaderMaxLength);
    DWORD got = 0;
    if (!ReadUpTo(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got))
        return false;
    QuarantineHeader header;
    bool parsed = ParseQuarantineHeader(bytes.data(), got, &header);
    if (!parsed && got == bytes.size() && bytes[QuarantineSignatureLength] == QuarantineUtf8Marker) {
        bytes.resize(QuarantineWideHeaderMaxLength);
        DWORD more = 0;
        if (!ReadUpTo(file, bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &more))
            return false;
        got += more;
        parsed = ParseQuarantineHeader(bytes.data(), got, &header);
    }
    if (!parsed)
        return false;
    const std::wstring read = header.marked ? header.origin : WideFromAnsi(header.plainOrigin);
    LARGE_INTEGER contentStart;
    contentStart.QuadPart = static_cast<LONGLONG>(header.length);
    if (!SetFilePointerEx(file, contentStart, nullptr, FILE_BEGIN))
        return false;
    *origin = read;
    if (headerLength != nullptr)
        *headerLength = static_cast<DWORD>(header.length);
    return true;
}

// Where the search for a free numbered name goes on, per folder and name.
// Without it the n-th quarantine of one name would try every used number
// again, and deleting a tree of files of one name would take quadratic time.
// Workers of several panels quarantine at once, hence the lock.
class NumberHints {
public:
    unsigned Next(const std::wstring& key)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto hint = m_next.find(key);
        return hint != m_next.end() ? hint->second : 2;
    }
    void Taken(const std::wstring& key, unsigned number)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The plain name was free: the folder was emptied, so count afresh.
        m_next[key] = number == 1 ? 2 : number + 1;
    }

private:
    std::mutex m_lock;
    std::map<std::wstring, unsigned> m_next;
};

NumberHints& TheNumberHints()
{
    static NumberHints hints;
    return hints;
}

// Only a hint: names that differ in other letters' case share a count or not,
// the search finds a free name either way.
std::wstring NumberHintKey(const std::wstring& folder, const std::wstring& name)
{
    std::wstring key = folder + L'|' + name;
    for (wchar_t& c : key)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return key;
}

// The plain name is always tried first, so that an emptied quarantine starts
// again with it; after it, the search goes on where the last one ended.
unsigned NextNumberToTry(const std::wstring& folder, const std::wstring& name, unsigned tried)
{
    if (tried > 1)
        return tried + 1;
    const unsigned next = TheNumberHints().Next(NumberHintKey(folder, name));
    return next > 1 ? next : 2;
}

void RememberNumberTaken(const std::wstring& folder, const std::wstring& name, unsigned number)
{
    TheNumberHints().Taken(NumberHintKey(folder, name), number);
}

// A copy is written under a temporary name that the listing never takes (not
// "*.tw") and gets its quarantine name only once it is complete on disk, so a
// crash or Quit mid-copy leaves no entry. The name is made here as
// GetTempFileNameW makes it (a 16-bit number from the tick count, the next one
// while a name is taken), because that call takes no folder longer than
// MAX_PATH - 14 and the store's folder may be longer. Only-if-new creation
// skips every name a file has, so leftovers of an earlier crash never block a
// later copy.
HANDLE CreateTemporaryCopy(const std::wstring& folder, std::wstring* temporaryPath)
{
    const unsigned start = GetTickCount() & 0xFFFF;
    for (unsigned step = 0; step <= 0xFFFF; ++step) {
        const unsigned number = (start + step) & 0xFFFF;
        if (number == 0)
            continue;
        wchar_t name[16];
        // The temporary name of a copy being written: "tw1A2B.tmp".
        std::swprintf(name, sizeof name / sizeof name[0], L"tw%04X.tmp", number);
        const std::wstring path = folder + name;
        if (!IsUsablePath(path))
            return INVALID_HANDLE_VALUE;
        const HANDLE file = CreateNew(path);
        if (file != INVALID_HANDLE_VALUE) {
            *temporaryPath = path;
            return file;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

bool IsNameTaken(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// Renames the finished copy to `exactPath` when given, else to the first free
// name of `folder` and `name`. A rename never replaces a file, so two
// quarantines of the same name at once each take a name of their own.
bool GiveQuarantineName(const std::wstring& temporaryPath, const std::wstring* exactPath, const std::wstring& folder,
                        const std::wstring& name, std::wstring* quarantinePath)
{
    const std::wstring from = Long(temporaryPath);
    if (exactPath != nullptr) {
        if (!IsUsablePath(*exactPath) || !MoveFileExW(from.c_str(), Long(*exactPath).c_str(), 0))
            return false;
        *quarantinePath = *exactPath;
        return true;
    }
    for (unsigned number = 1; number <= QuarantineNumberLimit; number = NextNumberToTry(folder, name, number)) {
        std::wstring candidate;
        if (!MakeQuarantinePath(folder, name, number, &candidate))
            return false;
        if (MoveFileExW(from.c_str(), Long(candidate).c_str(), 0)) {
            RememberNumberTaken(folder, name, number);
            *quarantinePath = candidate;
            return true;
        }
        if (!IsNameTaken(GetLastError()))
            return false;
    }
    return false;
}

// The folder part of `path` with its trailing backslash, ".\" without one.
std::wstring FolderOf(const std::wstring& path)
{
    const size_t lastBackslash = path.rfind(L'\\');
    return lastBackslash != std::wstring::npos ? path.substr(0, lastBackslash + 1) : std::wstring(L".\\");
}

// Writes the quarantine copy of `plainPath` (see GiveQuarantineName for its
// name), flushed to disk and closed; `writtenPath` (when given) gets its path.
ScrambleResult QuarantineCopy(const std::wstring& plainPath, const std::wstring* exactPath, const std::wstring& folder,
                              const std::wstring& name, const QuarantineCalls& calls,
                              std::wstring* writtenPath = nullptr)
{
    // An origin that the header cannot hold could not be restored.
    const std::string header = MakeQuarantineHeader(plainPath);
    if (header.empty())
        return ScramblePlainFailed;
    const std::unique_ptr<BYTE[]> buffer = NewBlock();
    if (!buffer)
        return ScrambleQuarantineFailed;
    FileHandle plain(OpenExclusive(plainPath));
    if (!plain.Valid())
        return ScramblePlainFailed;
    const std::wstring copyFolder = exactPath != nullptr ? FolderOf(*exactPath) : folder;
    std::wstring temporaryPath;
    FileHandle quarantine(CreateTemporaryCopy(copyFolder, &temporaryPath));
    if (!quarantine.Valid())
        return ScrambleQuarantineFailed;

    if (!calls.writeFile(quarantine.Get(), reinterpret_cast<const BYTE*>(header.data()),
                         static_cast<DWORD>(header.size()))) {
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
        DeleteFileW(Long(temporaryPath).c_str());
        return ScrambleQuarantineFailed;
    }
    std::wstring quarantinePath;
    if (!GiveQuarantineName(temporaryPath, exactPath, folder, name, &quarantinePath)) {
        DeleteFileW(Long(temporaryPath).c_str());
        return ScrambleQuarantineFailed;
    }
    if (writtenPath != nullptr)
        *writtenPath = quarantinePath;
    return ScrambleWritten;
}

ScrambleResult RestoreCopy(const std::wstring& plainPath, const std::wstring& quarantinePath)
{
    if (!IsUsablePath(plainPath))
        return ScramblePlainFailed;
    const std::unique_ptr<BYTE[]> buffer = NewBlock();
    if (!buffer)
        return ScramblePlainFailed;
    FileHandle quarantine(OpenExclusive(quarantinePath));
    if (!quarantine.Valid())
        return ScrambleQuarantineFailed;
    std::wstring origin;
    DWORD headerLength = 0;
    if (!ReadHeader(quarantine.Get(), &origin, &headerLength))
        return ScrambleNoSignature;
    FileHandle plain(CreateNew(plainPath));
    if (!plain.Valid())
        return ScramblePlainFailed;
    // A long marked header may pass the first block: then read whole blocks.
    const DWORD firstLength = headerLength < ScrambleBlockLength ? ScrambleBlockLength - headerLength
                                                                 : ScrambleBlockLength;
    switch (CopyShifted(quarantine.Get(), plain.Get(), static_cast<BYTE>(0x100 - ScrambleShift), buffer.get(),
                        WriteAll, firstLength)) {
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

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool EndsWithNoCase(const std::wstring& text, const wchar_t* ending)
{
    const size_t endingLength = std::wcslen(ending);
    return text.size() >= endingLength && lstrcmpiW(text.c_str() + text.size() - endingLength, ending) == 0;
}

std::wstring FileNamePart(const std::wstring& path)
{
    const size_t lastBackslash = path.rfind(L'\\');
    return lastBackslash == std::wstring::npos ? std::wstring() : path.substr(lastBackslash + 1);
}

// ANSI text to wide; a null text stays empty.
std::wstring Wide(const char* text)
{
    return text == nullptr ? std::wstring() : WideFromAnsi(text);
}

// Wide text to ANSI into a buffer of `room` bytes: false, with `out`
// untouched, when it does not fit.
bool CopyAnsi(const std::wstring& text, char* out, size_t room)
{
    const std::string ansi = AnsiFromWide(text);
    if (ansi.size() >= room)
        return false;
    std::memcpy(out, ansi.c_str(), ansi.size() + 1);
    return true;
}

} // namespace

ScrambleResult ScrambleFile(const std::wstring& plainPath, const std::wstring& quarantinePath,
                            ScrambleDirection direction)
{
    if (plainPath.empty() || quarantinePath.empty())
        return ScrambleMissingPath;
    if (direction == ScrambleDirection::Quarantining)
        return QuarantineCopy(plainPath, &quarantinePath, std::wstring(), std::wstring(), QuarantineCalls());
    return RestoreCopy(plainPath, quarantinePath);
}

ScrambleResult ScrambleFile(const char* plainPath, const char* quarantinePath, ScrambleDirection direction)
{
    if (!HasText(plainPath) || !HasText(quarantinePath))
        return ScrambleMissingPath;
    return ScrambleFile(Wide(plainPath), Wide(quarantinePath), direction);
}

bool IsFileGone(const std::wstring& path)
{
    if (AttributesOf(path) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool FileIdentityOf(const std::wstring& path, FileIdentity* identity)
{
    // Asking for attributes only: no sharing mode of another opener refuses it.
    FileHandle file(CreateFileW(Long(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!file.Valid() || !GetFileInformationByHandle(file.Get(), &information))
        return false;
    *identity = FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    return true;
}

bool OpensAnotherFile(const std::wstring& path, const FileIdentity& identity)
{
    FileIdentity now;
    return FileIdentityOf(path, &now) && (now.volume != identity.volume || now.indexHigh != identity.indexHigh ||
                                          now.indexLow != identity.indexLow);
}

bool DeleteFileForGood(const std::wstring& path)
{
    if (!IsUsablePath(path))
        return false;
    const std::wstring longPath = Long(path);
    SetFileAttributesW(longPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(longPath.c_str());
    // A deletion can be reported done for a file that is still there.
    return IsFileGone(path);
}

bool QuarantineFile(const std::wstring& path)
{
    std::wstring programFolder;
    return GetProgramFolder(&programFolder) && QuarantineFile(path, programFolder);
}

bool QuarantineFile(const std::wstring& path, const std::wstring& programFolder)
{
    return QuarantineFile(path, programFolder, QuarantineCalls());
}

bool QuarantineFile(const std::wstring& path, const std::wstring& programFolder, const QuarantineCalls& calls)
{
    if (!IsUsablePath(path))
        return false;
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    std::wstring folder;
    const std::wstring name = FileNamePart(path);
    if (name.empty() || name.size() >= QuarantinePathLength || !GetQuarantineFolder(programFolder, &folder))
        return false;
    FileIdentity identity;
    const bool identified = FileIdentityOf(path, &identity);
    std::wstring copy;
    if (QuarantineCopy(path, nullptr, folder, name, calls, &copy) != ScrambleWritten)
        return false;
    const std::wstring longPath = Long(path);
    SetFileAttributesW(longPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    const bool reported = calls.deleteFile(longPath.c_str()) != FALSE;
    // A deletion can report success for a file it could not remove, so look.
    // A file still there keeps no copy, or every retry would add one; a file
    // whose absence cannot be confirmed (pending deletion, its drive gone)
    // keeps its copy but is not reported deleted. A name that now opens
    // another file (its case twin) no longer reaches the deleted one, whose
    // copy is then all that is left of it.
    const bool twinAnswers = identified && OpensAnotherFile(path, identity);
    if (!twinAnswers && AttributesOf(path) != INVALID_FILE_ATTRIBUTES) {
        DeleteFileW(Long(copy).c_str());
        return false;
    }
    return reported && (twinAnswers || IsFileGone(path));
}

// The ANSI forms take only the paths the ANSI calls took: a caller that lists
// with them could not confirm afterwards that a longer one is gone.
bool QuarantineFile(const char* path)
{
    return HasText(path) && Fits(path, QuarantinePathLength) && QuarantineFile(Wide(path));
}

bool QuarantineFile(const char* path, const char* programFolder)
{
    return QuarantineFile(path, programFolder, QuarantineCalls());
}

bool QuarantineFile(const char* path, const char* programFolder, const QuarantineCalls& calls)
{
    if (!HasText(path) || !Fits(path, QuarantinePathLength) || !HasText(programFolder))
        return false;
    return QuarantineFile(Wide(path), Wide(programFolder), calls);
}

int RestoreQuarantined(const std::wstring& quarantinePath)
{
    wchar_t desktop[MAX_PATH];
    const bool haveDesktop = SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE) != FALSE;
    return RestoreQuarantined(quarantinePath, haveDesktop ? std::wstring(desktop) : std::wstring());
}

int RestoreQuarantined(const std::wstring& quarantinePath, const std::wstring& desktopFolder)
{
    if (quarantinePath.empty())
        return 0;
    std::wstring origin;
    if (!ReadQuarantineOrigin(quarantinePath, &origin))
        return 0;
    if (IsRestorableOrigin(origin.c_str()) &&
        ScrambleFile(origin, quarantinePath, ScrambleDirection::Restoring) == ScrambleWritten)
        return 1;
    std::wstring target;
    if (!MakeDesktopTarget(desktopFolder, origin.c_str(), &target))
        return 0;
    return ScrambleFile(target, quarantinePath, ScrambleDirection::Restoring) == ScrambleWritten ? 2 : 0;
}

int RestoreQuarantined(const char* quarantinePath)
{
    return HasText(quarantinePath) ? RestoreQuarantined(Wide(quarantinePath)) : 0;
}

int RestoreQuarantined(const char* quarantinePath, const char* desktopFolder)
{
    return HasText(quarantinePath) ? RestoreQuarantined(Wide(quarantinePath), Wide(desktopFolder)) : 0;
}

bool ReadQuarantineOrigin(const std::wstring& quarantinePath, std::wstring* origin)
{
    if (quarantinePath.empty() || origin == nullptr)
        return false;
    FileHandle file(OpenExclusive(quarantinePath));
    std::wstring read;
    if (!file.Valid() || !ReadHeader(file.Get(), &read))
        return false;
    *origin = read;
    return true;
}

bool ReadQuarantineOrigin(const char* quarantinePath, char* origin)
{
    std::wstring read;
    return HasText(quarantinePath) && origin != nullptr && ReadQuarantineOrigin(Wide(quarantinePath), &read) &&
           CopyAnsi(read, origin, QuarantinePathLength);
}

bool GetQuarantineFolder(std::wstring* folder)
{
    std::wstring programFolder;
    return folder != nullptr && GetProgramFolder(&programFolder) && GetQuarantineFolder(programFolder, folder);
}

bool GetQuarantineFolder(const std::wstring& programFolder, std::wstring* folder)
{
    if (programFolder.empty() || folder == nullptr)
        return false;
    const std::wstring path = programFolder + QuarantineFolderName + L"\\";
    if (!IsUsablePath(path))
        return false;
    // Another thread may create it between the look and the creation.
    if (!IsFolder(path) && !CreateDirectoryW(Long(path).c_str(), nullptr) && !IsFolder(path))
        return false;
    *folder = path;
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
    // The ANSI folder must fit the caller's buffer before anything is made.
    const std::string path = std::string(programFolder) + "quarantine\\";
    if (path.size() >= QuarantinePathLength)
        return false;
    std::wstring made;
    if (!GetQuarantineFolder(Wide(programFolder), &made))
        return false;
    std::strcpy(folder, path.c_str());
    return true;
}

bool GetProgramFolder(std::wstring* folder)
{
    if (folder == nullptr)
        return false;
    std::vector<wchar_t> path(QuarantineWidePathLength);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A full buffer means the path was cut.
    if (length == 0 || length >= path.size())
        return false;
    const std::wstring full = OrdinaryPathForm(std::wstring(path.data(), length));
    const size_t lastBackslash = full.rfind(L'\\');
    if (lastBackslash == std::wstring::npos)
        return false;
    *folder = full.substr(0, lastBackslash + 1);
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

std::vector<WideQuarantineEntry> ListQuarantine(const std::wstring& folder)
{
    std::vector<WideQuarantineEntry> entries;
    if (folder.empty())
        return entries;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(Long(folder + L"*" + QuarantineExtension).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const std::wstring name = data.cFileName;
        // The pattern can also match by a file's short name.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !EndsWithNoCase(name, QuarantineExtension) ||
            name.size() <= QuarantineExtensionLength)
            continue;
        const std::wstring path = folder + name;
        std::wstring origin;
        if (ReadQuarantineOrigin(path, &origin))
            entries.push_back({origin, path});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return entries;
}

std::vector<QuarantineEntry> ListQuarantine(const char* folder)
{
    std::vector<QuarantineEntry> entries;
    if (!HasText(folder))
        return entries;
    for (const WideQuarantineEntry& entry : ListQuarantine(Wide(folder)))
        entries.push_back({AnsiFromWide(entry.origin), AnsiFromWide(entry.path)});
    return entries;
}

bool EmptyQuarantine(const std::vector<std::wstring>& paths)
{
    bool allGone = true;
    for (const std::wstring& path : paths)
        if (!DeleteFileForGood(path))
            allGone = false;
    return allGone;
}
