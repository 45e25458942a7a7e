// Waiting for what another process or thread brings about; no test framework
// here, so that the benchmarks can use it too.
#pragma once

#include <windows.h>

#include <functional>

// Asks `condition` at once and then every 50 ms until it holds or `timeoutMs`
// have passed; returns whether it held. The calling thread's messages wait
// meanwhile: where they are needed, PumpMessagesUntil dispatches them.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);
