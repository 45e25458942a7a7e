// The alert sound: played when USB drives arrive and when immunity is
// acquired or cancelled.
#pragma once

// Plays the program's alert sound without waiting for it.
void PlayAlertSound();
