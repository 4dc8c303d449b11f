/*
 * Switches on the system-wide drop shadow setting and announces the change.
 */
#include "app/PlatformGlue.h"
#include <windows.h>

namespace polyglade
{
void enableDropShadows()
{
    BOOL enable = TRUE;
    SystemParametersInfoW(SPI_SETDROPSHADOW, 0, &enable, SPIF_SENDCHANGE);
}
}
