// The tooltip both custom controls carry: one tool covering the control's
// client area, shown whether or not the window is active.
#pragma once

#include <windows.h>

// Creates the tooltip window of `control`; null on failure.
HWND CreateControlTooltip(HWND control);
// Adds the control's client area as tool `id` with `text`. The tooltip
// watches the control's mouse messages itself (TTF_SUBCLASS), so nothing has
// to relay them. False when the tooltip refused it.
bool AddControlTool(HWND tooltip, HWND control, UINT_PTR id, const char* text);
