/*
 * Polls every 50 ms; unsigned tick subtraction keeps timeouts correct when GetTickCount wraps.
 */
#include "support/WaitUntil.h"

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(50);
    }
    return true;
}
