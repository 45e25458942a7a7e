// Panel 1: the shield's state, version, help and the vendor's links.
#pragma once

#include "controls/ImageButton.h"
#include "controls/LinkLabel.h"
#include "framework/Dialog.h"

#include <string>

class CInfoPanel : public CDialog {
public:
    CInfoPanel();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;

private:
    void OnHelp();

    std::string m_features;
    CImageButton m_state;
    CImageButton m_help;
    CLinkLabel m_mailLink;
    CLinkLabel m_webLink;
    CImageButton m_picture;

    DECLARE_MESSAGE_TABLE()
};

// The shield-state picture button that the panel and the start-up notice show.
void SetUpShieldStateButton(CImageButton& button, HWND dialog, int control);
