// PCM formats and the flag and limit values of the sound-device stand-in.
// Flag values are Windows' own: callers pass and compare them as numbers.
#pragma once

#include "platform/win/hresult.h"
#include "platform/win/types.h"

namespace sound {

using win::Dword;
using win::Hresult;
using win::Long;
using win::Word;

// The layout of a wave format record (the extra-size field last).
struct WaveFormat {
    Word format_tag = 0;
    Word channels = 0;
    Dword samples_per_sec = 0;
    Dword avg_bytes_per_sec = 0;
    Word block_align = 0;
    Word bits_per_sample = 0;
    Word extra_size = 0;
};

inline constexpr Word kWaveFormatPcm = 1;
inline constexpr Word kWaveFormatMpegLayer3 = 0x55;

// Buffer capability flags.
inline constexpr Dword kCapsPrimaryBuffer = 0x1;
inline constexpr Dword kCapsStatic = 0x2;
inline constexpr Dword kCapsLocSoftware = 0x8;
inline constexpr Dword kCapsCtrl3D = 0x10;
inline constexpr Dword kCapsCtrlFrequency = 0x20;
inline constexpr Dword kCapsCtrlPan = 0x40;
inline constexpr Dword kCapsCtrlVolume = 0x80;
inline constexpr Dword kCapsGlobalFocus = 0x8000;

// Play flags and status bits.
inline constexpr Dword kPlayLooping = 0x1;
inline constexpr Dword kStatusPlaying = 0x1;
inline constexpr Dword kStatusBufferLost = 0x2;
inline constexpr Dword kStatusLooping = 0x4;

// Volume in hundredths of a decibel, pan in hundredths of a decibel of the
// quieter side (negative: right side quieter).
inline constexpr Long kVolumeMin = -10000;
inline constexpr Long kVolumeMax = 0;
inline constexpr Long kPanLeft = -10000;
inline constexpr Long kPanRight = 10000;
inline constexpr Dword kFrequencyMin = 100;
inline constexpr Dword kFrequencyMax = 200000;
inline constexpr Dword kFrequencyOriginal = 0;

// Cooperative level.
inline constexpr Dword kCoopPriority = 2;

// Device result codes.
inline constexpr Hresult kErrAllocated = static_cast<Hresult>(0x8878000A);
inline constexpr Hresult kErrControlUnavail = static_cast<Hresult>(0x8878001E);
inline constexpr Hresult kErrInvalidParam = static_cast<Hresult>(0x80070057);
inline constexpr Hresult kErrInvalidCall = static_cast<Hresult>(0x88780032);
inline constexpr Hresult kErrBadFormat = static_cast<Hresult>(0x88780064);
inline constexpr Hresult kErrNoDriver = static_cast<Hresult>(0x88780078);
inline constexpr Hresult kErrBufferLost = static_cast<Hresult>(0x88780096);
inline constexpr Hresult kErrOutOfMemory = static_cast<Hresult>(0x8007000E);

// Whether the format is PCM the mixer can play: 8 or 16 bits, 1 or 2
// channels, a rate in the frequency range, a consistent block align.
bool IsPlayablePcm(const WaveFormat& format);

// Linear amplitude factor of an attenuation in hundredths of a decibel
// (kVolumeMin and below is silence).
float AttenuationToGain(Long attenuation);

}  // namespace sound
