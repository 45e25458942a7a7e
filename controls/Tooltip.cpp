/*
 * Creates a topmost tooltip window owned by a control and registers the control's client area as
 * one tool; with TTF_SUBCLASS the tooltip watches the control's mouse messages itself, and
 * TTS_ALWAYSTIP shows tips even while the owner is inactive.
 */
#include "controls/Tooltip.h"

#include "framework/App.h"

#include <commctrl.h>

HWND CreateControlTooltip(HWND control)
{
    return CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, control, nullptr, ResourceModule(), nullptr);
}

bool AddControlTool(HWND tooltip, HWND control, UINT_PTR id, const char* text)
{
    TOOLINFOA tool = {};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = control;
    tool.uId = id;
    GetClientRect(control, &tool.rect);
    tool.lpszText = const_cast<char*>(text);
    return SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}
