// The audio library as the plug-ins and the command-line host use it: streams,
// DirectX 8 effects on a stream, the EAX environment and the per-thread error code.
//
// Threads: every call is made on the host's thread; the library takes no lock.
// Handles: stream and effect handles come from one counter, are never 0 and are
// not reused while alive. An unknown handle fails with BASS_ERROR_HANDLE.
#pragma once

#include <cstdint>

// Symbol visibility of the library's functions, for this header and bass_probe.h.
#if defined(_WIN32)
#if defined(BASS_BUILDING)
#define BASS_API __declspec(dllexport)
#else
#define BASS_API __declspec(dllimport)
#endif
#else
#define BASS_API __attribute__((visibility("default")))
#endif
// On 32-bit Windows the library's functions use the system's calling convention,
// as the real "bass.dll" does, so that a module built here calls it correctly.
#if defined(_WIN32) && defined(__i386__)
#define BASS_CALL __stdcall
#else
#define BASS_CALL
#endif
#define BASSDEF(type) extern "C" BASS_API type BASS_CALL

using DWORD = std::uint32_t;
using BOOL = std::int32_t;
using HSTREAM = DWORD;
using HFX = DWORD;

// Error codes, with the library's published numbers.
enum : int {
  BASS_OK = 0,
  BASS_ERROR_MEM = 1,
  BASS_ERROR_FILEOPEN = 2,
  BASS_ERROR_DRIVER = 3,
  BASS_ERROR_HANDLE = 5,
  BASS_ERROR_FORMAT = 6,
  BASS_ERROR_POSITION = 7,
  BASS_ERROR_INIT = 8,
  BASS_ERROR_ALREADY = 14,
  BASS_ERROR_ILLTYPE = 19,
  BASS_ERROR_ILLPARAM = 20,
  BASS_ERROR_NO3D = 21,
  BASS_ERROR_NOEAX = 22,
  BASS_ERROR_DEVICE = 23,
  BASS_ERROR_FREQ = 25,
  BASS_ERROR_FILEFORM = 41,
  BASS_ERROR_UNKNOWN = -1,
};

// DirectX 8 effect types.
enum : DWORD {
  BASS_FX_DX8_CHORUS = 0,
  BASS_FX_DX8_COMPRESSOR = 1,
  BASS_FX_DX8_DISTORTION = 2,
  BASS_FX_DX8_ECHO = 3,
  BASS_FX_DX8_FLANGER = 4,
  BASS_FX_DX8_GARGLE = 5,
  BASS_FX_DX8_I3DL2REVERB = 6,  // known to the library, offered by none of the plug-ins
  BASS_FX_DX8_PARAMEQ = 7,
  BASS_FX_DX8_REVERB = 8,
};

enum : DWORD {
  BASS_DX8_PHASE_NEG_180 = 0,
  BASS_DX8_PHASE_NEG_90 = 1,
  BASS_DX8_PHASE_ZERO = 2,
  BASS_DX8_PHASE_90 = 3,
  BASS_DX8_PHASE_180 = 4,
};

// Effect parameter records: 32-bit fields, little-endian, no padding.
struct BASS_DX8_CHORUS {
  float fWetDryMix;
  float fDepth;
  float fFeedback;
  float fFrequency;
  DWORD lWaveform;  // 0 triangle, 1 sine
  float fDelay;
  DWORD lPhase;     // BASS_DX8_PHASE_*
};
struct BASS_DX8_COMPRESSOR {
  float fGain;
  float fAttack;
  float fRelease;
  float fThreshold;
  float fRatio;
  float fPredelay;
};
struct BASS_DX8_DISTORTION {
  float fGain;
  float fEdge;
  float fPostEQCenterFrequency;
  float fPostEQBandwidth;
  float fPreLowpassCutoff;
};
struct BASS_DX8_ECHO {
  float fWetDryMix;
  float fFeedback;
  float fLeftDelay;
  float fRightDelay;
  BOOL lPanDelay;
};
using BASS_DX8_FLANGER = BASS_DX8_CHORUS;
struct BASS_DX8_GARGLE {
  DWORD dwRateHz;
  DWORD dwWaveShape;  // 0 triangle, 1 square
};
struct BASS_DX8_PARAMEQ {
  float fCenter;
  float fBandwidth;
  float fGain;
};
struct BASS_DX8_REVERB {
  float fInGain;
  float fReverbMix;
  float fReverbTime;
  float fHighFreqRTRatio;
};

static_assert(sizeof(BASS_DX8_CHORUS) == 28);
static_assert(sizeof(BASS_DX8_COMPRESSOR) == 24);
static_assert(sizeof(BASS_DX8_DISTORTION) == 20);
static_assert(sizeof(BASS_DX8_ECHO) == 20);
static_assert(sizeof(BASS_DX8_GARGLE) == 8);
static_assert(sizeof(BASS_DX8_PARAMEQ) == 12);
static_assert(sizeof(BASS_DX8_REVERB) == 16);

