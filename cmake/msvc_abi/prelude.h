// Included first in every file built for the host's ABI: what the MinGW-w64 headers
// expect of their own compiler and clang does not define for this target.
#pragma once

#ifndef _X86_
#define _X86_ 1
#endif
// MinGW's GCC has __declspec as a macro over __attribute__; the headers test for it.
#define __declspec(x) __attribute__((x))
