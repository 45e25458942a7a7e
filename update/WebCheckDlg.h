// The hidden dialog that announces a new version. The update check fills and
// shows it through a message; its "Update" button hands over to the updater.
#pragma once

#include "framework/Dialog.h"

class CWebCheckDlg : public CDialog {
public:
    // `placeWindow` shows the dialog where it belongs on the screen.
    explicit CWebCheckDlg(void (*placeWindow)(HWND));

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnUpdate();
    LRESULT OnOffer(WPARAM, LPARAM offer);

    void (*m_placeWindow)(HWND);

    DECLARE_MESSAGE_TABLE()
};
