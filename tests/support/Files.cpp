#include "support/Files.h"

#include "support/WaitUntil.h"

#include <cstdio>
#include <vector>

bool MakeTempFolder(const std::string& base, std::string* path)
{
    static unsigned counter = 0;
    // Only a name already taken is worth another try.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[MAX_PATH];
        const int length = std::snprintf(name, sizeof name, "%spwtest%lu_%u\\", base.c_str(), GetCurrentProcessId(), ++counter);
        if (length < 0 || length >= static_cast<int>(sizeof name))
            return false;
        if (CreateDirectoryA(name, nullptr)) {
            *path = name;
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

bool WriteTestFile(const std::string& path, const std::string& content, DWORD attributes)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = content.empty() ||
                    (WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                     written == content.size());
    CloseHandle(file);
    return ok && SetFileAttributesA(path.c_str(), attributes);
}

bool ReadTestFile(const std::string& path, std::string* content)
{
    // Shares everything: a test that reads a file while the program under
    // test appends to it must never make the program's open fail.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    content->clear();
    std::vector<char> buffer(1 << 16);
    DWORD read = 0;
    while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read > 0)
        content->append(buffer.data(), read);
    CloseHandle(file);
    return true;
}

namespace {

// The path the system resolves `path` to ("\\?\C:\..."); empty when it
// cannot be opened.
std::string FinalPath(const std::string& path)
{
    HANDLE handle = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::string();
    char final[2 * MAX_PATH];
    const DWORD length = GetFinalPathNameByHandleA(handle, final, sizeof final, FILE_NAME_NORMALIZED);
    CloseHandle(handle);
    return length > 0 && length < sizeof final ? std::string(final, length) : std::string();
}

} // namespace

void RemoveTree(const std::string& folder)
{
    // Links are never entered nor deleted: under Wine a Unix link to a folder
    // is a reparse point, and removing through it empties the folder it points
    // to; a link to a file looks like the file, and deleting it deletes the
    // file it points to. An entry whose resolved path is not inside the
    // folder's own is such a link.
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (folder.empty() || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return;
    std::string resolved = FinalPath(folder);
    if (resolved.empty())
        return;
    if (resolved.back() == '\\')
        resolved.pop_back();
    std::string root = folder;
    if (root.back() != '\\')
        root += '\\';
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((root + "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = root + name;
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
                lstrcmpiA(FinalPath(path).c_str(), (resolved + "\\" + name).c_str()) != 0)
                continue;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(root.c_str());
}

bool WaitForDriveType(const char* root, UINT type, DWORD timeoutMs)
{
    return WaitUntil([&] { return GetDriveTypeA(root) == type; }, timeoutMs);
}
