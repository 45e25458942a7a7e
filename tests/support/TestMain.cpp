// Entry point of every test program.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdio>

namespace {

// A test program that crashes must fail: the debugger Wine starts for an
// unhandled exception may end the process with exit code 0.
LONG WINAPI FailOnCrash(EXCEPTION_POINTERS* exception)
{
    std::printf("unhandled exception 0x%08lx at %p\n", exception->ExceptionRecord->ExceptionCode,
                exception->ExceptionRecord->ExceptionAddress);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

int main(int argc, char** argv)
{
    SetUnhandledExceptionFilter(FailOnCrash);
    // A test that hangs is killed by ctest: what it printed so far must be in
    // the log, not in a buffer that dies with it.
    setvbuf(stdout, nullptr, _IONBF, 0);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
