# The plug-in modules as the host loads them: 32-bit Windows DLLs in the Microsoft
# C++ ABI. clang compiles them with the MinGW-w64 C and C++ headers standing in for
# the system's, lld-link links them against import libraries made in the build
# (Vorlix.dll, bass.dll, msvcrt.dll) and a small runtime of our own. No Microsoft
# library is used, and only the modules are built.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_LINKER lld-link)
set(CMAKE_AR llvm-ar)
set(CMAKE_RC_COMPILER llvm-rc)
set(CMAKE_MT llvm-mt)
# Nothing can be linked before the build has made its import libraries.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(VORLIX_MSVC_ABI ON CACHE BOOL "Build only the plug-in modules, for the host's ABI" FORCE)

file(GLOB mingw_cxx LIST_DIRECTORIES true /usr/lib/gcc/i686-w64-mingw32/*-posix/include/c++)
list(GET mingw_cxx 0 mingw_cxx)
execute_process(COMMAND clang++ -print-resource-dir OUTPUT_VARIABLE clang_resource OUTPUT_STRIP_TRAILING_WHITESPACE)
# SSE2 as the host's own compiler uses by default; the GNU version makes the MinGW
# headers take their GNU paths, which clang understands.
string(JOIN " " CMAKE_CXX_FLAGS_INIT
  -msse2 -mfpmath=sse -fgnuc-version=12 -nostdinc
  -isystem ${mingw_cxx} -isystem ${mingw_cxx}/i686-w64-mingw32 -isystem ${clang_resource}/include
  -isystem /usr/i686-w64-mingw32/include
  -include ${CMAKE_CURRENT_LIST_DIR}/../msvc_abi/prelude.h)
# The modules name every library they link; none of the system's is added.
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "Libraries linked into every module" FORCE)
# The header flags above reach the link line too, where clang has no use for them.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wno-unused-command-line-argument")
