#include "shell/KeyboardGuard.h"

#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "shell/Settings.h"
#include "shell/ShellRes.h"

#include <dbt.h>
#include <setupapi.h>
#include <wtsapi32.h>

#include <cstring>

namespace {

const char KeyboardsValue[] = "keyboards";
const char KeyboardGuardValue[] = "keyboardguard";

// Keeps a settings key open for one read or write.
class SettingsKey {
public:
    SettingsKey() : m_key(OpenSettingsKey()) {}
    ~SettingsKey()
    {
        if (m_key != nullptr)
            RegCloseKey(m_key);
    }
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;
    HKEY Get() const { return m_key; }

private:
    HKEY m_key;
};

// The stored list; false when none is stored. A value of another type counts
// as a list that trusts nobody, never as a first start that trusts everyone.
bool ReadKeyboardList(std::vector<std::string>* names)
{
    SettingsKey key;
    DWORD type = 0;
    DWORD length = 0;
    if (key.Get() == nullptr || RegQueryValueExA(key.Get(), KeyboardsValue, nullptr, &type, nullptr, &length) != ERROR_SUCCESS)
        return false;
    std::string data(length, '\0');
    if (type != REG_MULTI_SZ ||
        RegQueryValueExA(key.Get(), KeyboardsValue, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &length) !=
            ERROR_SUCCESS ||
        type != REG_MULTI_SZ) {
        names->clear();
        return true;
    }
    *names = ParseKeyboardList(data.data(), length < data.size() ? length : data.size());
    return true;
}

bool WriteKeyboardList(const std::vector<std::string>& names)
{
    SettingsKey key;
    const std::string value = KeyboardListValue(names);
    return key.Get() != nullptr &&
           RegSetValueExA(key.Get(), KeyboardsValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(value.data()),
                          static_cast<DWORD>(value.size())) == ERROR_SUCCESS;
}

GUID KeyboardClassGuid()
{
    GUID guid;
    static_assert(sizeof guid == sizeof KeyboardInterfaceClass, "a GUID is 16 bytes");
    std::memcpy(&guid, KeyboardInterfaceClass, sizeof guid);
    return guid;
}

// The path of an interface of `set`, read into a buffer of the size asked for.
bool InterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData, std::string* path, SP_DEVINFO_DATA* device)
{
    DWORD size = 0;
    SetupDiGetDeviceInterfaceDetailA(set, interfaceData, nullptr, 0, &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
        return false;
    std::vector<char> buffer(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(set, interfaceData, detail, size, nullptr, device))
        return false;
    const size_t room = size - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    *path = std::string(detail->DevicePath, strnlen(detail->DevicePath, room));
    return true;
}

std::string DeviceText(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property)
{
    char text[256] = {};
    DWORD type = 0;
    DWORD needed = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(set, device, property, &type, reinterpret_cast<BYTE*>(text), sizeof text,
                                           &needed) ||
        type != REG_SZ)
        return std::string();
    return std::string(text, strnlen(text, sizeof text));
}

class SystemPlatform : public KeyboardPlatform {
public:
    bool LockSession(DWORD* error) override
    {
        if (LockWorkStation())
            return true;
        *error = GetLastError();
        return false;
    }

    std::vector<std::string> PresentKeyboards() override
    {
        std::vector<std::string> names;
        const GUID keyboards = KeyboardClassGuid();
        HDEVINFO set = SetupDiGetClassDevsA(&keyboards, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (set == INVALID_HANDLE_VALUE)
            return names;
        SP_DEVICE_INTERFACE_DATA interfaceData = {};
        interfaceData.cbSize = sizeof interfaceData;
        for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &keyboards, i, &interfaceData); ++i) {
            std::string path;
            if (InterfacePath(set, &interfaceData, &path, nullptr))
                names.push_back(path);
        }
        SetupDiDestroyDeviceInfoList(set);
        return names;
    }

    std::string FriendlyName(const std::string& interfaceName) override
    {
        HDEVINFO set = SetupDiCreateDeviceInfoList(nullptr, nullptr);
        if (set == INVALID_HANDLE_VALUE)
            return std::string();
        std::string name;
        SP_DEVICE_INTERFACE_DATA interfaceData = {};
        interfaceData.cbSize = sizeof interfaceData;
        SP_DEVINFO_DATA device = {};
        device.cbSize = sizeof device;
        std::string path;
        if (SetupDiOpenDeviceInterfaceA(set, interfaceName.c_str(), 0, &interfaceData) &&
            InterfacePath(set, &interfaceData, &path, &device)) {
            name = DeviceText(set, &device, SPDRP_FRIENDLYNAME);
            if (name.empty())
                name = DeviceText(set, &device, SPDRP_DEVICEDESC);
        }
        SetupDiDestroyDeviceInfoList(set);
        return name;
    }

    bool Register(HWND window) override
    {
        DEV_BROADCAST_DEVICEINTERFACE_A filter = {};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = KeyboardClassGuid();
        m_arrivals = RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        m_sessionWindow = WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION) ? window : nullptr;
        return m_sessionWindow != nullptr;
    }

    void Unregister() override
    {
        if (m_arrivals != nullptr)
            UnregisterDeviceNotification(m_arrivals);
        if (m_sessionWindow != nullptr)
            WTSUnRegisterSessionNotification(m_sessionWindow);
        m_arrivals = nullptr;
        m_sessionWindow = nullptr;
    }

