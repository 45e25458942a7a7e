// The picture buttons along the top of the panels.
#pragma once

#include "controls/ImageButton.h"

#include <windows.h>

#include <initializer_list>

struct PanelButton {
    CImageButton* button;
    UINT control; // the push button of the panel's template
    UINT bitmap;
    UINT tip = 0; // string number of the tooltip; 0 for none
};

// Attaches each button to its control of `panel` the way every panel shows
// them: the picture above the caption, no border, the pointing hand.
void SetUpPanelButtons(HWND panel, std::initializer_list<PanelButton> buttons);
