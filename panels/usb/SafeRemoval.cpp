/*
 * Frees USB drives for removal by ending every process run from them, along with the shell. Then,
 * on the NT family and when allowed, it locks, dismounts and ejects each drive. RemoveDrivesSafely
 * drives the whole path through a RemovalPlatform, whose volume work goes through a VolumeControl;
 * Win32Removal and Win32Volumes are the real ones, so tests can swap either. A failed eject offers
 * a logoff, and each eject that did not fail starts the hotplug applet. At the end the shell is
 * started again unless a logoff is under way.
 */
#include "panels/usb/SafeRemoval.h"

#include "drives/ThreatRules.h"
#include "framework/MessageBox.h"
#include "panels/usb/ToolsPanelRes.h"

#include <winioctl.h>

#include <cctype>
#include <cstdio>

namespace {

// Matched against the end of each process image path, after a backslash.
const wchar_t ShellFileName[] = L"explorer.exe";
// The shell as started again: the Windows folder is the system's ANSI text.
const char ShellProgramName[] = "explorer.exe";
// Appended to the Windows folder to start the hotplug applet through RUNDLL32.
const char AppletCommand[] = "\\system32\\RUNDLL32.EXE shell32.dll,Control_RunDLL hotplug.dll";
// Buffer size for the Windows folder; a longer folder reads as empty.
constexpr DWORD WindowsFolderLength = 256;
// How long an ended program may take to let go of its files before the
// volumes are locked.
constexpr DWORD ProcessEndWaitMs = 3000;

class Win32Volumes : public VolumeControl {
public:
    UINT DriveType(const char* root) const override { return GetDriveTypeA(root); }
    HANDLE Open(const char* device, DWORD access) const override
    {
        return CreateFileA(device, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    bool Control(HANDLE volume, DWORD code, const void* input, DWORD inputLength) const override
    {
        DWORD returned = 0;
        return DeviceIoControl(volume, code, const_cast<void*>(input), inputLength, nullptr, 0, &returned, nullptr) !=
               FALSE;
    }
    bool Close(HANDLE volume) const override { return CloseHandle(volume) != FALSE; }
};

// Adds nothing, because the base class's own methods are the Win32 calls.
class Win32Removal : public RemovalPlatform {};

bool ShellRuns(const std::vector<ProcessProgram>& programs)
{
    for (const ProcessProgram& program : programs)
        if (IsShellProgram(program.path))
            return true;
    return false;
}

} // namespace

const VolumeControl& Win32VolumeControl()
{
    // Built once, on the first call, and shared by every caller.
    static const Win32Volumes volumes;
    return volumes;
}

EjectResult EjectDrive(char letter)
{
    return EjectDrive(letter, Win32VolumeControl());
}

EjectResult EjectDrive(char letter, const VolumeControl& volumes)
{
    char root[8];
    std::snprintf(root, sizeof root, "%c:\\", letter);
    DWORD access = 0;
    // Removable and fixed drives are opened read-write and a CD drive read-only; any other type
    // fails before a handle is opened.
    switch (volumes.DriveType(root)) {
    case DRIVE_REMOVABLE:
    case DRIVE_FIXED:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    case DRIVE_CDROM:
        access = GENERIC_READ;
        break;
    default:
        std::printf("Cannot eject.  Drive type is incorrect.\n");
        return EjectFailed;
    }
    char device[8];
    // For E this is \\.\E:, the volume itself rather than its root folder.
    std::snprintf(device, sizeof device, "\\\\.\\%c:", letter);
    HANDLE volume = volumes.Open(device, access);
    if (volume == INVALID_HANDLE_VALUE) {
        std::printf("Error %d: %s\n", static_cast<int>(GetLastError()), "CreateFile");
        return EjectFailed;
    }
    // One attempt each: a drive still in use fails at once.
    const bool locked = volumes.Control(volume, FSCTL_LOCK_VOLUME, nullptr, 0);
    const bool dismounted = locked && volumes.Control(volume, FSCTL_DISMOUNT_VOLUME, nullptr, 0);
    bool ejected = false;
    if (dismounted) {
        // A zero byte asks the device to allow removal of its medium before the eject request.
        const BYTE preventRemoval = 0;
        ejected = volumes.Control(volume, IOCTL_STORAGE_MEDIA_REMOVAL, &preventRemoval, sizeof preventRemoval) &&
                  volumes.Control(volume, IOCTL_STORAGE_EJECT_MEDIA, nullptr, 0);
    }
    // Closing releases the lock too.
    if (!volumes.Close(volume) || !dismounted)
        return EjectFailed;
    // Once the volume is dismounted and closed, the result is EjectDone if the medium also came
    // out, or else EjectDismounted, which RemoveDrivesSafely still counts as not failed.
    return ejected ? EjectDone : EjectDismounted;
}

size_t RemovalPlatform::UsbDriveLetters(DriveLetterList letters) const
{
    return GetUsbDriveLetters(letters);
}

DWORD RemovalPlatform::OsFamily() const
{
    return GetOsFamily();
}

std::string RemovalPlatform::WindowsFolder() const
{
    char folder[WindowsFolderLength];
    // The call returns the length without the terminator when the folder fits, or the size needed
    // when it does not. A 300-character folder gives 301, which is at least 256, so the result is
    // empty; 0 means failure.
    const UINT length = GetWindowsDirectoryA(folder, WindowsFolderLength);
    return length > 0 && length < WindowsFolderLength ? std::string(folder, length) : std::string();
}

DWORD RemovalPlatform::OwnProcessId() const
{
    return GetCurrentProcessId();
}

std::vector<ProcessProgram> RemovalPlatform::Programs() const
{
    std::vector<ProcessProgram> programs;
    for (const ProcessEntry& process : SystemProcessSource().Processes()) {
        // Opened with the rights to end the process and wait for it.
        ProcessProgram program{process.id, {}, OpenHeldProcess(process.id, PROCESS_TERMINATE | SYNCHRONIZE)};
        // A process that may not be ended still tells its program (the shell).
        if (!program.process)
            program.process = OpenHeldProcess(process.id, 0);
        QueryProcessImage(program.process.Get(), &program.path);
        programs.push_back(std::move(program));
    }
    return programs;
}

bool RemovalPlatform::EndProcess(const ProcessProgram& program) const
{
    // The handle was taken when the process was found, so it is still that
    // process; asking again catches a handle opened on a reused id. Names are
    // compared as the file system does: letter case aside, every character counts.
    std::wstring image;
    if (!program.process.Running() || !QueryProcessImage(program.process.Get(), &image) ||
        CompareStringOrdinal(image.c_str(), static_cast<int>(image.size()), program.path.c_str(),
                             static_cast<int>(program.path.size()), TRUE) != CSTR_EQUAL)
        return false;
    const bool ended = TerminateProcess(program.process.Get(), 0) != FALSE;
    // Its files stay open until it is gone.
    if (ended)
        WaitForSingleObject(program.process.Get(), ProcessEndWaitMs);
    // True once termination was requested, even if the wait ran out.
    return ended;
}

bool RemovalPlatform::StartProgram(const std::string& commandLine) const
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    // CreateProcessA may write into its command line, so it gets a copy.
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
        return false;
    // The started program is not waited for; both handles are closed at once.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

bool RemovalPlatform::LogOff() const
{
    return ExitWindowsEx(EWX_LOGOFF, 0) != FALSE;
}

const VolumeControl& RemovalPlatform::Volumes() const
{
    return Win32VolumeControl();
}

const RemovalPlatform& Win32RemovalPlatform()
{
    static const Win32Removal platform;
    return platform;
}

bool IsShellProgram(const std::wstring& path)
{
    // Twelve, the characters of explorer.exe without the terminator.
    const size_t length = sizeof ShellFileName / sizeof ShellFileName[0] - 1;
    // The name must follow a backslash: C:\Windows\explorer.exe matches, but a bare explorer.exe
    // or myexplorer.exe does not.
    if (path.size() <= length || path[path.size() - length - 1] != L'\\')
        return false;
    return SameTextNoCase(path.c_str() + path.size() - length, ShellFileName, length);
}

bool ShouldEndProcess(DWORD id, const std::wstring& path, const std::string& letters, DWORD ownId)
{
    // The panel's own process is never ended, and an empty path never matches.
    if (id == ownId || path.empty())
        return false;
    // The letters are ASCII; only an ASCII first character can be one of them.
    const bool onDrive = path[0] < 0x80 && letters.find(static_cast<char>(path[0])) != std::string::npos;
    // A path's first character must equal a listed letter exactly, case included; the shell is
    // ended wherever it runs from.
    return onDrive || IsShellProgram(path);
}

std::string RemovableLetters(const BYTE* letters, size_t count, const std::string& windowsFolder)
{
    std::string removable;
    // Stops at count or at the first zero byte. With the letters E and C and a Windows folder of
    // C:\Windows, only E is kept.
    for (size_t i = 0; i < count && letters[i] != 0; ++i) {
        const char letter = static_cast<char>(letters[i]);
        const bool holdsWindows = windowsFolder.size() >= 2 && windowsFolder[1] == ':' &&
                                  std::toupper(static_cast<unsigned char>(windowsFolder[0])) ==
                                      std::toupper(static_cast<unsigned char>(letter));
        if (!holdsWindows)
            removable += letter;
    }
    return removable;
}

std::string RemovalAppletCommandLine(const std::string& windowsFolder)
{
    return windowsFolder + AppletCommand;
}

void RemoveDrivesSafely(const RemovalPlatform& platform, bool ejectAllowed)
{
    DriveLetterList list = {};
    const size_t count = platform.UsbDriveLetters(list);
    const std::string windows = platform.WindowsFolder();
    // Clamped so that a count larger than the list never reads past it.
    const std::string letters = RemovableLetters(list, count < DriveLetterListLength ? count : DriveLetterListLength,
                                                 windows);
    const DWORD own = platform.OwnProcessId();
    // Processes are ended before any volume is locked, so their open files do not make the lock
    // fail.
    for (const ProcessProgram& program : platform.Programs())
        if (ShouldEndProcess(program.id, program.path, letters, own))
            platform.EndProcess(program);

    // Keeps the shell from being started again at the end while a logoff is under way.
    bool loggingOff = false;
    if (ejectAllowed && platform.OsFamily() == OsFamilyNt) {
        const std::string applet = RemovalAppletCommandLine(windows);
        for (char letter : letters) {
            if (EjectDrive(letter, platform.Volumes()) != EjectFailed) {
                // The applet's command starts with the Windows folder, so it is skipped when that
                // folder is unknown.
                if (!windows.empty())
                    platform.StartProgram(applet);
            } else if (AppMessageBox(IDS_ASK_LOG_OFF, MB_OKCANCEL) == IDOK) {
                // Stays true once any logoff request succeeded, even if a later one fails.
                loggingOff = platform.LogOff() || loggingOff;
            }
        }
    }
    // The shell was ended above; the user is not left without a desktop.
    if (!loggingOff && !windows.empty() && !ShellRuns(platform.Programs()))
        platform.StartProgram(windows + "\\" + ShellProgramName);
}
