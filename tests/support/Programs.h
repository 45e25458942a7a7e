// Programs of the build run by a test or a benchmark: where they are, how
// they start and which top-level window is theirs. No test framework here, so
// that the benchmarks can use it too.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// A path of the build (a Unix path) as the Windows programs see it: Z: is the
// Unix root.
std::string BuildPath(const char* unixPath);

// Starts `exe`, quoted, with `arguments` after it ("" for none), in `folder`
// (null: the caller's). False, leaving `process` untouched, when it cannot
// start; otherwise both handles are the caller's to close.
bool StartProgram(const std::string& exe, const std::string& arguments, const char* folder,
                  PROCESS_INFORMATION* process);

// Starts `exe` in `folder` as StartProgram does and waits up to `timeoutMs`
// until its top-level window titled `title` exists and is hidden (the
// resident program hides it once its start-up is done) and `ready`, when
// given, holds. `*window` is that window once it is found, hidden or not.
// False when the program did not start or did not get there.
bool StartAndWaitUntilHidden(const std::string& exe, const char* folder, const char* title, DWORD timeoutMs,
                             PROCESS_INFORMATION* process, HWND* window, const std::function<bool()>& ready = nullptr);

// Waits until the thread of `window` has handled a message sent to it: a
// dialog found by its title may still be in its start-up code, which sends
// nothing on before it returns or waits in a message box. False on timeout.
bool WaitUntilWindowAnswers(HWND window, DWORD timeoutMs);

// The whole of `path` as it is now, while a program may be writing it;
// empty when it cannot be opened.
std::string ReadWholeFile(const std::string& path);

// The first top-level window for which `match` is true; null when none is.
HWND FindTopLevelWindow(const std::function<bool(HWND)>& match);

// The top-level window of process `processId` titled exactly `title`; null
// when it has none (yet).
HWND FindWindowOf(DWORD processId, const char* title);

// The keyboard guard's window of process `processId`: a message-only window,
// which the list of top-level windows does not show; null when it has none.
HWND KeyboardGuardWindowOf(DWORD processId);

// A steady clock in milliseconds, to a fraction of one.
double NowMs();

// The process shield's delays ("first,period" in milliseconds) for the
// programs a test or the demo starts while this lives: written to the
// program's settings key, where only administrators may set them, in both
// registry views (an installed program need not be of the test's bitness),
// and put back as they were when it ends.
class ProcessWatchSetting {
public:
    explicit ProcessWatchSetting(const char* delays);
    ~ProcessWatchSetting();
    ProcessWatchSetting(const ProcessWatchSetting&) = delete;
    ProcessWatchSetting& operator=(const ProcessWatchSetting&) = delete;

    bool Set(const char* delays) const;

private:
    struct Before {
        REGSAM view;
        bool existed;
        std::string value;
    };
    Before m_before[2];
};

// Keeps the process shield's watcher away for the whole run of the programs
// started while it lives. Under Wine the system folder's own services carry
// no version information, so the shield would list them and bring the window
// forward a few seconds after every start. `Set` still gives other delays.
class ProcessWatcherKeptAway : public ProcessWatchSetting {
public:
    ProcessWatcherKeptAway();
};
