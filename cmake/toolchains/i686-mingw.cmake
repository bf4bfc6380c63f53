# 32-bit Windows with MinGW-w64's GCC (the GNU C++ ABI, so not loadable by the host,
# whose ABI is cmake/toolchains/i686-msvc-abi.cmake's): compiles the whole tree for
# a 32-bit Windows target, where the layout checks and thiscall calls apply.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)
set(VORLIX_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
