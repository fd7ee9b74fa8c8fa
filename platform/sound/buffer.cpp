// Sound buffers on the software mixer.
#include "platform/sound/buffer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/sound/mixer_core.h"

namespace sound {

// Ties one voice to the mixer that plays it; calls that read or change the voice's data or playing
// state do so under the mixer's mutex. A secondary buffer registers its voice on construction and
// removes it on destruction, while a primary buffer is not registered and so is not mixed. Audio
// is written through Lock, which hands out pointers into a private copy, and Unlock, which copies
// the written ranges back. The mutex is not held between the two, so mixing goes on while a caller
// fills its parts. Play, Stop and the setters only change fields that the next mix picks up.
Buffer::Buffer(std::shared_ptr<MixerCore> mixer, std::shared_ptr<Voice> voice, Dword flags,
               bool primary)
    : mixer_(std::move(mixer)), voice_(std::move(voice)), flags_(flags), primary_(primary) {
    if (!primary_) mixer_->Add(voice_.get());
}

// The mixer holds a plain pointer to the voice, so it has to go from the list before voice_ drops
// its reference. Remove waits for the mutex, which lets a mix in progress finish first.
Buffer::~Buffer() {
    if (!primary_) mixer_->Remove(voice_.get());
}

namespace {
// Shared by the buffers of all devices, which may have different mixer mutexes, hence an atomic.
std::atomic<int> g_failing_locks{0};
}  // namespace

void Buffer::FailLocksForTesting(int count) {
    g_failing_locks = count;
}

Hresult Buffer::Lock(Dword offset, Dword bytes, void** part1, Dword* bytes1, void** part2,
                     Dword* bytes2, Dword flags) {
    if (primary_ || part1 == nullptr || bytes1 == nullptr) return kErrInvalidParam;
    if (locked_) return kErrInvalidCall;
    // A failed exchange reloads `left`, so two threads cannot use up the same failure or push the
    // count below zero.
    for (int left = g_failing_locks.load(); left > 0;) {
        if (g_failing_locks.compare_exchange_weak(left, left - 1)) return kErrInvalidCall;
    }
    std::lock_guard lock(mixer_->mutex());
    const auto size = static_cast<Dword>(voice_->data.size());
    if (flags & kLockEntireBuffer) bytes = size;
    if (flags & kLockFromWriteCursor) {
        offset = static_cast<Dword>(static_cast<std::size_t>(voice_->position) *
                                    voice_->format.block_align);
    }
    // An offset equal to the size is refused, not wrapped, and a request longer than the buffer is
    // refused because its second part would overlap the first.
    if (size == 0 || offset >= size || bytes == 0 || bytes > size) return kErrInvalidParam;
    lock_offset_ = offset;
    // The whole buffer is copied, so a part's distance from the start of the scratch equals its
    // offset in the voice data, and bytes the caller leaves alone go back with the values they had
    // here.
    lock_scratch_.assign(voice_->data.begin(), voice_->data.end());
    // With 1000 bytes of data, offset 900 and 300 bytes asked for, the first part is 100 bytes at
    // 900 and the second is 200 bytes at 0.
    const Dword first = std::min(bytes, size - offset);
    *part1 = lock_scratch_.data() + offset;
    *bytes1 = first;
    if (part2 != nullptr && bytes2 != nullptr) {
        const Dword second = bytes - first;
        *part2 = second > 0 ? lock_scratch_.data() : nullptr;
        *bytes2 = second;
    } else if (bytes > first) {
        // A wrapped range needs somewhere to return its second part. The buffer stays unlocked
        // here, so no Unlock is due.
        return kErrInvalidParam;
    }
    locked_ = true;
    return win::kSOk;
}

Hresult Buffer::Unlock(void* part1, Dword bytes1, void* part2, Dword bytes2) {
    if (!locked_) return kErrInvalidCall;
    locked_ = false;
    std::lock_guard lock(mixer_->mutex());
    // Copy back only what the caller says it wrote, bounded by the buffer.
    const auto copy_back = [&](void* part, Dword bytes) {
        if (part == nullptr || bytes == 0) return;
        const auto* start = static_cast<std::uint8_t*>(part);
        // The pointer alone decides where the bytes land, so one that does not point into the
        // scratch copies nothing.
        if (start < lock_scratch_.data() || start >= lock_scratch_.data() + lock_scratch_.size())
            return;
        const std::size_t offset = static_cast<std::size_t>(start - lock_scratch_.data());
        const std::size_t count = std::min<std::size_t>(bytes, voice_->data.size() - offset);
        std::memcpy(voice_->data.data() + offset, start, count);
    };
    copy_back(part1, bytes1);
    copy_back(part2, bytes2);
    lock_scratch_.clear();
    return win::kSOk;
}

// The position is left alone, so a stopped sound resumes where it was. Calling this on a playing
// buffer only updates its looping state.
Hresult Buffer::Play(Dword, Dword, Dword flags) {
    if (primary_) return win::kSOk;
    std::lock_guard lock(mixer_->mutex());
    voice_->playing = true;
    voice_->looping = (flags & kPlayLooping) != 0;
    return win::kSOk;
}

Hresult Buffer::Stop() {
    std::lock_guard lock(mixer_->mutex());
    voice_->playing = false;
    return win::kSOk;
}

Hresult Buffer::GetStatus(Dword* status) const {
    if (status == nullptr) return kErrInvalidParam;
    std::lock_guard lock(mixer_->mutex());
    *status = 0;
    // The voice keeps its looping flag after a stop, but it is reported only while playing.
    if (voice_->playing) *status |= kStatusPlaying | (voice_->looping ? kStatusLooping : 0);
    return win::kSOk;
}

Hresult Buffer::GetCurrentPosition(Dword* play, Dword* write) const {
    std::lock_guard lock(mixer_->mutex());
    const Dword align = voice_->format.block_align;
    const auto size = static_cast<Dword>(voice_->data.size());
    Dword cursor = static_cast<Dword>(static_cast<std::size_t>(voice_->position)) * align;
    // The mixer wraps a position only when it needs the next frame, so between mixes it can rest
    // at or beyond the end.
    if (size > 0) cursor %= size;
    if (play) *play = cursor;
    // The write cursor leads the play cursor by what the mixer may already
    // have taken: one output period of about 10 ms.
    if (write) {
        // Dividing by the frame size and multiplying back keeps the lead on a whole frame: 44100
        // bytes per second with 2-byte frames gives 441, then 220 frames, then 440 bytes.
        const Dword lead =
            (voice_->format.avg_bytes_per_sec / 100 / std::max<Dword>(align, 1)) * align;
        *write = size > 0 ? (cursor + lead) % size : 0;
    }
    return win::kSOk;
}

Hresult Buffer::SetCurrentPosition(Dword position) {
    std::lock_guard lock(mixer_->mutex());
    if (voice_->format.block_align == 0 || position > voice_->data.size()) return kErrInvalidParam;
    // Integer division drops a partial frame: byte 1001 with 4-byte frames becomes frame 250.
    voice_->position = static_cast<double>(position / voice_->format.block_align);
    return win::kSOk;
}

Hresult Buffer::SetVolume(Long volume) {
    // The control flag must have been given when the buffer was created; pan and frequency changes
    // follow the same rule.
    if (!(flags_ & kCapsCtrlVolume)) return kErrControlUnavail;
    if (volume < kVolumeMin || volume > kVolumeMax) return kErrInvalidParam;
    std::lock_guard lock(mixer_->mutex());
    voice_->volume = volume;
    ++volume_calls_;
    return win::kSOk;
}

Hresult Buffer::GetVolume(Long* volume) const {
    if (volume == nullptr) return kErrInvalidParam;
    if (!(flags_ & kCapsCtrlVolume)) return kErrControlUnavail;
    std::lock_guard lock(mixer_->mutex());
    *volume = voice_->volume;
    return win::kSOk;
}

Hresult Buffer::SetPan(Long pan) {
    if (!(flags_ & kCapsCtrlPan)) return kErrControlUnavail;
    if (pan < kPanLeft || pan > kPanRight) return kErrInvalidParam;
    std::lock_guard lock(mixer_->mutex());
    voice_->pan = pan;
    return win::kSOk;
}

Hresult Buffer::GetPan(Long* pan) const {
    if (pan == nullptr) return kErrInvalidParam;
    if (!(flags_ & kCapsCtrlPan)) return kErrControlUnavail;
    std::lock_guard lock(mixer_->mutex());
    *pan = voice_->pan;
    return win::kSOk;
}

Hresult Buffer::SetFrequency(Dword frequency) {
    if (!(flags_ & kCapsCtrlFrequency)) return kErrControlUnavail;
    if (frequency != kFrequencyOriginal &&
        (frequency < kFrequencyMin || frequency > kFrequencyMax)) {
        return kErrInvalidParam;
    }
    std::lock_guard lock(mixer_->mutex());
    voice_->frequency = frequency;
    return win::kSOk;
}

// Reports the rate in effect, so a stored 0 comes back as the format's own rate. Unlike
// SetFrequency, it needs no control flag.
Hresult Buffer::GetFrequency(Dword* frequency) const {
    if (frequency == nullptr) return kErrInvalidParam;
    std::lock_guard lock(mixer_->mutex());
    *frequency = voice_->frequency != 0 ? voice_->frequency : voice_->format.samples_per_sec;
    return win::kSOk;
}

Hresult Buffer::GetFormat(WaveFormat* format, Dword size, Dword* written) const {
    constexpr auto kFull = static_cast<Dword>(sizeof(WaveFormat));
    if (format == nullptr) {
        if (written == nullptr) return kErrInvalidParam;
        *written = kFull;
        return win::kSOk;
    }
    std::lock_guard lock(mixer_->mutex());
    std::memcpy(format, &voice_->format, std::min(size, kFull));
    if (written) *written = std::min(size, kFull);
    return win::kSOk;
}

Hresult Buffer::GetCaps(BufferCaps* caps) const {
    if (caps == nullptr) return kErrInvalidParam;
    std::lock_guard lock(mixer_->mutex());
    caps->flags = flags_;
    caps->buffer_bytes = static_cast<Dword>(voice_->data.size());
    return win::kSOk;
}

Hresult Buffer::SetFormat(const WaveFormat* format) {
    if (!primary_) return kErrInvalidCall;
    if (format == nullptr || !IsPlayablePcm(*format)) return kErrBadFormat;
    std::lock_guard lock(mixer_->mutex());
    voice_->format = *format;
    return win::kSOk;
}

}  // namespace sound
