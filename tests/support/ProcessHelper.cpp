// A program for the process tests to run: it does nothing for a minute (or
// the milliseconds on its command line) and ends. Built twice, with and
// without version information.
#include <windows.h>

#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    const unsigned long ms = std::strtoul(commandLine, nullptr, 10);
    Sleep(ms != 0 ? ms : 60000);
    return 0;
}
