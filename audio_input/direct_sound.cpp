// The sound device and its sounds.
#include "audio_input/direct_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "audio_input/sound_file.h"
#include "core/log.h"
#include "core/result_text.h"
#include "platform/win/timer.h"

using sound::Dword;
using sound::Hresult;
using sound::Long;

namespace {

// The started device (null while there is none).
std::unique_ptr<DirectSound> g_device;
DirectSound* g_direct_sound = nullptr;
// The master volume kept while there is no device.
Long g_master_without_device = 0;

// The master volume: kept as it is without a device, else the device's cap,
// applied to the listed sounds when `apply` is set.
void PutMasterVolume(Long volume, bool apply) {
    // Holding the lock over both the null check and the call keeps the device from being shut down
    // between them.
    std::lock_guard lock(SoundLock());
    if (g_direct_sound == nullptr) {
        g_master_without_device = volume;
    } else if (apply) {
        g_direct_sound->SetVolumeCap(volume);
    } else {
        g_direct_sound->StoreVolumeCap(volume);
    }
}

void LogResult(const char* method, Hresult result) {
    std::string text;
    log_printf("%s: %s", method, hresult_text(text, result));
}

}  // namespace

// The lock is recursive because locked functions nest: Shutdown calls Release, which destroys
// sounds, and the DSSound destructor locks again. A plain mutex would deadlock there. The local
// static is built on first use.
std::recursive_mutex& SoundLock() {
    static std::recursive_mutex lock;
    return lock;
}

DirectSound* DirectSound::instance() {
    return g_direct_sound;
}

// Any earlier device goes first, with all its sounds, so DSSound pointers from before a restart
// are dead afterwards. The steps then run as a chain on `result`: the first failure skips the
// rest, is logged and shuts the half-built device down, so instance() is null after a failed
// start.
Hresult DirectSound::Initialize(win::Hwnd window) {
    Shutdown();
    DirectSound* created = nullptr;
    {
        std::lock_guard lock(SoundLock());
        g_device.reset(new DirectSound());
        created = g_direct_sound = g_device.get();
    }
    // Cleared before enumerating, so that a restart does not keep entries of the previous run.
    sound::sound_driver_list().clear();
    sound::SoundDriverChoice choice;
    sound::EnumerateDevices(
        [&choice](const win::Guid* id, const char* description, const char* module) {
            return sound::EnumerateSoundDriver(id, description, module, &choice);
        });
    // Read before the move below, which leaves choice.device null.
    created->has_device_guid_ = choice.device != nullptr;
    created->device_guid_ = choice.guid;
    created->window_ = window;

    // The enumeration's device is the device; without one, the default.
    Hresult result = win::kSOk;
    if (choice.device != nullptr) {
        created->device_ = std::move(choice.device);
    } else {
        result = sound::Device::Create(nullptr, &created->device_);
    }
    // The priority level has to come before SetFormat: DirectSound refuses to change the primary
    // buffer's format at the normal level.
    if (result >= 0) result = created->device_->SetCooperativeLevel(window, sound::kCoopPriority);
    if (result >= 0) {
        sound::BufferDesc desc;
        desc.flags = sound::kCapsPrimaryBuffer | sound::kCapsCtrl3D;
        result = created->device_->CreateSoundBuffer(desc, &created->primary_);
    }
    if (result >= 0) {
        // 16-bit stereo PCM: 2 channels x 2 bytes make a block of 4 bytes, and 44100 blocks a
        // second make 176400 bytes a second. These fields must agree when one of them is changed.
        const sound::WaveFormat format{sound::kWaveFormatPcm, 2, 44100, 176400, 4, 16, 0};
        result = created->primary_->SetFormat(&format);
    }
    if (result < 0) {
        LogResult("DirectSound::Initialize", result);
        Shutdown();
    }
    return result;
}

// Does nothing without a device, so Initialize can call it on a first start. The sounds are
// destroyed while the DirectSound object still exists, because each destructor uses owner_ to stop
// its timer and leave the list.
void DirectSound::Shutdown() {
    std::lock_guard lock(SoundLock());
    if (g_direct_sound == nullptr) return;
    g_direct_sound->Release();
    g_direct_sound = nullptr;
    g_device.reset();
}

