// The small C++ runtime that every module built for the host's ABI carries in place
// of Microsoft's: the DLL entry point, which runs the static initialisers (so the
// module's ChannelType is built when it is loaded), the allocation functions the
// module uses, and the symbols the compiler expects. The C functions themselves come
// from msvcrt.dll.
//
// Threads: the loader calls the entry point with its lock held, one call at a time.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

using Initializer = void (*)();

// The compiler puts the address of each dynamic initialiser in a section .CRT$XCU;
// the linker orders the .CRT$XC* sections by name, so these two bracket them all.
__attribute__((section(".CRT$XCA"), used)) const Initializer g_first = nullptr;
__attribute__((section(".CRT$XCZ"), used)) const Initializer g_last = nullptr;

void RunInitializers() {
  // The linker may pad between the sections with zeros.
  for (const Initializer* at = &g_first + 1; at < &g_last; ++at)
    if (*at) (*at)();
}

constexpr unsigned long kProcessAttach = 1;

}  // namespace

extern "C" {

// Any use of floating point makes the compiler ask for this symbol.
int _fltused = 0;

// The module's entry point. The host loads the module once; nothing needs undoing at
// unload, as no static object of a module has a destructor.
int __stdcall _DllMainCRTStartup(void* /*module*/, unsigned long reason, void* /*reserved*/) {
  if (reason == kProcessAttach) RunInitializers();
  return 1;
}

}  // extern "C"

namespace std {
const nothrow_t nothrow{};
}  // namespace std

// InitDLL's allocation, and the deleting destructor's release: the module's own heap
// (msvcrt's), never the host's.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
