// The keyboard guard: a device that presents itself as a keyboard types the
// moment it is plugged in, faster than anyone can react. A keyboard that is
// not on the trusted list therefore locks the workstation as it arrives, so
// that whatever it types lands on the lock screen; once the user has unlocked
// the session, a question decides whether it may be used.
#pragma once

#include "shell/KeyboardRules.h"

#include <windows.h>

#include <string>
#include <vector>

// What the guard needs of the system; tests put in their own.
class KeyboardPlatform {
public:
    virtual ~KeyboardPlatform() = default;
    // Locks the workstation; false, with the system's error, when it cannot.
    virtual bool LockSession(DWORD* error) = 0;
    // The interface names of the keyboards present now.
    virtual std::vector<std::string> PresentKeyboards() = 0;
    // The device's friendly name, else its description; empty when neither is known.
    virtual std::string FriendlyName(const std::string& interfaceName) = 0;
    // Has keyboard arrivals and session changes sent to `window`; false when
    // session changes will not arrive.
    virtual bool Register(HWND window) = 0;
    virtual void Unregister() = 0;
};

// The running system's.
KeyboardPlatform& SystemKeyboardPlatform();

class CKeyboardGuard {
public:
    explicit CKeyboardGuard(KeyboardPlatform& platform = SystemKeyboardPlatform());
    ~CKeyboardGuard();
    CKeyboardGuard(const CKeyboardGuard&) = delete;
    CKeyboardGuard& operator=(const CKeyboardGuard&) = delete;

    // Reads the settings (the first start, with no list stored yet, trusts
    // every keyboard present) and registers `window`. `askMessage` is posted
    // to `window` when a question is due; the window then calls AskPending.
    void Start(HWND window, UINT askMessage);
    void Stop();

    bool Enabled() const { return m_enabled; }
    // Switches the guard and stores the setting.
    void SetEnabled(bool on);

    // WM_DEVICECHANGE. An unknown keyboard locks the workstation before this
    // does anything else; its question follows the unlock, or at once when
    // the lock failed.
    KeyboardAction OnDeviceChange(WPARAM event, LPARAM data);
    // WM_WTSSESSION_CHANGE: an unlock makes the locked keyboards' questions due.
    void OnSessionChange(WPARAM event);
    // Asks about every keyboard whose question is due. OK trusts it; Cancel
    // leaves it unknown and says to unplug it.
    void AskPending();

private:
    struct Pending {
        std::string name;
        bool locked; // the workstation locked when it arrived
        bool due;
    };

    std::vector<std::string> TrustedKeyboards();
    void Ask(const Pending& keyboard);

    KeyboardPlatform& m_platform;
    HWND m_window = nullptr;
    UINT m_askMessage = 0;
    bool m_sessionEvents = false;
    bool m_enabled = true;
    std::vector<std::string> m_trusted; // as last read or written
    std::vector<Pending> m_pending;
    bool m_asking = false;
};
