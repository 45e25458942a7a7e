// Where the start-up notice appears.
#pragma once

#include <windows.h>

// Shows `window` at the right edge of the screen, its bottom on the taskbar's
// top edge. Without a taskbar nothing happens.
void PlaceAboveTaskbar(HWND window);
