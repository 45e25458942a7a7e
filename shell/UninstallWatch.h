// Watches for the uninstaller's window, recognised by its exact title,
// without looking again and again: the system reports new, shown and renamed
// windows, and the watch looks at those only.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

class CUninstallWatch {
public:
    // How long a new top-level window is looked at again, and how often, for a
    // title it gets after its creation: Wine reports only the creation.
    static constexpr DWORD FollowUpMs = 5000;
    static constexpr UINT FollowUpPeriodMs = 250;

    CUninstallWatch() = default;
    ~CUninstallWatch();
    CUninstallWatch(const CUninstallWatch&) = delete;
    CUninstallWatch& operator=(const CUninstallWatch&) = delete;

    // Watches on the calling thread, which must handle messages: posts
    // `message` to `window` once, when a top-level window titled exactly
    // `title` exists (one that already does is seen at once), then stops.
    // One watch runs at a time; false when another does or no report can be had.
    bool Start(HWND window, UINT message, const std::string& title);
    void Stop();

private:
    static void CALLBACK OnWinEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child,
                                    DWORD thread, DWORD time);
    static void CALLBACK OnFollowUp(HWND, UINT, UINT_PTR, DWORD);
    static BOOL CALLBACK OnTopLevelWindow(HWND window, LPARAM watch);

    bool IsUninstaller(HWND window) const;
    void Look(HWND window, bool created);
    void FollowUp();
    void Found();

    HWND m_window = nullptr;
    UINT m_message = 0;
    std::string m_title;
    HWINEVENTHOOK m_shownOrCreated = nullptr;
    HWINEVENTHOOK m_renamed = nullptr;
    UINT_PTR m_timer = 0;
    // New top-level windows still looked at, with the tick of their creation.
    std::vector<std::pair<HWND, DWORD>> m_recent;
};
