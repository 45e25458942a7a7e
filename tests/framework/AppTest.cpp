/*
 * Tests for the application name, for how the application object is attached and for the message
 * box helpers. They cover how a name is taken from a module path and how a message box type gets
 * its default icon. An installed answerer takes the place of the real box, and the tests check
 * that it sees the completed type and that it stays alive while a worker thread is still inside
 * it. The last test shows the real box and presses its OK button from a second thread, so that no
 * one needs to click it.
 */
#include "framework/App.h"
#include "framework/MessageBox.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/Thread.h"

namespace {

// Only the last extension of the file name is removed, whatever its case. Dots in the directory
// part or inside the name stay, so "copy of app.v2.exe" becomes "copy of app.v2", and a path with
// no extension keeps its whole file name.
TEST(AppNameFromModulePath, IsFileNameWithoutExtension)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\Program Files\\Thumbfort\\Plugwarden.exe", "Plugwarden"},
        {"C:\\Tools\\copy of app.v2.exe", "copy of app.v2"},
        {"D:\\noextension", "noextension"},
        {"E:\\dir.with.dots\\prog", "prog"},
        {"Plugwarden.EXE", "Plugwarden"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.name, AppNameFromModulePath(c.path)) << c.path;
}

TEST(CApplication, AttachNamesTheApplicationAfterItsFile)
{
    // Attach takes the handle of the running executable, so the name expected below is the test
    // program's own file name without its extension.
    CApplication app;
    app.Attach(GetModuleHandleA(nullptr));
    EXPECT_EQ(&app, GetApp());
    EXPECT_EQ("framework_tests", app.AppName());
}

TEST(CompleteMessageBoxType, AddsTheDefaultIcon)
{
    // The expected values show that an icon is added only when the type has none. OK and OK/Cancel
    // get the exclamation icon, Yes/No gets the question icon, and an icon the caller gave is
    // kept.
    const struct {
        UINT type;
        UINT expected;
    } cases[] = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},
        {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {MB_YESNO, MB_YESNO | MB_ICONQUESTION},
        {MB_OK | MB_ICONINFORMATION, MB_OK | MB_ICONINFORMATION},
        {MB_OKCANCEL | MB_ICONSTOP, MB_OKCANCEL | MB_ICONSTOP},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, CompleteMessageBoxType(c.type)) << std::hex << c.type;
}

TEST(AppMessageBox, AnswererSeesTextAndTypeAndAnswers)
{
    std::string seenText;
    UINT seenType = 0;
    // The answerer returns IDCANCEL in place of a user's click, and AppMessageBox passes that
    // value straight back to the caller.
    SetMessageBoxAnswerer([&](const std::string& text, UINT type) {
        seenText = text;
        seenType = type;
        return IDCANCEL;
    });
    EXPECT_EQ(IDCANCEL, AppMessageBox("Do it?", MB_OKCANCEL));
    // The answerer is removed before the checks below, so a failing check cannot leave it
    // installed for later tests.
    SetMessageBoxAnswerer(nullptr);
    EXPECT_EQ("Do it?", seenText);
    // The answerer is given the completed type, with the default icon already added, not the raw
    // type the caller passed.
    EXPECT_EQ(static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION), seenType);
}

// A test may install a new answerer while a worker thread is inside the old
// one: the old one lives until its answer is given.
struct AnswererCall {
    // Manual-reset event that the worker sets once it is inside the old answerer.
    HANDLE inside;
    // Manual-reset event that the test sets after it has installed the new answerer, which lets
    // the worker leave the old one.
    HANDLE replaced;
    // 1 only while the worker is inside the old answerer's body.
    LONG inCall;
    // Set to 1 if the guard was destroyed while inCall was nonzero, meaning the answerer was freed
    // during its own call.
    LONG releasedDuringCall;
    LONG released;
    int answer;
} answererCall;

// The guard's destructor runs when the last copy of the old answerer is freed, and it records
// whether that happened mid-call.
struct AnswererGuard {
    ~AnswererGuard()
    {
        if (answererCall.inCall != 0)
            answererCall.releasedDuringCall = 1;
        answererCall.released = 1;
    }
};

// A thread procedure of its own: a lambda has not the calling convention of
// one in the 32-bit build.
DWORD WINAPI AskStillThere(void*)
{
    // Uses the default type, which is completed to OK with the exclamation icon before the
    // answerer sees it.
    answererCall.answer = AppMessageBox("Still there?");
    return 0;
}

TEST(AppMessageBox, AnswererReplacedWhileAWorkerAsksStaysAlive)
{
    answererCall = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr), 0, 0, 0, 0};
    // Nothing but the guard is captured: the call reads shared state only
    // through the global, so that a released answerer cannot crash the test.
    auto guard = std::make_shared<AnswererGuard>();
    SetMessageBoxAnswerer([guard](const std::string&, UINT) {
        InterlockedExchange(&answererCall.inCall, 1);
        SetEvent(answererCall.inside);
        WaitForSingleObject(answererCall.replaced, 10000);
        InterlockedExchange(&answererCall.inCall, 0);
        return IDOK;
    });
    // After this reset the lambda's captured copy is the only owner, so the guard dies exactly
    // when the answerer itself is freed.
    guard.reset();
    HANDLE worker = CreateThread(nullptr, 0, AskStillThere, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, worker);
    // Waiting for this event ensures the worker is inside the old answerer before the replacement
    // happens.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(answererCall.inside, 10000));
    SetMessageBoxAnswerer([](const std::string&, UINT) { return IDCANCEL; });
    SetEvent(answererCall.replaced);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker, 10000));
    // IDOK comes from the old answerer even though it was replaced while the worker was still
    // asking.
    EXPECT_EQ(IDOK, answererCall.answer);
    EXPECT_EQ(0, answererCall.releasedDuringCall);
    EXPECT_EQ(1, answererCall.released) << "the old answerer is released after its call";
    // New calls reach the new answerer.
    EXPECT_EQ(IDCANCEL, AppMessageBox("And now?"));
    SetMessageBoxAnswerer(nullptr);
    CloseHandle(worker);
    CloseHandle(answererCall.inside);
    CloseHandle(answererCall.replaced);
}

// Without an answerer the real message box shows, captioned with the
// application name; a second thread presses its OK button.
TEST(AppMessageBox, RealBoxHasTheApplicationNameAsCaption)
{
    CApplication app;
    app.Attach(GetModuleHandleA(nullptr));
    // The worker gets a pointer to this local object, so the test must wait on done before the
    // object goes out of scope.
    struct Presser {
        HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        bool found = false;
    } presser;
    BeginWorkerThread(
        [](void* param) -> UINT {
            auto* p = static_cast<Presser*>(param);
            p->found = WaitUntil(
                [] {
                    // "#32770" is the standard dialog window class used by message boxes. Finding
                    // the box by its caption checks that the caption is the application name.
                    HWND box = FindWindowA("#32770", "framework_tests");
                    // Posting IDOK ends the box as a click would. WaitUntil retries this until the
                    // box exists or 10 seconds pass.
                    return box != nullptr && PostMessageA(box, WM_COMMAND, IDOK, 0) != FALSE;
                },
                10000);
            SetEvent(p->done);
            return 0;
        },
        &presser);
    // Blocks in the real modal box until the worker presses OK.
    const int answer = AppMessageBox("Hello", MB_OKCANCEL);
    WaitForSingleObject(presser.done, 20000);
    CloseHandle(presser.done);
    EXPECT_TRUE(presser.found);
    EXPECT_EQ(IDOK, answer);
}

} // namespace
