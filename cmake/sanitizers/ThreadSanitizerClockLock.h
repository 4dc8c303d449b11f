// Forced into every C++ source of the ThreadSanitizer build (cmake/PolygladeSanitizers.cmake).
// GCC 12's ThreadSanitizer does not see pthread_mutex_clocklock, which the standard library
// uses for a timed mutex waiting on the steady clock: it would report every unlock of such
// a mutex as an unlock of an unlocked one. Without the macro the library waits through
// pthread_mutex_timedlock, which it sees.
#pragma once
#include <bits/c++config.h>
#undef _GLIBCXX_USE_PTHREAD_MUTEX_CLOCKLOCK
