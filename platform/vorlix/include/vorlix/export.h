// Symbol visibility of the host library's public classes and functions.
#pragma once

#if defined(_WIN32)
#if defined(VORLIX_BUILDING)
#define VORLIX_API __declspec(dllexport)
#else
#define VORLIX_API __declspec(dllimport)
#endif
#else
#define VORLIX_API __attribute__((visibility("default")))
#endif
