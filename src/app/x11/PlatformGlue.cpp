/*
 * Drop shadows need no enabling on this platform, so the call does nothing.
 */
#include "app/PlatformGlue.h"

namespace polyglade
{
void enableDropShadows() {}
}
