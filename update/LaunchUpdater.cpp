/*
 * Starts the updater as a separate process from the program folder, with a command line naming the
 * product, the own version and the URL, after the user has been told that the program will quit.
 * LaunchUpdater takes the folder from the running module's path and the URL from the string table,
 * then goes through LaunchUpdaterFrom to StartUpdater, and a failure there shows one message.
 */
#include "update/LaunchUpdater.h"

#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "update/UpdateCheck.h"
#include "update/WebCheckRes.h"

#include <windows.h>

bool StartUpdater(const std::string& programFolder, const std::string& version, const std::string& url)
{
    const std::string updater = programFolder + UpdaterFileName;
    // A non-const copy, because CreateProcessA may write into the command line buffer.
    std::string commandLine = UpdaterCommandLine(programFolder, version, url);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The full path as application name too: no search, no guessing where the name ends.
    if (!CreateProcessA(updater.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    // Both handles are closed at once: the updater runs on its own and is not waited for.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool LaunchUpdaterFrom(const std::string& programFolder, const std::string& url)
{
    const std::string version = LoadResString(IDS_OWN_VERSION);
    // The notice comes before the start is tried, so it shows even when the updater is missing.
    AppMessageBox(IDS_UPDATE_QUIT_NOTICE, MB_OK);
    if (programFolder.empty() || !StartUpdater(programFolder, version, url)) {
        AppMessageBox(IDS_UPDATER_NOT_FOUND, MB_OK);
        return false;
    }
    return true;
}

bool LaunchUpdater()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A full buffer may hold a cut path, so it is treated as no path, and the empty folder leads
    // to the not-found message.
    std::string folder(path, length < sizeof path ? length : 0);
    const size_t backslash = folder.find_last_of('\\');
    // Keeps the trailing backslash because the file name is appended directly: "C:\P\main.exe"
    // gives "C:\P\".
    folder = backslash == std::string::npos ? std::string() : folder.substr(0, backslash + 1);
    return LaunchUpdaterFrom(folder, LoadResString(IDS_UPDATE_URL));
}