// Callers get a reference to the device's own list, so destroying a sound while walking it
// invalidates the current iterator. Without a device they get a shared static list, emptied on
// each such call in case somebody added to it.
std::list<DSSound*>& DirectSound::GetSoundList() {
    static std::list<DSSound*> empty;
    if (g_direct_sound == nullptr) {
        empty.clear();
        return empty;
    }
    return g_direct_sound->sounds_;
}

// The loop ends because Destroy runs the destructor, which removes the sound from sounds_. It
// takes the front each time rather than iterating, since the list shrinks under it. The buffers go
// before the device that made them.
void DirectSound::Release() {
    std::lock_guard lock(SoundLock());
    while (!sounds_.empty()) sounds_.front()->Destroy();
    primary_.reset();
    device_.reset();
    sounds_.clear();
}

// Makes a listed sound with a buffer of `size` bytes and copies `data` into it. On success the
// caller owns one reference through `out`; on failure `out` is left untouched and the unfinished
// sound is destroyed.
Hresult DirectSound::CreateBuffer(DSSound** out, Dword flags, const sound::WaveFormat* format,
                                  const void* data, Dword size) {
    std::lock_guard lock(SoundLock());
    if (device_ == nullptr) return win::kEFail;
    auto* created = new DSSound();

    sound::BufferDesc desc;
    // Global focus keeps a sound audible while another window is in front, and volume control is
    // required for the SetVolume calls on the buffer.
    desc.flags = flags | sound::kCapsGlobalFocus | sound::kCapsCtrlVolume;
    desc.buffer_bytes = size;
    desc.format = format;
    std::unique_ptr<sound::Buffer> buffer;
    Hresult result = device_->CreateSoundBuffer(desc, &buffer);
    // A second try without global focus, for a device that refuses it. Only the second result
    // counts from here on.
    if (result < 0) {
        desc.flags &= ~sound::kCapsGlobalFocus;
        result = device_->CreateSoundBuffer(desc, &buffer);
    }
    if (result < 0) {
        LogResult("DirectSound::CreateBuffer", result);
        // The count is still 1, so this destroys the sound. Its owner_ is null, so the destructor
        // touches neither a timer nor the list.
        created->Release();
        return result;
    }
    if (data != nullptr && size != 0) {
        void* part1 = nullptr;
        void* part2 = nullptr;
        Dword bytes1 = 0;
        Dword bytes2 = 0;
        // Lock may hand the range back in two parts when it wraps round the end of the buffer. The
        // second part continues the data where the first stopped, at data + bytes1.
        const Hresult locked = buffer->Lock(0, size, &part1, &bytes1, &part2, &bytes2, 0);
        if (locked >= 0) {
            std::memcpy(part1, data, bytes1);
            if (part2 != nullptr && bytes2 != 0) {
                std::memcpy(part2, static_cast<const std::uint8_t*>(data) + bytes1, bytes2);
            }
            buffer->Unlock(part1, bytes1, part2, bytes2);
        } else {
            // The buffer stays silent; the caller still gets it.
            LogResult("DirectSound::CreateBuffer", locked);
        }
    }
    created->buffer_ = std::move(buffer);
    sounds_.push_back(created);
    // Numbers are not reused within one device. They give each sound its own timer id, 9000 +
    // number, and let a holder tell a new sound from a dead one at the same address.
    created->number_ = next_number_++;
    created->owner_ = this;
    // The count goes from 1 to 2 here and back to 1 at the Release below, which leaves exactly the
    // caller's reference.
    ++created->refcount_;
    created->flags_ = flags;
    // The sound's master starts as the current one, so that a later master
    // change reaches it: a sound made during silence comes back with the rest.
    created->volume_limit_ = volume_cap_;
    created->buffer_->SetVolume(std::min(
        volume_cap_, g_direct_sound != nullptr ? g_direct_sound->volume_cap_ : volume_cap_));
    *out = created;
    created->Release();
    return result;
}

// A sound already at this master is skipped. For the others the lower value wins: with a volume of
// -500, a master of -2000 sends -2000 and a master of 0 sends -500. The sound's own volume_ is not
// changed, so it returns when the master rises.
void DirectSound::SetVolumeCap(Long volume) {
    std::lock_guard lock(SoundLock());
    volume_cap_ = volume;
    for (DSSound* sound : sounds_) {
        if (sound->volume_limit_ == volume) continue;
        sound->volume_limit_ = volume;
        if (sound->buffer_ != nullptr) sound->buffer_->SetVolume(std::min(sound->volume_, volume));
    }
}

