// Sound files to PCM: MPEG audio (through the compression-manager calls), Ogg
// Vorbis (vorbisfile over the bytes in memory) and wave files with the
// canonical 44-byte header; plus the sound-driver report of device start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/sound/device.h"
#include "platform/sound/wave_format.h"
#include "platform/win/guid.h"

namespace sound {

// Frees a PCM block that LoadSoundFile allocated.
void FreeSoundData(void* data);

// Decodes `path` to PCM. `format` (may be null) receives the PCM format.
// `data` (may be null: format and size only) points to a data pointer: when
// that is null a zero-filled block is allocated (free it with FreeSoundData),
// else the result is written into the caller's block. `limit` bounds the
// result in bytes (0: none; a wave or Ogg result is then exactly `limit`
// bytes, silent after the sound). `gain` scales the samples. Returns the PCM
// bytes, 0 on failure.
Dword LoadSoundFile(const char* path, WaveFormat* format, void** data, Dword limit, float gain);

// LoadSoundFile's decoding of bytes already read: `file` holds the file (or
// its first bytes when `whole` is false, so that a wave's sizes come from its
// header), `name` names it in log lines.
Dword DecodeSoundFile(const char* name, std::span<const std::uint8_t> file, bool whole,
                      WaveFormat* format, void** data, Dword limit, float gain);
Dword LoadSoundFileAll(const char* path, WaveFormat* format, void** data, float gain);

// The Ogg Vorbis decoder's reader over bytes in memory.
struct MemoryReader {
    const std::uint8_t* data = nullptr;
    Dword size = 0;
    Dword position = 0;
};
std::size_t mem_read(void* destination, std::size_t size, std::size_t count, void* reader);
int mem_seek(void* reader, std::int64_t offset, int origin);
int mem_close(void* reader);
long mem_tell(void* reader);

// The source format an MPEG audio frame header describes (the four header
// bytes). False when the header has no usable rate.
struct MpegFrameInfo {
    Dword sample_rate = 0;
    Word channels = 0;
    Dword kbits = 0;
    Word block_size = 0;
};
bool ParseMpegFrameHeader(const std::uint8_t* header, MpegFrameInfo* info);

// Text of a compression-manager result for the "ACM Error" line.
const char* AcmErrorText(Dword code);

// One entry of the sound-driver list.
struct SoundDriverInfo {
    std::string name;
    std::string file;
    std::uint64_t version = 0;
};
std::vector<SoundDriverInfo>& sound_driver_list();

// The device that the driver enumeration chose: the first one that opened,
// kept open so that start-up plays through it instead of closing it and
// opening it again (closing an output waits for its audio thread).
struct SoundDriverChoice {
    win::Guid guid;
    std::unique_ptr<Device> device;  // null until a device opened
};

// The device enumeration callback of device start-up: skips the default
// entry and every device that does not open, records and logs the driver of
// the first one that does, hands it to `context` (a SoundDriverChoice; null:
// the device is closed again) and stops the enumeration (false).
bool EnumerateSoundDriver(const win::Guid* guid, const char* description, const char* module,
                          void* context);

// Writes the "Driver Version" line of a version (most significant first).
void LogDriverVersion(std::uint64_t version);

}  // namespace sound