private:
    HDEVNOTIFY m_arrivals = nullptr;
    HWND m_sessionWindow = nullptr;
};

} // namespace

KeyboardPlatform& SystemKeyboardPlatform()
{
    static SystemPlatform platform;
    return platform;
}

CKeyboardGuard::CKeyboardGuard(KeyboardPlatform& platform) : m_platform(platform) {}

CKeyboardGuard::~CKeyboardGuard()
{
    Stop();
}

void CKeyboardGuard::Start(HWND window, UINT askMessage)
{
    m_window = window;
    m_askMessage = askMessage;
    // Registered before the keyboards present are listed, so that none
    // arrives unseen in between.
    m_sessionEvents = m_platform.Register(window);
    std::string setting;
    {
        SettingsKey key;
        // Anything but an explicit "0" keeps the guard on.
        m_enabled = key.Get() == nullptr || !ReadSetting(key.Get(), KeyboardGuardValue, &setting) || setting != "0";
    }
    if (!ReadKeyboardList(&m_trusted)) {
        m_trusted.clear();
        for (const std::string& name : m_platform.PresentKeyboards())
            AddKeyboard(&m_trusted, name);
        WriteKeyboardList(m_trusted);
    }
}

void CKeyboardGuard::Stop()
{
    if (m_window == nullptr)
        return;
    m_platform.Unregister();
    m_window = nullptr;
}

void CKeyboardGuard::SetEnabled(bool on)
{
    m_enabled = on;
    SettingsKey key;
    if (key.Get() != nullptr)
        WriteSetting(key.Get(), KeyboardGuardValue, on ? "1" : "0");
}

std::vector<std::string> CKeyboardGuard::TrustedKeyboards()
{
    // Read again each time: an administrator may have edited the list.
    std::vector<std::string> stored;
    if (ReadKeyboardList(&stored))
        m_trusted = stored;
    return m_trusted;
}

KeyboardAction CKeyboardGuard::OnDeviceChange(WPARAM event, LPARAM data)
{
    if (event != DBT_DEVICEARRIVAL || data == 0)
        return KeyboardAction::NotKeyboard;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return KeyboardAction::NotKeyboard;
    std::string name;
    const KeyboardAction action = JudgeKeyboardArrival(m_enabled, TrustedKeyboards(),
                                                       reinterpret_cast<const unsigned char*>(header),
                                                       header->dbch_size, &name);
    if (action != KeyboardAction::Lock)
        return action;
    DWORD error = 0;
    const bool locked = m_platform.LockSession(&error);
    for (const Pending& pending : m_pending)
        if (SameInterfaceName(pending.name, name))
            return action;
    // Without session events the unlock is never seen: the question then
    // waits on the desktop behind the lock screen.
    const bool due = !locked || !m_sessionEvents;
    m_pending.push_back({name, locked, due});
    if (due && m_window != nullptr)
        PostMessageA(m_window, m_askMessage, 0, 0);
    return action;
}

void CKeyboardGuard::OnSessionChange(WPARAM event)
{
    if (event != WTS_SESSION_UNLOCK)
        return;
    for (Pending& pending : m_pending)
        pending.due = true;
    AskPending();
}

void CKeyboardGuard::AskPending()
{
    // A question's own message loop may deliver the next arrival or unlock:
    // that one joins the list, and this loop asks it.
    if (m_asking)
        return;
    m_asking = true;
    for (;;) {
        auto next = m_pending.begin();
        while (next != m_pending.end() && !next->due)
            ++next;
        if (next == m_pending.end())
            break;
        const Pending keyboard = *next;
        m_pending.erase(next);
        Ask(keyboard);
    }
    m_asking = false;
}

void CKeyboardGuard::Ask(const Pending& keyboard)
{
    const std::string shown = KeyboardDisplayName(m_platform.FriendlyName(keyboard.name), keyboard.name);
    // Cancel is the default button: an Enter the new keyboard types does not accept it.
    UINT type = MB_OKCANCEL | MB_DEFBUTTON2;
    // Nothing stopped the typing: the question comes before every window.
    // Wine honours only the system-modal flag for that.
    if (!keyboard.locked)
        type |= MB_SYSTEMMODAL | MB_TOPMOST | MB_SETFOREGROUND;
    const UINT question = keyboard.locked ? IDS_KEYBOARD_ASK : IDS_KEYBOARD_ASK_NOT_LOCKED;
    if (AppMessageBox(FormatResString(question, shown.c_str()), type) != IDOK) {
        AppMessageBox(FormatResString(IDS_KEYBOARD_UNPLUG, shown.c_str()));
        return;
    }
    // The list as stored now: another question may have added to it meanwhile.
    std::vector<std::string> trusted = TrustedKeyboards();
    if (AddKeyboard(&trusted, keyboard.name) && WriteKeyboardList(trusted))
        m_trusted = trusted;
}