// Loads a sound file and hands its samples to CreateBuffer. `size` is a minimum for the buffer: 0
// means just the decoded bytes. A load of 0 bytes counts as a failure and gives E_FAIL.
Hresult DirectSound::CreateWaveBuffer(const char* path, DSSound** out, Dword flags, Dword size,
                                      float gain) {
    sound::WaveFormat format;
    void* data = nullptr;
    const Dword bytes = sound::LoadSoundFile(path, &format, &data, size, gain);
    Hresult result = win::kEFail;
    if (bytes != 0) {
        // With 1000 bytes decoded and a size of 4000, the buffer gets 4000 bytes, the last 3000 of
        // them zero. Passing `data` itself with that total would read past its end.
        const Dword total = std::max(bytes, size);
        if (total == bytes) {
            result = CreateBuffer(out, flags, &format, data, total);
        } else {
            // The decoder gave fewer bytes than asked for: the rest is silence.
            std::vector<std::uint8_t> padded(total, 0);
            std::memcpy(padded.data(), data, bytes);
            result = CreateBuffer(out, flags, &format, padded.data(), total);
        }
    }
    if (result < 0) {
        std::string text;
        log_printf("%s: %s \"%s\"", "DirectSound::CreateWaveBuffer", hresult_text(text, result),
                   path);
    }
    // Reached on success and failure alike; CreateBuffer has already copied the samples, so the
    // decoded data is no longer needed.
    sound::FreeSoundData(data);
    return result;
}

// The timer is killed and the list entry removed under the lock, so that no later timer step or
// list walk finds a dead sound. A sound whose creation failed has no owner_ and skips both.
DSSound::~DSSound() {
    std::lock_guard lock(SoundLock());
    if (buffer_ != nullptr) buffer_->Stop();
    buffer_.reset();
    name_.reset();
    if (owner_ != nullptr) {
        win::KillTimer(owner_->window_, timer_id());
        owner_->sounds_.remove(this);
    }
}

void DSSound::Destroy() {
    // A sound owns itself: its count, its end check or the device release
    // decide when it goes.
    delete this;
}

// Sends the lowest of the sound's volume, its own master and the device's cap. Attenuations are at
// most 0, so the lowest is the quietest.
void DSSound::SendVolume() {
    if (buffer_ == nullptr) return;
    const Long cap = owner_ != nullptr ? owner_->volume_cap_ : 0;
    buffer_->SetVolume(std::min({volume_, volume_limit_, cap}));
}

Hresult DSSound::SetVolume(Long attenuation) {
    if (attenuation == volume_) return win::kSOk;
    // Stored before the buffer check and before limiting, so volume() reports what was asked for,
    // not what the buffer plays at.
    volume_ = attenuation;
    if (buffer_ == nullptr) return sound::kErrInvalidCall;
    const Long cap = owner_ != nullptr ? owner_->volume_cap_ : 0;
    return buffer_->SetVolume(std::min({attenuation, volume_limit_, cap}));
}

Hresult DSSound::SetName(const char* text) {
    // The old name goes first, so a null text leaves the sound without a name.
    name_.reset();
    if (text == nullptr) return win::kEOutOfMemory;
    const std::size_t length = std::strlen(text);
    name_.reset(new char[length + 1]);
    // The extra byte copies the terminating zero as well.
    std::memcpy(name_.get(), text, length + 1);
    return win::kSOk;
}

Dword DSSound::GetStatus() const {
    Dword status = 0;
    // A missing buffer or a failed query reads as 0, which EndCheckStep takes as no longer
    // playing.
    if (buffer_ == nullptr || buffer_->GetStatus(&status) < 0) return 0;
    return status;
}

Hresult DSSound::Play(Dword flags) {
    if (buffer_ == nullptr) return sound::kErrInvalidCall;
    return buffer_->Play(0, 0, flags);
}

Hresult DSSound::Stop() {
    if (buffer_ == nullptr) return sound::kErrInvalidCall;
    return buffer_->Stop();
}

