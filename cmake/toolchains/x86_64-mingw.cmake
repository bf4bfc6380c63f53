# 64-bit Windows programs with MinGW-w64's GCC (the GNU C++ ABI): the stand-ins, the
# modules and the plug-in test programs, run under wine64 by scripts/test.sh. The GCC
# runtime is linked statically, so a program needs no DLL but the project's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(VORLIX_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# The test programs run under wine64, with a Wine prefix of the build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
