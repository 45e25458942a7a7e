#include "panels/system/DiskCleanup.h"

#include "drives/DrivesRes.h"
#include "framework/Strings.h"
#include "panels/system/CleanupRules.h"
#include "panels/system/RepairPanelRes.h"

#include <shlobj.h>
#include <userenv.h>
#include <wininet.h>

#include <cstring>

namespace {

std::string WithBackslash(std::string path)
{
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path;
}

std::string Utf8(const wchar_t* text, int length)
{
    if (length <= 0)
        return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &utf8[0], size, nullptr, nullptr);
    return utf8;
}

// An ANSI path in the form final paths are compared in.
std::string Utf8FromAnsi(const std::string& text)
{
    const std::wstring wide = WideFromAnsi(text);
    return Utf8(wide.data(), static_cast<int>(wide.size()));
}

// Where an open file or folder really is, every link resolved, in plain form;
// empty when the system cannot say.
std::string FinalPathOf(HANDLE handle)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return std::string();
        if (length < buffer.size())
            return PlainFinalPath(Utf8(buffer.data(), static_cast<int>(length)));
        buffer.resize(length + 1);
    }
    return std::string();
}

// A folder opened to be listed. Without FILE_SHARE_DELETE: while it is open,
// nobody can rename it or put something else in its place.
HANDLE OpenFolder(const std::string& folder)
{
    return CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool IsReparsePoint(HANDLE handle)
{
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
        return true;
    return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// True when `folder` (a full drive path) or a folder on its way is a link, or
// one of them cannot be asked.
bool ReparsePointOnTheWay(const std::string& folder)
{
    if (folder.size() < 3 || folder[1] != ':' || folder[2] != '\\')
        return true;
    for (size_t separator = folder.find('\\', 3); separator != std::string::npos;
         separator = folder.find('\\', separator + 1)) {
        // Asked without the trailing backslash: with it, a link answers for its target.
        const DWORD attributes = GetFileAttributesA(folder.substr(0, separator).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return true;
    }
    return false;
}

// The final path of a folder, or empty when it cannot be opened.
std::string FinalFolderPath(const std::string& folder)
{
    HANDLE handle = CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::string();
    const std::string path = FinalPathOf(handle);
    CloseHandle(handle);
    return path;
}

// The same folder, spelled the same but for letter case and a trailing backslash.
bool SameFolder(const std::string& a, const std::string& b)
{
    return IsWithinFolder(a, b) && IsWithinFolder(b, a);
}

// Opens the file at `path` itself, never what a link names, and deletes it
// through that handle when it still lies below `sweptFinal`. A link, or a path
// that now leads outside (a folder on its way swapped for a link), is left
// alone without a row; so is a file already gone.
void DeleteEntry(const std::string& path, const std::string& sweptFinal, const RepairRowSink& report)
{
    HANDLE file = CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            report({path, IDS_STATE_DELETE_FAILED, false});
        return;
    }
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    const bool known = GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) != FALSE;
    const bool plainFile =
        known && (tag.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
    if (!plainFile || !IsBelowFolder(FinalPathOf(file), sweptFinal)) {
        CloseHandle(file);
        return;
    }
    // Read-only, hidden and system go first: a read-only file cannot be deleted.
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    FILE_DISPOSITION_INFO disposition = {TRUE};
    const bool marked =
        SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
    CloseHandle(file);
    // The system may accept the request and keep the file: only a file that is
    // gone reads as deleted.
    const bool deleted = marked && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
    report({path, static_cast<UINT>(deleted ? IDS_STATE_DELETED : IDS_STATE_DELETE_FAILED), false});
}

// The first or next cache entry into `buffer`, grown when the entry needs more.
bool NextCacheEntry(HANDLE* find, std::vector<BYTE>& buffer)
{
    for (;;) {
        buffer.assign(buffer.size() < 4096 ? 4096 : buffer.size(), 0);
        auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
        entry->dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFOA);
        DWORD size = static_cast<DWORD>(buffer.size());
        bool found;
        if (*find == nullptr) {
            *find = FindFirstUrlCacheEntryA(nullptr, entry, &size);
            found = *find != nullptr;
        } else {
            found = FindNextUrlCacheEntryA(*find, entry, &size) != FALSE;
        }
        if (found)
            return true;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size())
            return false;
        buffer.resize(size);
    }
}

} // namespace

std::string NormalizeFolder(const std::string& path)
{
    if (path.empty())
        return std::string();
    char full[1024];
    const DWORD fullLength = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (fullLength == 0 || fullLength >= sizeof full)
        return std::string();
    // Short 8.3 names would hide that two paths are the same folder.
    char longPath[1024];
    const DWORD longLength = GetLongPathNameA(full, longPath, sizeof longPath);
    if (longLength > 0 && longLength < sizeof longPath)
        return WithBackslash(longPath);
    return WithBackslash(full);
}

std::vector<std::string> ProtectedFolders()
{
    std::vector<std::string> folders;
    char path[MAX_PATH];
    for (int csidl : {CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL}) {
        if (SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK)
            folders.push_back(NormalizeFolder(path));
    }
    // Where the temporary path falls back to when TMP and TEMP are unset.
    const DWORD profileLength = GetEnvironmentVariableA("USERPROFILE", path, sizeof path);
    if (profileLength > 0 && profileLength < sizeof path)
        folders.push_back(NormalizeFolder(path));
    UINT length = GetWindowsDirectoryA(path, sizeof path);
    if (length > 0 && length < sizeof path)
        folders.push_back(NormalizeFolder(path));
    length = GetSystemDirectoryA(path, sizeof path);
    if (length > 0 && length < sizeof path)
        folders.push_back(NormalizeFolder(path));
    // The program's own folder holds the quarantine.
    const DWORD moduleLength = GetModuleFileNameA(nullptr, path, sizeof path);
    if (moduleLength > 0 && moduleLength < sizeof path) {
        std::string program(path, moduleLength);
        folders.push_back(NormalizeFolder(program.substr(0, program.find_last_of('\\') + 1)));
    }
    return folders;
}

