/*
 * Reads a window's text into a std::string through a buffer sized from its reported length, and
 * paints a minimised window's icon itself.
 */
#include "framework/Window.h"

#include <vector>

std::string GetWindowTextString(HWND hwnd)
{
    const int length = GetWindowTextLengthA(hwnd);
    if (length <= 0)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    const int copied = GetWindowTextA(hwnd, buffer.data(), static_cast<int>(buffer.size()));
    // Uses the count actually copied, which can be less than the reported length, not the buffer's
    // size.
    return std::string(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

bool PaintMinimisedIcon(HWND window, HICON icon)
{
    if (!IsIconic(window))
        return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    // Has the window's own handler erase the background with the paint DC before the icon is
    // drawn.
    SendMessageA(window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(window, &client);
    // Centres the icon; the +1 rounds an odd leftover pixel toward the right and bottom.
    DrawIcon(dc, (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2,
             (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2, icon);
    EndPaint(window, &paint);
    return true;
}
