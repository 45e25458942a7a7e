/*
 * Builds the information panel dialog. OnInitDialog subclasses the picture buttons and link labels
 * of the dialog template, gives them images, tips and link targets, and fills the features text
 * through data exchange. SetUpShieldStateButton stands apart from the class, so the same state
 * button can be built on another dialog by its control number.
 */
#include "shell/InfoPanel.h"

#include "framework/Strings.h"
#include "shell/InfoPanelRes.h"
#include "shell/PlugwardenDlg.h"
#include "shell/ShellRes.h"

namespace {

// Link targets for the two labels; the mail label gets its address with a "mailto:" prefix.
const char VendorWebAddress[] = "http://www.tarnwick.com";
const char VendorMailAddress[] = "support@tarnwick.com";

} // namespace

void SetUpShieldStateButton(CImageButton& button, HWND dialog, int control)
{
    // Subclassed first, so the picture, tip and caption calls below apply to the template's
    // control.
    button.SubclassDlgItem(control, dialog);
    button.AssignBitmaps(IDB_INFO_STATE, PictureTransparentColour);
    button.SetImagePlacement(ImageAbove);
    button.SetTipText(LoadResString(IDS_TRAY_TIP), true);
    button.SetBorderVisible(false);
    SetWindowTextA(button, LoadResString(IDS_SHIELD_STATE_ACTIVE).c_str());
}

CInfoPanel::CInfoPanel() : CDialog(IDD_INFO_PANEL) {}

// clang-format off
BEGIN_MESSAGE_TABLE(CInfoPanel, CDialog)
    ON_BN_CLICKED(IDC_INFO_HELP, OnHelp)
END_MESSAGE_TABLE()
// clang-format on

void CInfoPanel::DoDataExchange(CDataExchange& dx)
{
    // Ties m_features to the features control; OnInitDialog loads the string before calling
    // UpdateData, so the resource text is what gets exchanged.
    DdxText(dx, IDC_INFO_FEATURES, m_features);
}

BOOL CInfoPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetUpShieldStateButton(m_state, *this, IDC_INFO_STATE);

    m_help.SubclassDlgItem(IDC_INFO_HELP, *this);
    m_help.AssignIcons(IDI_INFO_HELP);
    m_help.SetImagePlacement(ImageLeft);
    m_help.SetTipText(LoadResString(IDS_TIP_READ_DOCUMENT), true);
    m_help.SetBorderVisible(false);
    // The hand cursor on hover marks the help picture as clickable.
    m_help.SetHoverCursor(HandCursorResource);

    m_mailLink.SubclassDlgItem(IDC_INFO_MAIL_LINK, *this);
    m_mailLink.SetLinkAddress(std::string("mailto:") + VendorMailAddress);
    m_mailLink.SetUnderlineMode(1);
    m_webLink.SubclassDlgItem(IDC_INFO_WEB_LINK, *this);
    m_webLink.SetLinkAddress(VendorWebAddress);
    m_webLink.SetUnderlineMode(1);

    // Must come before UpdateData(false), or the control would get an empty string.
    m_features = LoadResString(IDS_KEY_FEATURES);
    UpdateData(false);

    m_picture.SubclassDlgItem(IDC_INFO_PICTURE, *this);
    m_picture.AssignBitmaps(IDB_INFO_PICTURE, PictureTransparentColour);
    m_picture.SetBorderVisible(false);
    return TRUE;
}

void CInfoPanel::OnHelp()
{
    // Clicking the help picture only opens the help file; the panel keeps no state for it.
    OpenHelpFile();
}
