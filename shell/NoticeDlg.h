// The start-up notice: announces the active shield for three seconds.
#pragma once

#include "controls/ImageButton.h"
#include "framework/Dialog.h"

class CNoticeDlg : public CDialog {
public:
    CNoticeDlg();

protected:
    BOOL OnInitDialog() override;

private:
    LRESULT OnTimer(WPARAM timerId, LPARAM);

    CImageButton m_state;
    UINT_PTR m_timer = 0;

    DECLARE_MESSAGE_TABLE()
};