// Below the profile: the temporary folder (Wine's and Windows' own places),
// the browser's cache and cookies (newer and older places), recent documents.
const char* const SweptBelowProfile[] = {
    "\\AppData\\Local\\Temp",
    "\\Temp",
    "\\AppData\\Local\\Microsoft\\Windows\\INetCache",
    "\\AppData\\Local\\Microsoft\\Windows\\Temporary Internet Files",
    "\\AppData\\Local\\Microsoft\\Windows\\INetCookies",
    "\\AppData\\Roaming\\Microsoft\\Windows\\Cookies",
    "\\AppData\\Roaming\\Microsoft\\Windows\\Recent",
};

std::vector<std::string> SweepPlaces()
{
    std::vector<std::string> places;
    // The profile as the system records it for the user's account, which only
    // administrators can change; not USERPROFILE or the user's shell folders.
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        wchar_t profile[MAX_PATH];
        DWORD length = MAX_PATH;
        if (GetUserProfileDirectoryW(token, profile, &length)) {
            const std::string base = Utf8(profile, lstrlenW(profile));
            for (const char* below : SweptBelowProfile)
                places.push_back(base + below);
        }
        CloseHandle(token);
    }
    wchar_t windows[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        places.push_back(Utf8(windows, static_cast<int>(length)) + "\\Temp");
    return places;
}

std::vector<std::string> CleanupFolders(const std::vector<std::string>& places)
{
    std::vector<std::string> found;
    char path[MAX_PATH];
    for (int csidl : {CSIDL_COOKIES, CSIDL_RECENT}) {
        if (SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE))
            found.push_back(NormalizeFolder(std::string(path) + "\\"));
    }
    char temp[500];
    const DWORD tempLength = GetTempPathA(sizeof temp, temp);
    if (tempLength > 0 && tempLength < sizeof temp)
        found.push_back(NormalizeFolder(temp));

    const std::vector<std::string> kept = ProtectedFolders();
    std::vector<std::string> folders;
    for (const std::string& folder : found) {
        if (!IsSweepableFolder(folder, kept) || ReparsePointOnTheWay(folder))
            continue;
        // Where the folder really is: a link anywhere on its way shows as a
        // final path other than the folder's own.
        const std::string final = FinalFolderPath(folder);
        if (!final.empty() && SameFolder(final, Utf8FromAnsi(folder)) && IsInSweepPlace(final, places))
            folders.push_back(folder);
    }
    return folders;
}

std::vector<std::string> CleanupFolders()
{
    return CleanupFolders(SweepPlaces());
}

void SweepFolder(const std::string& folder, const RepairRowSink& report, const SweepStep& beforeOpen)
{
    if (ReparsePointOnTheWay(folder))
        return;
    // Held open while the sweep lasts, so that it stays where it was checked.
    HANDLE swept = OpenFolder(folder);
    if (swept == INVALID_HANDLE_VALUE)
        return;
    const std::string sweptFinal = FinalPathOf(swept);
    if (IsReparsePoint(swept) || sweptFinal.empty() || !SameFolder(sweptFinal, Utf8FromAnsi(folder))) {
        CloseHandle(swept);
        return;
    }
    // Folders still to search, the most recently found first: depth first.
    std::vector<std::string> pending;
    std::string current = folder;
    for (bool top = true;; top = false) {
        HANDLE listed = swept;
        if (!top) {
            if (beforeOpen)
                beforeOpen(current);
            listed = OpenFolder(current);
        }
        // A folder that is a link now, or leads outside, is not listed.
        if (listed != INVALID_HANDLE_VALUE && (top || (!IsReparsePoint(listed) &&
                                                       IsBelowFolder(FinalPathOf(listed), sweptFinal)))) {
            WIN32_FIND_DATAA entry;
            HANDLE find = FindFirstFileA((current + "*.*").c_str(), &entry);
            if (find != INVALID_HANDLE_VALUE) {
                do {
                    if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0)
                        continue;
                    // A link may lead anywhere, the user's own files included.
                    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                        continue;
                    const std::string path = current + entry.cFileName;
                    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                        pending.push_back(path + "\\");
                        continue;
                    }
                    if (beforeOpen)
                        beforeOpen(path);
                    DeleteEntry(path, sweptFinal, report);
                } while (FindNextFileA(find, &entry));
                FindClose(find);
            }
        }
        if (!top && listed != INVALID_HANDLE_VALUE)
            CloseHandle(listed);
        if (pending.empty())
            break;
        current = pending.back();
        pending.pop_back();
    }
    CloseHandle(swept);
}

void ClearBrowserCache(const RepairRowSink& report)
{
    std::vector<BYTE> buffer;
    HANDLE find = nullptr;
    while (NextCacheEntry(&find, buffer)) {
        const auto* entry = reinterpret_cast<const INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
        const char* url = entry->lpszSourceUrlName != nullptr ? entry->lpszSourceUrlName : "";
        const bool hasFile = entry->lpszLocalFileName != nullptr && entry->lpszLocalFileName[0] != '\0';
        const std::string content = hasFile ? entry->lpszLocalFileName : url;
        const bool deleted = DeleteUrlCacheEntryA(url) != FALSE;
        report({content, static_cast<UINT>(deleted ? IDS_CACHE_DELETED : IDS_STATE_DELETE_FAILED), false});
    }
    if (find != nullptr)
        FindCloseUrlCache(find);
}
