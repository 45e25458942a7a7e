/*
 * Finds the drive letters that belong to USB storage by walking the logical-drive mask through a
 * DrivePlatform, so tests can hand in their own platform in place of the Win32 one. A removable
 * drive counts unless it is A. A fixed drive counts on the 9x family when it is missing from the
 * start-up snapshot, and elsewhere when a storage-property query on its volume reports the USB
 * bus. The snapshot is shared global state, so SnapshotFixedDrives has to run before the 9x rule
 * can tell old fixed drives from new ones.
 */
#include "drives/DriveDiscovery.h"

#include <cstdio>
#include <cstring>
#include <memory>

// Until SnapshotFixedDrives fills it, it holds only zeros, so on the 9x family every fixed drive
// counts as new.
BYTE FixedDriveSnapshot[DriveLetterListLength] = {};

namespace {

constexpr DWORD IoctlStorageQueryProperty = 0x2D1400;

class RealDrivePlatform final : public DrivePlatform {
public:
    DWORD LogicalDrives() const override { return GetLogicalDrives(); }
    UINT DriveType(const char* root) const override { return GetDriveTypeA(root); }
    bool PlatformId(DWORD* id) const override
    {
        OSVERSIONINFOA info;
        std::memset(&info, 0, sizeof info);
        info.dwOSVersionInfoSize = sizeof info; // 148 bytes
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (!GetVersionExA(&info))
            return false;
#pragma GCC diagnostic pop
        *id = info.dwPlatformId;
        return true;
    }
    HANDLE OpenVolume(const char* name) const override
    {
        return CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    }
    bool QueryStorage(HANDLE volume, BYTE* descriptor) const override
    {
        return QueryStorageDescriptor(volume, descriptor);
    }
    void CloseVolume(HANDLE volume) const override { CloseHandle(volume); }
};

// Stops at the first zero byte. A snapshot filled with all 20 letters has no zero, so the loop
// then ends at the array's end.
bool InFixedDriveSnapshot(BYTE letter)
{
    for (BYTE entry : FixedDriveSnapshot) {
        if (entry == 0)
            return false;
        if (entry == letter)
            return true;
    }
    return false;
}

bool IsOnUsbBus(BYTE letter, const DrivePlatform& platform)
{
    char name[8];
    // "\\?\E:" is six characters plus the terminator, so eight bytes leave room.
    std::snprintf(name, sizeof name, "\\\\?\\%c:", letter);
    HANDLE volume = platform.OpenVolume(name);
    if (volume == INVALID_HANDLE_VALUE)
        return false;
    std::unique_ptr<BYTE[]> descriptor(new BYTE[StorageDescriptorLength]());
    const DWORD size = StorageDescriptorLength;
    // The size field goes in through memcpy because offset 4 of a byte buffer need not be aligned
    // for a DWORD.
    std::memcpy(descriptor.get() + StorageDescriptorSizeOffset, &size, sizeof size);
    bool usb = false;
    // A failed query leaves the drive off the list. The volume is closed on both paths.
    if (platform.QueryStorage(volume, descriptor.get())) {
        DWORD busType;
        std::memcpy(&busType, descriptor.get() + StorageDescriptorBusTypeOffset, sizeof busType);
        usb = busType == StorageBusUsb;
    }
    platform.CloseVolume(volume);
    return usb;
}

// Calls `visit(letter, type)` for each existing drive from A upward, stopping
// after the highest existing one, until `visit` returns false.
template <class Visit>
void WalkDrives(const DrivePlatform& platform, Visit visit)
{
    DWORD mask = platform.LogicalDrives();
    // Bit 0 is A, and the mask shifts once per letter. With mask 0b10100, C and E are visited, and
    // the loop ends after E because the mask is then 0.
    for (BYTE letter = 'A'; mask != 0 && letter <= 'Z'; ++letter, mask >>= 1) {
        if ((mask & 1) == 0)
            continue;
        char root[4];
        std::snprintf(root, sizeof root, "%c:", letter);
        if (!visit(letter, platform.DriveType(root)))
            return;
    }
}

} // namespace

const DrivePlatform& Win32DrivePlatform()
{
    // A single instance, built on first use and shared by every caller of the Win32 overloads.
    static const RealDrivePlatform platform;
    return platform;
}

size_t GetUsbDriveLetters(DriveLetterList letters)
{
    return GetUsbDriveLetters(letters, Win32DrivePlatform());
}

std::vector<std::string> UsbDriveRoots()
{
    DriveLetterList letters = {};
    const size_t count = GetUsbDriveLetters(letters);
    std::vector<std::string> roots;
    for (size_t i = 0; i < count; ++i)
        roots.push_back(std::string(1, static_cast<char>(letters[i])) + ":\\");
    return roots;
}

size_t GetUsbDriveLetters(DriveLetterList letters, const DrivePlatform& platform)
{
    size_t count = 0;
    WalkDrives(platform, [&](BYTE letter, UINT type) {
        bool listed = false;
        if (type == DRIVE_REMOVABLE)
            listed = letter != 'A';
        else if (type == DRIVE_FIXED)
            listed = GetOsFamily(platform) == OsFamily9x ? !InFixedDriveSnapshot(letter) : IsOnUsbBus(letter, platform);
        if (listed)
            letters[count++] = letter;
        // The list has room for DriveLetterListLength letters; further drives are not reported.
        return count < DriveLetterListLength;
    });
    return count;
}

void SnapshotFixedDrives()
{
    SnapshotFixedDrives(Win32DrivePlatform());
}

void SnapshotFixedDrives(const DrivePlatform& platform)
{
    // Cleared first, so a shorter snapshot than the last one still ends in zeros.
    std::memset(FixedDriveSnapshot, 0, sizeof FixedDriveSnapshot);
    size_t count = 0;
    WalkDrives(platform, [&](BYTE letter, UINT type) {
        if (type == DRIVE_FIXED)
            FixedDriveSnapshot[count++] = letter;
        return count < DriveLetterListLength;
    });
}

DWORD GetOsFamily()
{
    return GetOsFamily(Win32DrivePlatform());
}

// Any other platform identifier comes back unchanged, so callers compare it only against the two
// family values.
DWORD GetOsFamily(const DrivePlatform& platform)
{
    DWORD id;
    if (!platform.PlatformId(&id))
        return OsFamilyUnknown;
    if (id == VER_PLATFORM_WIN32_NT)
        return OsFamilyNt;
    if (id == VER_PLATFORM_WIN32_WINDOWS)
        return OsFamily9x;
    return id;
}

bool QueryStorageDescriptor(HANDLE volume, BYTE* descriptor)
{
    // Property id 0 (device property), query type 0 (standard query), 4 bytes
    // of additional parameters left unset.
    BYTE query[12] = {};
    DWORD returned = 0;
    return DeviceIoControl(volume, IoctlStorageQueryProperty, query, sizeof query, descriptor,
                           StorageDescriptorLength, &returned, nullptr) != FALSE;
}
