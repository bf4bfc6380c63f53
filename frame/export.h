// What a plug-in module exports: its class, GetType and InitDLL; nothing else.
#pragma once

#if defined(_WIN32)
#define ORU_EXPORT __declspec(dllexport)
#else
#define ORU_EXPORT __attribute__((visibility("default")))
#endif
