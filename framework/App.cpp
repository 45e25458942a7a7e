/*
 * Keeps the one application object in a file-level pointer, which only that object's destructor
 * clears. Run attaches the instance, calls InitInstance, pumps messages, and returns what
 * ExitInstance gives. A named semaphore decides which copy runs first, and a window property finds
 * the running copy's window.
 */
#include "framework/App.h"

#include "framework/Dialog.h"

#include <vector>

namespace {
CApplication* TheApplication = nullptr;
}

CApplication* GetApp()
{
    return TheApplication;
}

CApplication::CApplication()
{
    TheApplication = this;
}

CApplication::~CApplication()
{
    if (TheApplication == this)
        TheApplication = nullptr;
}

HWND CApplication::MainWindowHandle() const
{
    return m_mainWindow != nullptr ? m_mainWindow->GetSafeHwnd() : nullptr;
}

bool HandOverToRunningCopy(const std::string& name, RestoreRunningCopy restore)
{
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, name.c_str());
    // CreateSemaphoreA returns a handle even when the name exists, so only the last error tells a
    // second copy.
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return false; // the handle stays open as long as this copy runs
    if (semaphore != nullptr)
        CloseHandle(semaphore);
    // Top-level windows are walked in z-order; the first one carrying the property is used.
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window != nullptr;
         window = GetWindow(window, GW_HWNDNEXT)) {
        if (GetPropA(window, name.c_str()) != nullptr) {
            if (restore == RestoreRunningCopy::Always || IsIconic(window))
                ShowWindow(window, SW_RESTORE);
            SetForegroundWindow(window);
            // GetLastActivePopup gives the window itself when it has no popup, else its open
            // dialog, which is brought to the front as well.
            SetForegroundWindow(GetLastActivePopup(window));
            break;
        }
    }
    return true;
}

std::string AppNameFromModulePath(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // dot > 0 keeps ".profile" whole, while "scan.exe" becomes "scan".
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

void CApplication::Attach(HINSTANCE instance)
{
    m_instance = instance;
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(instance, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            break;
        // A length equal to the buffer size means the path was cut, so the buffer doubles (260,
        // 520, …) and the read is retried. A zero length leaves the name empty.
        if (length < path.size()) {
            m_appName = AppNameFromModulePath(std::string(path.data(), length));
            break;
        }
        path.resize(path.size() * 2);
    }
}

int CApplication::Run(HINSTANCE instance)
{
    Attach(instance);
    if (InitInstance()) {
        MSG msg;
        BOOL got;
        while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0 && got != -1) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // -1 is a GetMessageA failure, which gives exit code 1; otherwise it is WM_QUIT's wParam.
        m_exitCode = got == 0 ? static_cast<int>(msg.wParam) : 1;
    }
    return ExitInstance();
}

HINSTANCE ResourceModule()
{
    CApplication* app = GetApp();
    // Before Attach, or with no application object, the executable's own handle is used.
    return app != nullptr && app->Instance() != nullptr ? app->Instance() : GetModuleHandleA(nullptr);
}
