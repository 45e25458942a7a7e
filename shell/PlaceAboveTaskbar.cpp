/*
 * Measures the taskbar, the desktop and the window, then moves the window so its right edge meets
 * the desktop's right edge and its bottom meets the taskbar's top edge.
 */
#include "shell/PlaceAboveTaskbar.h"

void PlaceAboveTaskbar(HWND window)
{
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    if (taskbar == nullptr)
        return;
    RECT bar, desktop, own;
    GetWindowRect(taskbar, &bar);
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(window, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    ShowWindow(window, SW_SHOW);
    SetWindowPos(window, nullptr, desktop.right - width, bar.top - height, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
}
