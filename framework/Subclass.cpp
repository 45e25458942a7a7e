/*
 * Replaces a control's window procedure so that a CSubclassedWindow object sees its messages,
 * storing the object in a window property that FromHandle reads back. SubclassProc forwards each
 * message to the object's WindowProc, which by default calls the saved original procedure, and
 * restores the original on WM_NCDESTROY. ReflectToControl lets a dialog offer messages about a
 * control to that control's object first.
 */
#include "framework/Subclass.h"

namespace {
const char ObjectProperty[] = "CSubclassedWindow.Object";
}

CSubclassedWindow::~CSubclassedWindow()
{
    Unsubclass();
}

bool CSubclassedWindow::SubclassDlgItem(UINT id, HWND dialog)
{
    return Subclass(GetDlgItem(dialog, static_cast<int>(id)));
}

bool CSubclassedWindow::Subclass(HWND hwnd)
{
    // Subclassing fails when the object already has a window or the window already has an object,
    // so each object serves one window and an existing property is never overwritten.
    if (hwnd == nullptr || m_hwnd != nullptr || FromHandle(hwnd) != nullptr)
        return false;
    // The property is set before the procedure is swapped, so SubclassProc finds the object from
    // the first message it receives.
    if (!SetPropA(hwnd, ObjectProperty, this))
        return false;
    m_hwnd = hwnd;
    m_originalProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
    OnSubclassed();
    return true;
}

void CSubclassedWindow::Unsubclass()
{
    if (m_hwnd == nullptr)
        return;
    // When the window no longer exists, only the object's fields are cleared.
    if (IsWindow(m_hwnd)) {
        SetWindowLongPtrA(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_originalProc));
        RemovePropA(m_hwnd, ObjectProperty);
    }
    m_hwnd = nullptr;
    m_originalProc = nullptr;
}

CSubclassedWindow* CSubclassedWindow::FromHandle(HWND hwnd)
{
    return hwnd != nullptr ? static_cast<CSubclassedWindow*>(GetPropA(hwnd, ObjectProperty)) : nullptr;
}

bool CSubclassedWindow::OnReflectedMessage(UINT, WPARAM, LPARAM, LRESULT*)
{
    return false;
}

LRESULT CSubclassedWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallOriginalProc(message, wParam, lParam);
}

LRESULT CSubclassedWindow::CallOriginalProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcA(m_originalProc, m_hwnd, message, wParam, lParam);
}

LRESULT CALLBACK CSubclassedWindow::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CSubclassedWindow* self = FromHandle(hwnd);
    if (self == nullptr)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The original procedure is saved before Unsubclass clears it, then called directly, so
        // the control still does its own final cleanup after the object has let go.
        WNDPROC original = self->m_originalProc;
        self->Unsubclass();
        return CallWindowProcA(original, hwnd, message, wParam, lParam);
    }
    return self->WindowProc(message, wParam, lParam);
}

bool ReflectToControl(HWND control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    CSubclassedWindow* object = CSubclassedWindow::FromHandle(control);
    return object != nullptr && object->OnReflectedMessage(message, wParam, lParam, result);
}
