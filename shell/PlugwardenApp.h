// The main program's application object.
#pragma once

#include "framework/App.h"
#include "shell/NoticeDlg.h"
#include "update/WebCheckDlg.h"

// Holds the skin library, the start-up notice and the update dialog for the program's lifetime;
// m_socketsReady lets ExitInstance balance WSAStartup.
class CPlugwardenApp : public CApplication {
public:
    CPlugwardenApp();

    bool InitInstance() override;
    int ExitInstance() override;

private:
    void LoadSkinEngine(const std::string& programFolder);
    void StartUpdateCheck(const std::string& programFolder);

    HMODULE m_skinLibrary = nullptr;
    CNoticeDlg m_notice;
    CWebCheckDlg m_webCheck;
    bool m_socketsReady = false;
};
