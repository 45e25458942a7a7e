// The updater's application object. Winsock must come before windows.h.
#include <winsock2.h>

#include "framework/App.h"
#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "framework/Url.h"
#include "updater/Arguments.h"
#include "updater/UpdaterDlg.h"
#include "updater/UpdaterRes.h"

#include <commctrl.h>

#include <vector>

namespace {

class CUpdaterApp : public CApplication {
public:
    // A null argument pointer is stored as an empty string. SplitArguments turns that into no
    // arguments, and InitInstance then shows the usage text.
    void SetArgumentString(const char* arguments) { m_arguments = arguments != nullptr ? arguments : ""; }

    bool InitInstance() override
    {
        // When another running copy takes over, this one stops before touching Winsock.
        if (HandOverToRunningCopy(AppName(), RestoreRunningCopy::WhenMinimised))
            return false;
        WSADATA winsock;
        if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) {
            AppMessageBox(IDS_SOCKETS_FAILED, MB_OK);
            return false;
        }
        // The flag makes ExitInstance call WSACleanup only after a successful WSAStartup.
        m_socketsReady = true;
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);

        std::vector<std::string> arguments;
        SplitArguments(m_arguments, &arguments);
        // The three arguments are the program name, its version and the description URL, in the
        // order CUpdaterDlg takes them.
        if (arguments.size() < 3) {
            AppMessageBox(FormatResString(IDS_USAGE, LoadResString(IDS_USAGE_URL).c_str()), MB_OK | MB_ICONERROR);
            return false;
        }
        HttpUrl url;
        if (!SplitHttpUrl(arguments[2], &url)) {
            AppMessageBox(IDS_PARSING_URL_FAILED, MB_OK | MB_ICONERROR);
            return false;
        }
        CUpdaterDlg dialog(arguments[0], arguments[1], url);
        SetMainWindow(&dialog);
        dialog.DoModal();
        SetMainWindow(nullptr);
        // InitInstance returns false on every path, because all the work happens inside DoModal.
        return false;
    }

    int ExitInstance() override
    {
        if (m_socketsReady)
            WSACleanup();
        return CApplication::ExitInstance();
    }

private:
    std::string m_arguments;
    bool m_socketsReady = false;
};

CUpdaterApp TheApp;

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int)
{
    // WinMain's argument string does not include the program's own path, so the first argument is
    // already the program name.
    TheApp.SetArgumentString(arguments);
    return GetApp()->Run(instance);
}
