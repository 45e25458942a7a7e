// Stands in for a program of the system: appends its command line to
// "started.txt" in its folder, then stays running as long as "stub-stay"
// exists there (at most a minute).
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return 1;
    std::string folder(path, length);
    folder.resize(folder.find_last_of('\\') + 1);
    const std::string line = std::string(GetCommandLineA()) + "\n";
    HANDLE record = CreateFileA((folder + "started.txt").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (record == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(record, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(record);
    for (int i = 0; i < 600 && GetFileAttributesA((folder + "stub-stay").c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
    return 0;
}
