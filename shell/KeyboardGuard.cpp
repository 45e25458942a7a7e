#include "shell/KeyboardGuard.h"

#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "framework/Thread.h"
#include "shell/Settings.h"
#include "shell/ShellRes.h"

#include <dbt.h>
#include <setupapi.h>
#include <wtsapi32.h>

#include <cstring>
#include <memory>

const char KeyboardGuardWindowClass[] = "PlugwardenKeyboardGuard";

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

    void RegisterArrivals(HWND window) override
    {
        DEV_BROADCAST_DEVICEINTERFACE_A filter = {};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = KeyboardClassGuid();
        m_arrivals = RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    }

    void UnregisterArrivals() override
    {
        if (m_arrivals != nullptr)
            UnregisterDeviceNotification(m_arrivals);
        m_arrivals = nullptr;
    }

    bool RegisterSessionEvents(HWND window) override
    {
        m_sessionWindow = WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION) ? window : nullptr;
        return m_sessionWindow != nullptr;
    }

    void UnregisterSessionEvents() override
    {
        if (m_sessionWindow != nullptr)
            WTSUnRegisterSessionNotification(m_sessionWindow);
        m_sessionWindow = nullptr;
    }

private:
    HDEVNOTIFY m_arrivals = nullptr; // the guard's thread's
    HWND m_sessionWindow = nullptr;  // the UI thread's
};

// Sent to the guard's window by the UI thread.
enum : UINT {
    WM_GUARD_SWITCH = WM_APP + 1, // wParam: nonzero for on
    WM_GUARD_TRUST,               // lParam: const std::string*, a name now stored as trusted
};

// Read again at each arrival, an administrator may have edited the list;
// `known` is the list last read, kept when none is stored now.
std::vector<std::string> StoredOrKnown(std::vector<std::string>* known)
{
    std::vector<std::string> stored;
    if (ReadKeyboardList(&stored))
        *known = stored;
    return *known;
}

// Filled by the guard's thread before it lets Start go on.
struct GuardStart {
    KeyboardPlatform* platform;
    HWND notify;
    UINT unknownMessage;
    HANDLE ready;
    HWND window;
    bool enabled;
    std::vector<std::string> trusted;
};

// The guard's thread's state; only that thread touches it.
class ArrivalWindow {
public:
    ArrivalWindow(KeyboardPlatform& platform, HWND notify, UINT unknownMessage)
        : m_platform(platform), m_notify(notify), m_unknownMessage(unknownMessage)
    {
    }
    ArrivalWindow(const ArrivalWindow&) = delete;
    ArrivalWindow& operator=(const ArrivalWindow&) = delete;

    // Makes the window and registers it, then reads the settings: a keyboard
    // that arrives meanwhile waits in the queue and is judged on the list.
    HWND Open(bool* enabled, std::vector<std::string>* trusted);

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void OnDeviceChange(WPARAM event, LPARAM data);

    KeyboardPlatform& m_platform;
    HWND m_notify;
    UINT m_unknownMessage;
    bool m_enabled = true;
    std::vector<std::string> m_trusted;
};

