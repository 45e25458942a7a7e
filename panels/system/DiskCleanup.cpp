#include "panels/system/DiskCleanup.h"

#include "drives/DrivesRes.h"
#include "panels/system/CleanupRules.h"
#include "panels/system/RepairPanelRes.h"

#include <shlobj.h>
#include <wininet.h>

#include <cstring>

namespace {

std::string WithBackslash(std::string path)
{
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path;
}

void ReportFile(const std::string& path, const RepairRowSink& report)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    const bool deleted = DeleteFileA(path.c_str()) != FALSE;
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

std::vector<std::string> CleanupFolders()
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
        if (IsSweepableFolder(folder, kept))
            folders.push_back(folder);
    }
    return folders;
}

void SweepFolder(const std::string& folder, const RepairRowSink& report)
{
    // Asked without the trailing backslash: with it, a link answers for its target.
    const std::string root = folder.size() > 3 && folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder;
    const DWORD rootAttributes = GetFileAttributesA(root.c_str());
    if (rootAttributes == INVALID_FILE_ATTRIBUTES || (rootAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return;
    // Folders still to search, the most recently found first: depth first.
    std::vector<std::string> pending;
    std::string current = folder;
    for (;;) {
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
                if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                    pending.push_back(path + "\\");
                else
                    ReportFile(path, report);
            } while (FindNextFileA(find, &entry));
            FindClose(find);
        }
        if (pending.empty())
            return;
        current = pending.back();
        pending.pop_back();
    }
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