// BASS_Init flags.
enum : DWORD {
  BASS_DEVICE_EAX = 0x1,  // the device offers EAX (chosen by the host, for both paths)
};

// Initialise the library for one output rate. Fails with BASS_ERROR_ALREADY when
// already initialised, BASS_ERROR_FREQ outside 8000 to 192000.
BASSDEF(BOOL) BASS_Init(DWORD freq, DWORD flags);
// Frees every stream and effect and the EAX state.
BASSDEF(BOOL) BASS_Free();

// A stream with no source: it yields silence of `chans` channels at `freq`.
// 0 on failure (BASS_ERROR_INIT, BASS_ERROR_FORMAT for chans outside 1..2,
// BASS_ERROR_FREQ).
BASSDEF(HSTREAM) BASS_StreamCreate(DWORD freq, DWORD chans);
// Frees the stream and every effect on it.
BASSDEF(BOOL) BASS_StreamFree(HSTREAM handle);

// DirectX 8 effects. SetFX returns the new effect's handle (0 on failure); the
// new effect carries the documented defaults of its type. A replacement sounds like a
// change of parameters: when an effect of the same type was removed from the channel
// since the last block was pulled, the new one carries on its sound (its delay lines,
// envelopes, filters, oscillators), takes its place among equal priorities, and comes
// to its own parameters over a few milliseconds. An effect removed with no such
// successor fades out over a few milliseconds.
BASSDEF(HFX) BASS_ChannelSetFX(DWORD handle, DWORD type, int priority);
BASSDEF(BOOL) BASS_ChannelRemoveFX(DWORD handle, HFX fx);
// Refuses (BASS_ERROR_ILLPARAM) a record with a value outside its documented range
// or not a number, leaving the effect's parameters as they were.
BASSDEF(BOOL) BASS_FXSetParameters(HFX fx, const void* params);
BASSDEF(BOOL) BASS_FXGetParameters(HFX fx, void* params);

// EAX.
BASSDEF(BOOL) BASS_ChannelSetEAXMix(DWORD handle, float mix);
BASSDEF(BOOL) BASS_SetEAXParameters(int env, float vol, float decay, float damp);

// The code of the last call made on the calling thread; a call that succeeds sets 0.
BASSDEF(int) BASS_ErrorGetCode();

// Streams of samples, pulled by the host block by block as 32-bit float frames.
// A memory stream copies `frames` interleaved frames of `chans` channels.
BASSDEF(HSTREAM) BASS_StreamCreateMemory(const float* samples, DWORD frames, DWORD freq, DWORD chans);
// A stream decoding an audio file (WAV, FLAC, AIFF, Ogg...) as its frames are pulled;
// the file stays open until the stream is freed. 0 on failure: BASS_ERROR_FILEOPEN
// (cannot open), BASS_ERROR_FILEFORM (not an audio file this library reads),
// BASS_ERROR_FORMAT (more than two channels), BASS_ERROR_FREQ (rate outside 8000 to
// 192000), BASS_ERROR_MEM.
BASSDEF(HSTREAM) BASS_StreamCreateFile(const char* path);

// This library's own: after its source ends, the stream yields `frames` more frames
// of silence through its effects, so that their echoes and reverberation play out.
// Set before the source ends; 0 (the default) ends the stream with its source.
BASSDEF(BOOL) BASS_StreamSetTail(HSTREAM handle, DWORD frames);

// This library's own: the samples of the stream's source that were not numbers or
// were infinite. Before the effects each became 0 (and finite samples were held within
// a bound far above any real audio, kMaxSample in bassdsp/sample_guard.h), so that no
// effect's state is spoiled by them. Counted as the source is pulled, over all
// channels, from 0 when the stream is made; the stream keeps them until it is freed.
// Called on the host's thread, as every call. Fails with BASS_ERROR_HANDLE for an
// unknown stream, BASS_ERROR_ILLPARAM for a null `info`.
struct BASS_NONFINITE {
  std::uint64_t count;
  std::uint64_t first_frame;  // the frame holding the first of them; 0 while count is 0
};
BASSDEF(BOOL) BASS_StreamGetNonFinite(HSTREAM handle, BASS_NONFINITE* info);

struct BASS_CHANNELINFO {
  DWORD freq;
  DWORD chans;
  // The frames the stream yields: its source's, then its tail; 0 without a source.
  // For a file, the length its header states (within what its size makes plausible)
  // until the stream reaches the file's true end.
  std::uint64_t frames;
};
BASSDEF(BOOL) BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info);

// Fills `buffer` with up to `frames` frames of the stream, after its effects; returns
// the number of frames written (fewer at the end of the source and tail, 0 after), or
// (DWORD)-1 on error. A stream without a source never ends and yields silence.
BASSDEF(DWORD) BASS_ChannelGetData(DWORD handle, float* buffer, DWORD frames);
