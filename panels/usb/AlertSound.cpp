/*
 * Plays the alert sound stored in the resource module, without waiting for it to end.
 */
#include "panels/usb/AlertSound.h"

#include "framework/App.h"
#include "panels/PanelsRes.h"

#include <windows.h>

#include <mmsystem.h>

void PlayAlertSound()
{
    PlaySoundA(MAKEINTRESOURCEA(IDR_ALERT_SOUND), ResourceModule(), SND_RESOURCE | SND_ASYNC);
}
