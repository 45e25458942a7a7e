// The updater's only window: a small wizard whose default button is its state
// (Next, Update, Completed). Whenever it closes, the main program starts again.
#pragma once

#include "framework/Dialog.h"
#include "framework/Url.h"
#include "update/HttpDownload.h"
#include "update/Components.h"
#include "updater/RunningProgram.h"

#include <windows.h>

#include <string>

class CUpdaterDlg : public CDialog {
public:
    CUpdaterDlg(const std::string& programName, const std::string& version, const HttpUrl& url);

    // How long a read of the server may wait for the next bytes.
    static constexpr DWORD ReceiveTimeoutMs = 20000;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;
    bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // The wizard's state; the default button's caption follows it.
    enum class State { Start, Checking, Latest, Ready, Updating, Completed };
    // Sent or posted by UpdateFilesThreadProc; the UI thread applies them.
    enum : UINT {
        WM_UPDATER_STATUS = WM_APP + 1, // lParam: const std::string*, sent
        WM_UPDATER_MESSAGE,             // wParam: box type, lParam: const std::string*, sent
        WM_UPDATER_PROGRESS,            // wParam: percent, or -1 for an unknown length; posted
        WM_UPDATER_DONE,                // wParam: FilesOutcome, lParam: files left; sent
    };
    enum FilesOutcome : WPARAM { FilesStopped, FilesReplaced, FilesLeft };

    struct FilesJob;

    void OnNext();
    void CheckVersion();
    void StartUpdate();
    void SetState(State state);
    void ShowStatus(const std::string& status);
    LRESULT OnStatus(WPARAM, LPARAM text);
    LRESULT OnWorkerMessage(WPARAM type, LPARAM text);
    LRESULT OnProgress(WPARAM percent, LPARAM);
    LRESULT OnFilesDone(WPARAM outcome, LPARAM left);
    LRESULT OnQueryDragIcon(WPARAM, LPARAM);

    static UINT UpdateFilesThreadProc(void* job);
    static bool DownloadComponent(const FilesJob& job, HINTERNET connection, const Component& component,
                                  int* left);

    std::string m_programName;
    HttpUrl m_url;
    std::string m_version;
    std::string m_status;
    std::string m_iniFolder;
    std::string m_programFolder;
    HICON m_icon;
    std::string m_publicKey; // the key "update.ini" must be signed with
    InternetTimeouts m_timeouts;
    CInternetHandle m_session;
    CInternetHandle m_connection;
    std::string m_newVersion;
    State m_state = State::Start;

    DECLARE_MESSAGE_TABLE()
};
