/*
 * Routes every application message box through one function that first adds a default icon, then
 * either calls an installed answerer or shows a real box owned by the main window's visible
 * pop-up. The answerer is held in a shared_ptr guarded by an SRW lock. Readers copy the pointer
 * under a shared lock and call it after unlocking, so a replacement during a call does not free
 * the function in use.
 */
#include "framework/MessageBox.h"

#include "framework/App.h"
#include "framework/Strings.h"
#include "framework/WideText.h"

#include <memory>

namespace {

// Worker threads ask while a test replaces the answerer: a call in progress
// keeps the function it started with alive.
SRWLOCK answererLock = SRWLOCK_INIT;
std::shared_ptr<const MessageBoxAnswerer> installedAnswerer;

std::shared_ptr<const MessageBoxAnswerer> CurrentAnswerer()
{
    AcquireSRWLockShared(&answererLock);
    std::shared_ptr<const MessageBoxAnswerer> answerer = installedAnswerer;
    ReleaseSRWLockShared(&answererLock);
    return answerer;
}

HWND MessageBoxOwner()
{
    // The main window's last active pop-up, as long as it is visible; a hidden
    // tray-resident window must not own (and hide) the message box.
    CApplication* app = GetApp();
    HWND main = app != nullptr ? app->MainWindowHandle() : nullptr;
    if (main == nullptr || !IsWindow(main))
        return nullptr;
    // GetLastActivePopup returns the main window itself when it has no active pop-up, so a visible
    // main window owns the box, while a hidden one leaves the box unowned.
    HWND popup = GetLastActivePopup(main);
    return IsWindowVisible(popup) ? popup : nullptr;
}

} // namespace

UINT CompleteMessageBoxType(UINT type)
{
    // Example: MB_YESNO without an icon gets MB_ICONQUESTION and MB_OKCANCEL gets
    // MB_ICONEXCLAMATION; an icon already given is kept.
    if ((type & MB_ICONMASK) == 0) {
        const UINT buttons = type & MB_TYPEMASK;
        type |= (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? MB_ICONQUESTION : MB_ICONEXCLAMATION;
    }
    return type;
}

int AppMessageBox(const std::string& text, UINT type)
{
    type = CompleteMessageBoxType(type);
    if (const std::shared_ptr<const MessageBoxAnswerer> answerer = CurrentAnswerer())
        return (*answerer)(text, type);
    CApplication* app = GetApp();
    const std::string caption = app != nullptr ? app->AppName() : std::string();
    return MessageBoxA(MessageBoxOwner(), text.c_str(), caption.c_str(), type);
}

int AppMessageBox(const std::wstring& text, UINT type)
{
    type = CompleteMessageBoxType(type);
    if (const std::shared_ptr<const MessageBoxAnswerer> answerer = CurrentAnswerer()) {
        std::string utf8;
        // The wide text is converted only for the answerer, which receives UTF-8; the real box
        // below receives the wide text unchanged.
        Utf8FromWide(text, &utf8);
        return (*answerer)(utf8, type);
    }
    CApplication* app = GetApp();
    const std::wstring caption = WideFromAnsi(app != nullptr ? app->AppName() : std::string());
    return MessageBoxW(MessageBoxOwner(), text.c_str(), caption.c_str(), type);
}

int AppMessageBox(UINT stringId, UINT type)
{
    return AppMessageBox(LoadResString(stringId), type);
}

MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer)
{
    std::shared_ptr<const MessageBoxAnswerer> next;
    if (answerer)
        next = std::make_shared<const MessageBoxAnswerer>(std::move(answerer));
    AcquireSRWLockExclusive(&answererLock);
    next.swap(installedAnswerer);
    ReleaseSRWLockExclusive(&answererLock);
    // After the swap, next holds the previous answerer, which is returned by copy. That shared
    // object stays alive while any running call still holds it.
    return next ? *next : MessageBoxAnswerer();
}
