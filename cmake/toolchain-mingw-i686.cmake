# Cross-compiles for 32-bit Windows with MinGW-w64 (posix threads). The runtime is linked
# statically, so the programs need no libgcc or winpthread DLL beside them. Programs
# built here run under Wine through tools/wine-run.sh (tests, try_run).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(POLYGLADE_MINGW_HOST i686-w64-mingw32)
set(CMAKE_C_COMPILER ${POLYGLADE_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${POLYGLADE_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${POLYGLADE_MINGW_HOST}-windres)
set(CMAKE_ASM_COMPILER ${POLYGLADE_MINGW_HOST}-gcc-posix)

set(CMAKE_FIND_ROOT_PATH /usr/${POLYGLADE_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh")