bool RegisterGuardClass()
{
    static const bool registered = [] {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = ArrivalWindow::Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = KeyboardGuardWindowClass;
        return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

HWND ArrivalWindow::Open(bool* enabled, std::vector<std::string>* trusted)
{
    // Message-only: it gets the arrivals it registers for and no broadcast.
    HWND window = CreateWindowExA(0, KeyboardGuardWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr)
        return nullptr;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Registered before the keyboards present are listed, so that none
    // arrives unseen in between.
    m_platform.RegisterArrivals(window);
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
    *enabled = m_enabled;
    *trusted = m_trusted;
    return window;
}

LRESULT CALLBACK ArrivalWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* guard = reinterpret_cast<ArrivalWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (guard == nullptr) // still being made
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_DEVICECHANGE:
        guard->OnDeviceChange(wParam, lParam);
        return TRUE;
    case WM_GUARD_SWITCH:
        guard->m_enabled = wParam != 0;
        return 0;
    case WM_GUARD_TRUST:
        AddKeyboard(&guard->m_trusted, *reinterpret_cast<const std::string*>(lParam));
        return 0;
    case WM_CLOSE:
        guard->m_platform.UnregisterArrivals();
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void ArrivalWindow::OnDeviceChange(WPARAM event, LPARAM data)
{
    if (event != DBT_DEVICEARRIVAL || data == 0)
        return;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return;
    std::string name;
    if (JudgeKeyboardArrival(m_enabled, StoredOrKnown(&m_trusted), reinterpret_cast<const unsigned char*>(header),
                             header->dbch_size, &name) != KeyboardAction::Lock)
        return;
    DWORD error = 0;
    const bool locked = m_platform.LockSession(&error);
    auto* posted = new std::string(name);
    if (!PostMessageA(m_notify, m_unknownMessage, locked ? 1 : 0, reinterpret_cast<LPARAM>(posted)))
        delete posted;
}

UINT GuardThreadProc(void* param)
{
    auto* start = static_cast<GuardStart*>(param);
    ArrivalWindow guard(*start->platform, start->notify, start->unknownMessage);
    start->window = guard.Open(&start->enabled, &start->trusted);
    const bool opened = start->window != nullptr;
    // `start` belongs to Start, which goes on now.
    SetEvent(start->ready);
    if (!opened)
        return 0;
    RunSharedMessageLoop();
    return 0;
}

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

void CKeyboardGuard::Start(HWND window, UINT unknownMessage)
{
    m_window = window;
    m_unknownMessage = unknownMessage;
    m_sessionEvents = m_platform.RegisterSessionEvents(window);
    if (!RegisterGuardClass())
        return;
    GuardStart start = {&m_platform, window, unknownMessage, CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr,
                        true, {}};
    if (start.ready == nullptr)
        return;
    // The thread does nothing that waits for this one before it is ready.
    // Above the UI thread's priority: on a loaded machine a busy UI thread
    // must not delay the lock either.
    const DWORD thread = BeginWorkerThread(GuardThreadProc, &start, THREAD_PRIORITY_ABOVE_NORMAL);
    if (thread != 0)
        WaitForSingleObject(start.ready, INFINITE);
    CloseHandle(start.ready);
    m_guardWindow = start.window;
    m_threadId = start.window != nullptr ? thread : 0;
    m_enabled = start.enabled;
    m_trusted = start.trusted;
}

void CKeyboardGuard::Stop()
{
    if (m_window == nullptr)
        return;
    // Sent: once it returns, the guard's thread has unregistered, posts
    // nothing more and ends.
    if (m_guardWindow != nullptr)
        SendMessageA(m_guardWindow, WM_CLOSE, 0, 0);
    m_guardWindow = nullptr;
    m_threadId = 0;
    m_platform.UnregisterSessionEvents();
    MSG msg;
    while (PeekMessageA(&msg, m_window, m_unknownMessage, m_unknownMessage, PM_REMOVE))
        delete reinterpret_cast<std::string*>(msg.lParam);
    m_window = nullptr;
}

void CKeyboardGuard::SetEnabled(bool on)
{
    m_enabled = on;
    // Sent, so that an arrival after this is judged with the new switch.
    if (m_guardWindow != nullptr)
        SendMessageA(m_guardWindow, WM_GUARD_SWITCH, on ? 1 : 0, 0);
    SettingsKey key;
    if (key.Get() != nullptr)
        WriteSetting(key.Get(), KeyboardGuardValue, on ? "1" : "0");
}

std::vector<std::string> CKeyboardGuard::TrustedKeyboards()
{
    return StoredOrKnown(&m_trusted);
}

void CKeyboardGuard::OnUnknownKeyboard(WPARAM locked, LPARAM name)
{
    const std::unique_ptr<std::string> keyboard(reinterpret_cast<std::string*>(name));
    if (keyboard == nullptr)
        return;
    for (const Pending& pending : m_pending)
        if (SameInterfaceName(pending.name, *keyboard))
            return;
    // Without session events the unlock is never seen: the question then
    // waits on the desktop behind the lock screen.
    const bool due = locked == 0 || !m_sessionEvents;
    m_pending.push_back({*keyboard, locked != 0, due});
    if (due)
        AskPending();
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
    if (AddKeyboard(&trusted, keyboard.name) && WriteKeyboardList(trusted)) {
        m_trusted = trusted;
        if (m_guardWindow != nullptr)
            SendMessageA(m_guardWindow, WM_GUARD_TRUST, 0, reinterpret_cast<LPARAM>(&keyboard.name));
    }
}