Hresult DSSound::GetCurrentPosition(Dword* bytes) const {
    Dword play = 0;
    Dword write = 0;
    const Hresult result =
        buffer_ != nullptr ? buffer_->GetCurrentPosition(&play, &write) : sound::kErrInvalidCall;
    if (result < 0) {
        LogResult("DSSound::GetCurrentPosition", result);
    } else if (bytes != nullptr) {
        *bytes = play;
    }
    return win::kSOk;
}

Hresult DSSound::GetLength(double* seconds) const {
    *seconds = 0;
    if (buffer_ == nullptr) return sound::kErrInvalidCall;
    Dword needed = 0;
    // The first call, with no buffer, only asks for the size of the format; the second reads it.
    Hresult result = buffer_->GetFormat(nullptr, 0, &needed);
    if (result < 0) return result;
    sound::WaveFormat format;
    result = buffer_->GetFormat(&format, sizeof format, &needed);
    if (result < 0) return result;
    // Bytes turn into seconds only at a constant byte rate, hence PCM only. A buffer of 352800
    // bytes at 176400 bytes a second lasts 2 seconds.
    if (format.format_tag != sound::kWaveFormatPcm) return sound::kErrBadFormat;
    sound::BufferCaps caps;
    result = buffer_->GetCaps(&caps);
    if (result < 0) return result;
    if (format.avg_bytes_per_sec == 0) return sound::kErrBadFormat;
    *seconds = static_cast<double>(caps.buffer_bytes) / format.avg_bytes_per_sec;
    return win::kSOk;
}

Hresult DSSound::GetRemainingTime(double* seconds) const {
    *seconds = 0;
    if (buffer_ == nullptr) return sound::kErrInvalidCall;
    Dword status = 0;
    if (buffer_->GetStatus(&status) >= 0) {
        // A sound that is not playing reports its whole length, and a looping one never ends. When
        // the status cannot be read, the time is worked out from the play cursor.
        if ((status & sound::kStatusPlaying) == 0) return GetLength(seconds);
        if ((status & sound::kStatusLooping) != 0) {
            *seconds = std::numeric_limits<double>::infinity();
            return win::kSOk;
        }
    }
    // Starts at 0 because GetCurrentPosition leaves it alone when it fails; the whole length then
    // counts as left.
    Dword cursor = 0;
    GetCurrentPosition(&cursor);
    sound::WaveFormat format;
    Dword needed = 0;
    Hresult result = buffer_->GetFormat(&format, sizeof format, &needed);
    if (result < 0) return result;
    if (format.format_tag != sound::kWaveFormatPcm || format.avg_bytes_per_sec == 0) {
        return sound::kErrBadFormat;
    }
    sound::BufferCaps caps;
    result = buffer_->GetCaps(&caps);
    if (result < 0) return result;
    // Subtracted as doubles, since unsigned values would wrap if the cursor were past the size.
    // With 352800 bytes, a cursor of 88200 and 176400 bytes a second, 1.5 seconds are left.
    const double left = static_cast<double>(caps.buffer_bytes) - static_cast<double>(cursor);
    *seconds = std::max(0.0, left / format.avg_bytes_per_sec);
    return win::kSOk;
}

// Plays without looping, so the sound ends by itself, and then checks once a second. A failed
// start applies `mode` at once, so callers must not count on the sound existing after an error.
Hresult DSSound::StartEndCheck(EndCheck mode, const char* method) {
    const Hresult result = Play(0);
    if (result < 0) {
        if (mode == EndCheck::kDelete) {
            Destroy();
        } else {
            Release();
        }
        // Uses only the parameters: the sound may already be destroyed here.
        LogResult(method, result);
        return result;
    }
    end_check_ = mode;
    win::SetTimer(owner_->window_, timer_id(), 1000, EndCheckStep);
    return result;
}

Hresult DSSound::PlayAndDelete() {
    return StartEndCheck(EndCheck::kDelete, "DSSound::PlayAndDelete");
}

Hresult DSSound::PlayAndRelease() {
    return StartEndCheck(EndCheck::kRelease, "DSSound::PlayAndRelease");
}

