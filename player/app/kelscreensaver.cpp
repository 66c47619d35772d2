/*
 * Passes the flag to Windows as the screen saver setting, without saving it to the user's profile.
 */
#include "kelscreensaver.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

void kelScreenSaver::SetActive(bool active)
{
#ifdef Q_OS_WIN
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, active ? TRUE : FALSE, nullptr, SPIF_SENDCHANGE);
#else
    Q_UNUSED(active);
#endif
}
