// Winsock must come before windows.h.
#include <winsock2.h>

#include "shell/PlugwardenApp.h"

#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "framework/Thread.h"
#include "quarantine/QuarantineStore.h"
#include "shell/PlaceAboveTaskbar.h"
#include "shell/PlugwardenDlg.h"
#include "shell/Settings.h"
#include "shell/ShellRes.h"
#include "update/UpdateCheck.h"
#include "update/UpdateSignature.h"
#include "update/WebCheckRes.h"

#include <commctrl.h>

namespace {

// A namespace-scope object, so it is constructed during static initialization, before WinMain
// runs.
CPlugwardenApp TheApp;

const char SkinLibraryName[] = "SkinLoad.dll";
const char SkinFileName[] = "xp_normal.skin";

using InitSkinLoadProc = void(__cdecl*)(unsigned threadId);
using LoadSkinProc = void(__cdecl*)(const char* path);
using ExitSkinProc = void(__cdecl*)();

} // namespace

// The update dialog is given PlaceAboveTaskbar, the same placement function the notice gets.
CPlugwardenApp::CPlugwardenApp() : m_webCheck(PlaceAboveTaskbar) {}

void CPlugwardenApp::StartUpdateCheck(const std::string& programFolder)
{
    // The job is deleted here only when its worker thread fails to start.
    auto* job = new UpdateCheckJob;
    job->url = LoadResString(IDS_UPDATE_URL);
    job->publicKey = LoadUpdateKey();
    // Decimal digits that fit, read the way a Content-Length is; otherwise the job's default.
    unsigned long long delayMs = 0;
    // For example, "5000" sets a 5000 ms delay, while a value above MAXDWORD (4294967295) or a
    // string that does not parse keeps the job's default.
    if (ParseContentLength(LoadResString(IDS_UPDATE_CHECK_DELAY), &delayMs) && delayMs <= MAXDWORD)
        job->delayMs = static_cast<DWORD>(delayMs);
    job->programFolder = programFolder;
    job->ownVersion = LoadResString(IDS_OWN_VERSION);
    job->defaultChange = LoadResString(IDS_DEFAULT_CHANGE);
    job->agent = AppName();
    job->dialog = m_webCheck;
    if (BeginWorkerThread(UpdateCheckThreadProc, job) == 0)
        delete job;
}

void CPlugwardenApp::LoadSkinEngine(const std::string& programFolder)
{
    // When the library cannot be loaded, the program runs unskinned, and ExitInstance sees a null
    // handle and skips it.
    m_skinLibrary = LoadLibraryA((programFolder + SkinLibraryName).c_str());
    if (m_skinLibrary == nullptr)
        return;
    auto init = reinterpret_cast<InitSkinLoadProc>(GetProcAddress(m_skinLibrary, "InitSkinLoad"));
    auto load = reinterpret_cast<LoadSkinProc>(GetProcAddress(m_skinLibrary, "LoadSkin"));
    // When an export is missing, the library stays loaded and is still freed in ExitInstance.
    if (init == nullptr || load == nullptr)
        return;
    init(GetCurrentThreadId());
    load((programFolder + SkinFileName).c_str());
}

bool CPlugwardenApp::InitInstance()
{
    // Drive discovery and the panels list removable drives, and an empty
    // card-reader slot would otherwise raise the system's "no disk" box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // Returning false ends the program before any window or setting is touched.
    if (HandOverToRunningCopy(AppName()))
        return false;

    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_LINK_CLASS};
    InitCommonControlsEx(&controls);

    // Without the settings key, this whole block is skipped: there is no skin, no notice, no
    // update check and no Winsock, but the main window still runs.
    HKEY settings = OpenSettingsKey();
    if (settings != nullptr) {
        char programFolder[MAX_PATH] = {};
        if (Instance() == nullptr || !GetProgramFolder(programFolder)) {
            AppMessageBox(IDS_ERROR);
            // This early return closes the key itself, since the close at the end of the block is
            // not reached.
            RegCloseKey(settings);
            return false;
        }
        LoadSkinEngine(programFolder);
        AskDisableAutorunOnce(settings);
        m_notice.Create();
        PlaceAboveTaskbar(m_notice);
        m_webCheck.Create();
        const bool checkDue = IsUpdateCheckDue(settings);
        WSADATA winsock;
        m_socketsReady = WSAStartup(MAKEWORD(2, 2), &winsock) == 0;
        // The check starts only when Winsock has started, the check is due and the update dialog
        // exists, because the job is handed that dialog.
        if (m_socketsReady && checkDue && m_webCheck.GetSafeHwnd() != nullptr)
            StartUpdateCheck(programFolder);
        RegCloseKey(settings);
    }

    CPlugwardenDlg mainWindow;
    SetMainWindow(&mainWindow);
    // DoModal blocks until the main window closes; the main-window pointer is then cleared, and
    // InitInstance returns false on every path.
    mainWindow.DoModal();
    SetMainWindow(nullptr);
    return false;
}

int CPlugwardenApp::ExitInstance()
{
    if (m_skinLibrary != nullptr) {
        // ExitSkin is looked up and called before FreeLibrary, because the function lives in the
        // library being freed.
        auto exitSkin = reinterpret_cast<ExitSkinProc>(GetProcAddress(m_skinLibrary, "ExitSkin"));
        if (exitSkin != nullptr)
            exitSkin();
        FreeLibrary(m_skinLibrary);
        m_skinLibrary = nullptr;
    }
    // Calls WSACleanup only to balance a WSAStartup that succeeded.
    if (m_socketsReady)
        WSACleanup();
    return CApplication::ExitInstance();
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return GetApp()->Run(instance);
}
