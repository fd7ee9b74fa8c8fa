// A sound buffer shaped after a DirectSound buffer: PCM data in any playable
// format, lock and unlock of two parts, play (once or looping), stop (keeps
// the position), status, play cursor, volume, pan and frequency. The mixer
// plays it; its data and state are shared with the mixer under its lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/wave_format.h"

namespace sound {

class MixerCore;
struct Voice;

inline constexpr Dword kLockFromWriteCursor = 0x1;
inline constexpr Dword kLockEntireBuffer = 0x2;

struct BufferCaps {
    Dword flags = 0;
    Dword buffer_bytes = 0;
};

class Buffer {
public:
    Buffer(std::shared_ptr<MixerCore> mixer, std::shared_ptr<Voice> voice, Dword flags,
           bool primary);
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Gives writable pointers to `bytes` bytes from `offset`, wrapping at the
    // end into a second part. The written bytes reach the buffer on Unlock.
    Hresult Lock(Dword offset, Dword bytes, void** part1, Dword* bytes1, void** part2,
                 Dword* bytes2, Dword flags);
    Hresult Unlock(void* part1, Dword bytes1, void* part2, Dword bytes2);

    Hresult Play(Dword reserved, Dword priority, Dword flags);
    Hresult Stop();
    Hresult GetStatus(Dword* status) const;
    // Play and write cursors in bytes.
    Hresult GetCurrentPosition(Dword* play, Dword* write) const;
    Hresult SetCurrentPosition(Dword position);

    Hresult SetVolume(Long volume);
    Hresult GetVolume(Long* volume) const;
    Hresult SetPan(Long pan);
    Hresult GetPan(Long* pan) const;
    // Samples per second; kFrequencyOriginal restores the format's rate.
    Hresult SetFrequency(Dword frequency);
    Hresult GetFrequency(Dword* frequency) const;

    // Copies up to `size` bytes of the format record; `*written` receives the
    // bytes the full record needs (with `format` null, only that).
    Hresult GetFormat(WaveFormat* format, Dword size, Dword* written) const;
    Hresult GetCaps(BufferCaps* caps) const;
    // Primary buffer only: the output format (the mixer always delivers
    // 16-bit stereo at the output rate; the call is checked and recorded).
    Hresult SetFormat(const WaveFormat* format);

    // The next `count` Lock calls of any buffer fail with kErrInvalidCall, so
    // callers' handling of a refused lock is testable.
    static void FailLocksForTesting(int count);

    // How many device calls changed the volume (tests read it).
    std::uint32_t volume_calls() const { return volume_calls_; }

private:
    std::shared_ptr<MixerCore> mixer_;
    std::shared_ptr<Voice> voice_;
    Dword flags_;
    bool primary_;
    std::vector<std::uint8_t> lock_scratch_;
    Dword lock_offset_ = 0;
    bool locked_ = false;
    std::uint32_t volume_calls_ = 0;
};

}  // namespace sound
