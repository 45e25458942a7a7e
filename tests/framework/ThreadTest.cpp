/*
 * Checks that BeginWorkerThread runs a procedure on another thread with its argument and priority
 * and returns that thread's id, and that DoneReport posts exactly one message with the last values
 * it holds, whichever way its scope is left. ReportThread records what it sees in a ThreadReport
 * and signals its event; the test reads the fields only after that event.
 */
#include "framework/Thread.h"

#include <gtest/gtest.h>

namespace {

// The worker writes priority and threadId; the test reads them only after done is signalled.
struct ThreadReport {
    HANDLE done;
    int priority = 0;
    DWORD threadId = 0;
};

UINT ReportThread(void* param)
{
    auto* report = static_cast<ThreadReport*>(param);
    report->priority = GetThreadPriority(GetCurrentThread());
    report->threadId = GetCurrentThreadId();
    SetEvent(report->done);
    return 0;
}

TEST(BeginWorkerThread, RunsWithArgumentAndPriority)
{
    const int priorities[] = {THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_LOWEST};
    for (int priority : priorities) {
        ThreadReport report;
        report.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        const DWORD id = BeginWorkerThread(ReportThread, &report, priority);
        ASSERT_NE(0u, id);
        // The wait is what makes the worker's writes visible before the checks; 10 s bounds a
        // worker that never runs.
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(report.done, 10000));
        EXPECT_EQ(priority, report.priority);
        EXPECT_EQ(id, report.threadId);
        EXPECT_NE(GetCurrentThreadId(), report.threadId);
        CloseHandle(report.done);
    }
}

// The end report goes out however the worker's procedure is left, with the
// values last set.
TEST(DoneReport, PostsOnEveryWayOutWithTheLastValues)
{
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    constexpr UINT Done = WM_APP + 7;
    const auto leave = [&](bool early) {
        DoneReport done(window, Done, 1, 2);
        if (early)
            return;
        done.SetValues(3, 4);
    };
    const struct {
        bool early;
        WPARAM wParam;
        LPARAM lParam;
    } cases[] = {{true, 1, 2}, {false, 3, 4}};
    for (const auto& c : cases) {
        leave(c.early);
        MSG msg = {};
        ASSERT_TRUE(PeekMessageA(&msg, window, Done, Done, PM_REMOVE)) << "early " << c.early;
        EXPECT_EQ(c.wParam, msg.wParam) << "early " << c.early;
        EXPECT_EQ(c.lParam, msg.lParam) << "early " << c.early;
        // A second peek finding nothing shows the report was posted exactly once.
        EXPECT_FALSE(PeekMessageA(&msg, window, Done, Done, PM_REMOVE)) << "one report, early " << c.early;
    }
    DestroyWindow(window);
}

} // namespace
