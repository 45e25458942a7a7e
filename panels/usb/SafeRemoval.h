// Safe removal: ends the programs that run from the USB drives and the shell,
// then locks, dismounts and ejects each drive.
#pragma once

#include "drives/DriveDiscovery.h"
#include "processes/Processes.h"

#include <windows.h>

#include <string>
#include <vector>

// Results of EjectDrive.
enum EjectResult {
    EjectFailed = 0,     // wrong drive type, or the volume could not be opened, locked, dismounted or closed
    EjectDone = 1,       // locked, dismounted, removal allowed and medium ejected
    EjectDismounted = 2, // locked and dismounted, but allowing removal or ejecting failed
};

// The volume calls of EjectDrive. The real one calls Win32; tests give one
// that reports what the drives of a test machine cannot.
class VolumeControl {
public:
    virtual ~VolumeControl() = default;
    virtual UINT DriveType(const char* root) const = 0;
    // Opens "\\.\E:" with `access`; INVALID_HANDLE_VALUE on failure.
    virtual HANDLE Open(const char* device, DWORD access) const = 0;
    // DeviceIoControl with the given input and no output; true on success.
    virtual bool Control(HANDLE volume, DWORD code, const void* input, DWORD inputLength) const = 0;
    virtual bool Close(HANDLE volume) const = 0;
};

const VolumeControl& Win32VolumeControl();

// Locks, dismounts, allows removal of and ejects the medium of drive `letter`.
EjectResult EjectDrive(char letter);
EjectResult EjectDrive(char letter, const VolumeControl& volumes);

// A running process and the program file it runs ("" when none was found;
// wide text, as a program on a stick may bear any name), held open from the
// moment it was found (empty when it could not be opened).
struct ProcessProgram {
    DWORD id;
    std::wstring path;
    ProcessHandle process;
};

// What safe removal does to the system, one call each. The real one calls
// Win32; tests replace ending processes, starting programs, logging off and
// the volume calls, which would end the test's own desktop and session.
class RemovalPlatform {
public:
    virtual ~RemovalPlatform() = default;
    virtual size_t UsbDriveLetters(DriveLetterList letters) const;
    virtual DWORD OsFamily() const;
    // The Windows folder without a trailing backslash; "" when it cannot be read.
    virtual std::string WindowsFolder() const;
    virtual DWORD OwnProcessId() const;
    // Every running process with its program file, each held open.
    virtual std::vector<ProcessProgram> Programs() const;
    // Terminates the held process with exit code 0 when it still runs the
    // program file it was found with, and waits a moment for it to go.
    virtual bool EndProcess(const ProcessProgram& program) const;
    // Starts a command line as a new process and does not wait for it.
    virtual bool StartProgram(const std::string& commandLine) const;
    // Asks the platform to log the current user off (no forcing).
    virtual bool LogOff() const;
    virtual const VolumeControl& Volumes() const;
};

const RemovalPlatform& Win32RemovalPlatform();

// "explorer.exe" as the file name of a path: after a backslash, any letter case.
bool IsShellProgram(const std::wstring& path);
// Whether safe removal ends a process running `path`: never the program
// itself; a program on one of the drive letters (letter case significant), or
// the shell.
bool ShouldEndProcess(DWORD id, const std::wstring& path, const std::string& letters, DWORD ownId);
// The drive letters safe removal handles: the USB letters without the one that
// holds the Windows folder (a system started from a USB disk).
std::string RemovableLetters(const BYTE* letters, size_t count, const std::string& windowsFolder);
// The hardware-removal applet's command line.
std::string RemovalAppletCommandLine(const std::string& windowsFolder);

// Safe removal after the user confirmed it: ends the programs on the drives and
// the shell; on the NT family ejects each drive and then starts the removal
// applet (ejected) or offers to log off (not ejected); starts the shell again
// when none runs afterwards. `ejectAllowed` false skips the volumes (a scan
// that would not stop still reads them).
void RemoveDrivesSafely(const RemovalPlatform& platform, bool ejectAllowed = true);