// Looks the sound up by id instead of keeping a pointer in the timer, so a step for a destroyed
// sound finds nothing. Callers hold SoundLock during the walk.
DSSound* DSSound::FindByTimer(std::uintptr_t id) {
    for (DSSound* sound : DirectSound::GetSoundList()) {
        if (sound->timer_id() == id) return sound;
    }
    return nullptr;
}

void DSSound::EndCheckStep(win::Hwnd, win::Uint, std::uintptr_t id, win::Dword) {
    std::lock_guard lock(SoundLock());
    DSSound* sound = FindByTimer(id);
    if (sound == nullptr || (sound->GetStatus() & sound::kStatusPlaying) != 0) return;
    // kDelete ignores the reference count, while kRelease destroys the sound only when the count
    // reaches 0.
    if (sound->end_check_ == EndCheck::kDelete) {
        sound->Destroy();
    } else {
        sound->Release();
    }
}

// Starts a fade from the present volume. From 0 to -1050 over 2000 ms the step is -10 every 20 ms.
// The timer id is the one the end check uses, so SetTimer replaces a running end check until the
// fade finishes.
win::Uint DSSound::FadeVolume(Long target, Dword duration) {
    fade_steps_ = 100;
    fade_target_ = target;
    fade_step_ = (target - volume_) / 100;
    if (owner_ == nullptr) return 0;
    return static_cast<win::Uint>(
        win::SetTimer(owner_->window_, timer_id(), duration / 100, FadeStep));
}

void DSSound::FadeStep(win::Hwnd window, win::Uint, std::uintptr_t id, win::Dword) {
    std::lock_guard lock(SoundLock());
    DSSound* sound = FindByTimer(id);
    if (sound == nullptr) return;
    // The first 99 ticks add a step and the 100th sets the target itself, which makes up for the
    // truncated division: -10 a step reaches -990, then the last tick jumps to -1050.
    if (--sound->fade_steps_ <= 0) {
        sound->fade_steps_ = 0;
        if (sound->volume_ != sound->fade_target_) {
            sound->volume_ = sound->fade_target_;
            sound->SendVolume();
        }
        // The fade borrowed the sound's only timer: a self-releasing sound
        // gets its end check back.
        if (sound->end_check_ != EndCheck::kNone) {
            win::SetTimer(window, id, 1000, EndCheckStep);
        } else {
            win::KillTimer(window, id);
        }
    } else if (sound->fade_step_ != 0) {
        // Changes volume_ itself, so volume() follows the fade; SendVolume still applies the
        // master.
        sound->volume_ += sound->fade_step_;
        sound->SendVolume();
    }
}

Long DSSound::Release() {
    std::lock_guard lock(SoundLock());
    // The count is returned only while the sound lives; after Destroy no member may be read, hence
    // the literal 0.
    if (--refcount_ > 0) return refcount_;
    Destroy();
    return 0;
}

Hresult CreateSoundByName(const char* path, Long volume, Dword flags, float gain) {
    DirectSound* device = DirectSound::instance();
    if (device == nullptr) return win::kEFail;
    DSSound* created = nullptr;
    const Hresult result = device->CreateWaveBuffer(path, &created, flags, 0, gain);
    if (result < 0) return result;
    // The sound is not playing yet, so it starts at the right level.
    if (volume != created->volume()) created->SetVolume(volume);
    // From here the sound frees itself, at its end or on a failed start, so `created` must not be
    // used again.
    return created->PlayAndDelete();
}

void SetMasterVolume(Long volume) {
    PutMasterVolume(volume, /*apply=*/true);
}

void StoreMasterVolume(Long volume) {
    PutMasterVolume(volume, /*apply=*/false);
}

Long GetMasterVolume() {
    std::lock_guard lock(SoundLock());
    return g_direct_sound != nullptr ? g_direct_sound->volume_cap() : g_master_without_device;
}

Long RatioToAttenuation(double ratio) {
    // Written as a negated test so that a NaN also ends up silent.
    if (!(ratio > 0)) return sound::kVolumeMin;
    if (ratio >= 1) return sound::kVolumeMax;
    // A ratio of 0.5 gives -999.4, cut to -999; 0.1 gives -3320; 0.0001 gives -13280, which the
    // clamp raises to -10000.
    const double value = std::trunc(std::log10(ratio) * 3320.0);
    return static_cast<Long>(std::clamp(value, -10000.0, 0.0));
}
