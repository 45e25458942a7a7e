// The baseline of the resident benchmark: one hidden dialog and a message
// loop, nothing else.
#include "BareDialogRes.h"

#include <windows.h>

namespace {

INT_PTR CALLBACK BareDialogProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message != WM_CLOSE)
        return FALSE;
    DestroyWindow(dialog);
    PostQuitMessage(0);
    return TRUE;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    HWND dialog = CreateDialogA(instance, MAKEINTRESOURCEA(IDD_BARE_DIALOG), nullptr, BareDialogProc);
    if (dialog == nullptr)
        return 1;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return 0;
}
