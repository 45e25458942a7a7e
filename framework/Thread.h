// Worker threads. They are started and left to run: nothing ever waits for one.
// A worker never touches a window; it posts or sends a message to the window
// that owns the control and lets the UI thread apply the change.
#pragma once

#include <windows.h>

using WorkerProc = UINT (*)(void* param);

// Starts `proc(param)` on a new thread with the given priority (THREAD_PRIORITY_*).
// Returns the thread id, 0 when the thread could not be created.
DWORD BeginWorkerThread(WorkerProc proc, void* param, int priority = THREAD_PRIORITY_NORMAL);

// The message loop of a worker thread that other jobs may share: besides its
// windows' messages it runs the calls queued to the thread (QueueUserAPC) and
// the routines of waitable timers set on it. Under Wine every thread costs
// about 1 MB of private memory, so a resident program's periodic jobs ride on
// a thread it has anyway. Returns at WM_QUIT.
void RunSharedMessageLoop();

// Posts the end of a worker's job to its window on every way out of the
// thread procedure, so the window never stays in a state only the worker could
// end. The values posted can be set until then.
class DoneReport {
public:
    DoneReport(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
        : m_window(window), m_message(message), m_wParam(wParam), m_lParam(lParam)
    {
    }
    ~DoneReport() { PostMessageA(m_window, m_message, m_wParam, m_lParam); }
    DoneReport(const DoneReport&) = delete;
    DoneReport& operator=(const DoneReport&) = delete;
    void SetValues(WPARAM wParam, LPARAM lParam)
    {
        m_wParam = wParam;
        m_lParam = lParam;
    }

private:
    HWND m_window;
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
};
