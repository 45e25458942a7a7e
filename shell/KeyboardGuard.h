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

// The class of the guard's own window, a message-only window of the guard's
// thread that the system sends keyboard arrivals to.
extern const char KeyboardGuardWindowClass[];

// What the guard needs of the system; tests put in their own. The guard's
// thread registers and unregisters arrivals, lists the keyboards present and
// locks; the UI thread does the rest.
class KeyboardPlatform {
public:
    virtual ~KeyboardPlatform() = default;
    // Locks the workstation; false, with the system's error, when it cannot.
    virtual bool LockSession(DWORD* error) = 0;
    // The interface names of the keyboards present now.
    virtual std::vector<std::string> PresentKeyboards() = 0;
    // The device's friendly name, else its description; empty when neither is known.
    virtual std::string FriendlyName(const std::string& interfaceName) = 0;
    // Has keyboard arrivals sent to `window`.
    virtual void RegisterArrivals(HWND window) = 0;
    virtual void UnregisterArrivals() = 0;
    // Has session changes sent to `window`; false when they will not arrive.
    virtual bool RegisterSessionEvents(HWND window) = 0;
    virtual void UnregisterSessionEvents() = 0;
};

// The running system's.
KeyboardPlatform& SystemKeyboardPlatform();

// Arrivals are judged and locked on a thread of the guard's own, so that
// nothing the UI thread does (the shield inspecting a large stick) delays the
// lock. That thread keeps its own copy of the switch and of the trusted list
// and posts every unknown keyboard to the main window; the questions, the
// switch and the stored list's changes stay on the UI thread, which sends
// the guard's thread what it changed.
class CKeyboardGuard {
public:
    explicit CKeyboardGuard(KeyboardPlatform& platform = SystemKeyboardPlatform());
    ~CKeyboardGuard();
    CKeyboardGuard(const CKeyboardGuard&) = delete;
    CKeyboardGuard& operator=(const CKeyboardGuard&) = delete;

    // Registers `window` for session changes and starts the guard's thread,
    // which registers for keyboard arrivals and reads the settings (the first
    // start, with no list stored yet, trusts every keyboard present) before
    // this returns. `unknownMessage` is posted to `window` for every unknown
    // keyboard once the lock has been tried; the window passes it to
    // OnUnknownKeyboard.
    void Start(HWND window, UINT unknownMessage);
    // Ends the guard's thread; unknown keyboards still waiting in `window`'s
    // queue are dropped.
    void Stop();

    bool Enabled() const { return m_enabled; }
    // Switches the guard and stores the setting.
    void SetEnabled(bool on);
    // The window keyboard arrivals go to; null before Start and after Stop.
    HWND GuardWindow() const { return m_guardWindow; }
    // The guard's thread, which runs RunSharedMessageLoop: other periodic
    // jobs may queue themselves to it. 0 before Start and after Stop.
    DWORD ThreadId() const { return m_threadId; }

    // The posted `unknownMessage`: wParam is nonzero when the workstation
    // locked, lParam the keyboard's name, which this takes over. Its
    // question follows the unlock, or comes at once when the lock failed.
    void OnUnknownKeyboard(WPARAM locked, LPARAM name);
    // WM_WTSSESSION_CHANGE: an unlock makes the locked keyboards' questions due.
    void OnSessionChange(WPARAM event);

private:
    struct Pending {
        std::string name;
        bool locked; // the workstation locked when it arrived
        bool due;
    };

    std::vector<std::string> TrustedKeyboards();
    // Asks about every keyboard whose question is due. OK trusts it; Cancel
    // leaves it unknown and says to unplug it.
    void AskPending();
    void Ask(const Pending& keyboard);

    KeyboardPlatform& m_platform;
    HWND m_window = nullptr;
    UINT m_unknownMessage = 0;
    HWND m_guardWindow = nullptr;
    DWORD m_threadId = 0;
    bool m_sessionEvents = false;
    bool m_enabled = true;
    std::vector<std::string> m_trusted; // as last read or written by the UI thread
    std::vector<Pending> m_pending;
    bool m_asking = false;
};
