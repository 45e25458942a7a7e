/*
 * Checks that a CUninstallWatch, started with a receiver window, a message and a title, delivers
 * that message to the receiver when a top-level window with exactly that title exists or appears.
 * Each case makes its windows before or after Start, then pumps messages until the receiver has
 * counted a report or the time runs out. For found cases it adds a second matching window
 * afterwards and expects the count to stay at one. A second test checks that only one watch can
 * run at a time and that stopping it frees the place for another.
 */
#include "shell/UninstallWatch.h"
#include "support/MessageBoxAnswers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const char Title[] = "Thumbfort Uninstall";
// A value in the application message range, so no system message is counted as a report.
constexpr UINT FoundMessage = WM_APP + 5;

// Adds one to the int whose address the receiver stored in GWLP_USERDATA; every other message gets
// default processing.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == FoundMessage) {
        ++*reinterpret_cast<int*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The window the watch reports to; counts the reports.
class Receiver {
public:
    Receiver()
    {
        WNDCLASSA counting = {};
        counting.lpfnWndProc = CountingProc;
        counting.hInstance = GetModuleHandleA(nullptr);
        counting.lpszClassName = "UninstallWatchTestReceiver";
        RegisterClassA(&counting);
        // A message-only window receives messages but is not a top-level window, so it never takes
        // part in the title search itself.
        window = CreateWindowExA(0, counting.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        // The stored pointer is this object's own counter, which CountingProc increments.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&reports));
    }
    ~Receiver() { DestroyWindow(window); }
    HWND window;
    int reports = 0;
};

// The windows of one case, destroyed with it.
class Windows {
public:
    ~Windows()
    {
        // Reverse order destroys a child, added after its parent, before the parent that would
        // take it down with it.
        for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
            DestroyWindow(*it);
    }
    HWND Add(const char* title, DWORD style = WS_POPUP, HWND parent = nullptr)
    {
        // STATIC needs no registration; with the default WS_POPUP and no parent the window is
        // top-level and stays hidden unless WS_VISIBLE is given.
        HWND window = CreateWindowExA(0, "STATIC", title, style, 0, 0, 50, 50, parent, nullptr, nullptr, nullptr);
        m_windows.push_back(window);
        return window;
    }

private:
    std::vector<HWND> m_windows;
};

// The condition is never true, so this processes messages for the whole `ms`.
void Pump(DWORD ms)
{
    PumpMessagesUntil([] { return false; }, ms);
}

TEST(UninstallWatch, ReportsAWindowWithExactlyTheTitleOnce)
{
    const struct {
        const char* name;
        bool before; // made before the watch starts
        std::function<void(Windows&)> make;
        bool found;
    } cases[] = {
        {"there before the watch", true, [](Windows& w) { w.Add(Title); }, true},
        {"made hidden", false, [](Windows& w) { w.Add(Title); }, true},
        {"made visible", false, [](Windows& w) { w.Add(Title, WS_POPUP | WS_VISIBLE); }, true},
        {"renamed after it was made", false,
         [](Windows& w) {
             HWND window = w.Add("Thumbfort Setup", WS_POPUP | WS_VISIBLE);
             // Gives the watch time to see the window under its first title, so the case tests
             // that a later rename is still noticed.
             Pump(600);
             SetWindowTextA(window, Title);
         },
         true},
        {"other letter case", false, [](Windows& w) { w.Add("thumbfort uninstall", WS_POPUP | WS_VISIBLE); }, false},
        {"longer", false, [](Windows& w) { w.Add("Thumbfort Uninstall ", WS_POPUP | WS_VISIBLE); }, false},
        {"shorter", false, [](Windows& w) { w.Add("Thumbfort Uninstal", WS_POPUP | WS_VISIBLE); }, false},
        {"a child window", false,
         [](Windows& w) { w.Add(Title, WS_CHILD | WS_VISIBLE, w.Add("Frame", WS_POPUP | WS_VISIBLE)); }, false},
    };
    for (const auto& c : cases) {
        Receiver receiver;
        Windows windows;
        if (c.before)
            c.make(windows);
        CUninstallWatch watch;
        ASSERT_TRUE(watch.Start(receiver.window, FoundMessage, Title)) << c.name;
        if (!c.before)
            c.make(windows);
        // A case that should not be found only needs to show that nothing arrives within a second.
        const bool reported = PumpMessagesUntil([&] { return receiver.reports > 0; }, c.found ? 5000 : 1000);
        EXPECT_EQ(c.found, reported) << c.name;
        if (!c.found)
            continue;
        // Once: the watch has stopped; another such window is not reported.
        windows.Add(Title, WS_POPUP | WS_VISIBLE);
        // Waits two follow-up periods, long enough for a report of the added window to arrive if
        // the watch were still running.
        Pump(2 * CUninstallWatch::FollowUpPeriodMs);
        EXPECT_EQ(1, receiver.reports) << c.name;
    }
}

TEST(UninstallWatch, OneWatchAtATime)
{
    Receiver receiver;
    CUninstallWatch first;
    CUninstallWatch second;
    ASSERT_TRUE(first.Start(receiver.window, FoundMessage, Title));
    // The first watch is still running, so a second one cannot start.
    EXPECT_FALSE(second.Start(receiver.window, FoundMessage, Title));
    second.Stop(); // not running: leaves the first alone
    Windows windows;
    windows.Add(Title);
    EXPECT_TRUE(PumpMessagesUntil([&] { return receiver.reports > 0; }, 5000));
    first.Stop();
    // Once the first has stopped, another watch may start, here with a different title.
    ASSERT_TRUE(second.Start(receiver.window, FoundMessage, "Another Title"));
}

} // namespace
