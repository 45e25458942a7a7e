/*
 * Walks the listed buttons in order, attaching each to its control of the panel before styling it,
 * so later calls act on the attached window; a tooltip is loaded only for a nonzero string number.
 */
#include "panels/PanelButtons.h"

#include "framework/Strings.h"

void SetUpPanelButtons(HWND panel, std::initializer_list<PanelButton> buttons)
{
    for (const PanelButton& entry : buttons) {
        entry.button->SubclassDlgItem(entry.control, panel);
        entry.button->AssignBitmaps(entry.bitmap, PictureTransparentColour);
        entry.button->SetImagePlacement(ImageAbove);
        entry.button->SetBorderVisible(false);
        entry.button->SetHoverCursor(HandCursorResource);
        if (entry.tip != 0)
            entry.button->SetTipText(LoadResString(entry.tip), true);
    }
}
