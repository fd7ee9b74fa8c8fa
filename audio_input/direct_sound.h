// The sound device and its sound buffers: one process-wide device with the
// list of live sounds, sounds holding a whole PCM sound each with their own
// reference count, self-releasing playback with a one-second end check, and
// 100-step volume fades driven by window timers on the main window.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "platform/sound/buffer.h"
#include "platform/sound/device.h"
#include "platform/sound/wave_format.h"
#include "platform/win/guid.h"
#include "platform/win/window.h"

class DSSound;

// Guards the sound list, sound creation and destruction, the device release
// and every timer step of the sounds.
std::recursive_mutex& SoundLock();

class DirectSound {
public:
    // The started device; null before start-up or after a failed start.
    static DirectSound* instance();

    // (Re)starts the device with `window` as its cooperative window.
    static sound::Hresult Initialize(win::Hwnd window);
    // Destroys every listed sound and the device; the device pointer becomes
    // null (shut-down).
    static void Shutdown();
    // The live sounds (an empty list without a device); walk it under SoundLock.
    static std::list<DSSound*>& GetSoundList();

    // Destroys every listed sound, whatever its count, and releases the
    // device interfaces.
    void Release();
    sound::Hresult CreateBuffer(DSSound** out, sound::Dword flags, const sound::WaveFormat* format,
                                const void* data, sound::Dword size);
    sound::Hresult CreateWaveBuffer(const char* path, DSSound** out, sound::Dword flags,
                                    sound::Dword size, float gain);

    sound::Device* device() { return device_.get(); }
    win::Hwnd window() const { return window_; }
    sound::Long volume_cap() const { return volume_cap_; }
    // Makes `volume` the cap and every listed sound's own master; a sound
    // whose master changes sends min(its volume, the master) to its buffer.
    void SetVolumeCap(sound::Long volume);
    // Makes `volume` the cap of the sounds made from now on only.
    void StoreVolumeCap(sound::Long volume) { volume_cap_ = volume; }

private:
    friend class DSSound;
    DirectSound() = default;

    std::unique_ptr<sound::Device> device_;
    win::Hwnd window_ = nullptr;
    win::Guid device_guid_{};
    bool has_device_guid_ = false;
    std::unique_ptr<sound::Buffer> primary_;
    std::list<DSSound*> sounds_;
    std::uint32_t next_number_ = 0;
    sound::Long volume_cap_ = 0;
};

class DSSound {
public:
    DSSound(const DSSound&) = delete;
    DSSound& operator=(const DSSound&) = delete;

    sound::Hresult SetVolume(sound::Long attenuation);
    sound::Hresult SetName(const char* text);
    sound::Dword GetStatus() const;
    sound::Hresult Play(sound::Dword flags);
    sound::Hresult Stop();
    sound::Hresult GetCurrentPosition(sound::Dword* bytes) const;
    sound::Hresult GetLength(double* seconds) const;
    sound::Hresult GetRemainingTime(double* seconds) const;
    sound::Hresult PlayAndDelete();
    sound::Hresult PlayAndRelease();
    win::Uint FadeVolume(sound::Long target, sound::Dword duration);
    // The new count; at 0 the sound is destroyed.
    sound::Long Release();
    sound::Long AddRef() { return ++refcount_; }

    sound::Long volume() const { return volume_; }
    const char* name() const { return name_.get(); }
    std::uint32_t number() const { return number_; }
    win::Uint timer_id() const { return 9000 + number_; }
    sound::Buffer* buffer() const { return buffer_.get(); }

    // The creator's category (0 none, 1 sound effect, 2 voice) and volume in percent.
    int tag = 0;
    int percent = 0;

private:
    friend class DirectSound;
    enum class EndCheck { kNone, kDelete, kRelease };
    DSSound() = default;
    ~DSSound();
    // Destroys the sound now, whatever its count.
    void Destroy();
    void SendVolume();
    sound::Hresult StartEndCheck(EndCheck mode, const char* method);
    static DSSound* FindByTimer(std::uintptr_t id);
    static void EndCheckStep(win::Hwnd window, win::Uint message, std::uintptr_t id,
                             win::Dword time);
    static void FadeStep(win::Hwnd window, win::Uint message, std::uintptr_t id, win::Dword time);

    sound::Long refcount_ = 1;
    std::unique_ptr<char[]> name_;
    sound::Long volume_ = 0;
    sound::Long volume_limit_ = 0;
    std::uint32_t number_ = 0;
    sound::Dword flags_ = 0;
    DirectSound* owner_ = nullptr;
    std::unique_ptr<sound::Buffer> buffer_;
    int fade_steps_ = 0;
    sound::Long fade_step_ = 0;
    sound::Long fade_target_ = 0;
    EndCheck end_check_ = EndCheck::kNone;
};

// Plays a sound file once and forgets it (E_FAIL without a device).
sound::Hresult CreateSoundByName(const char* path, sound::Long volume, sound::Dword flags,
                                 float gain);

// The master volume in hundredths of a decibel (-10000 silent, 0 full). With a
// device it is the device's volume cap, applied at once to every listed sound
// under SoundLock; without one the value is only kept, and read back here. A
// device started later begins at 0 again.
void SetMasterVolume(sound::Long volume);
sound::Long GetMasterVolume();
// Stores the master volume for the sounds made from now on, leaving the
// listed sounds at their level until SetMasterVolume applies a master again
// (the scenario's silent replay).
void StoreMasterVolume(sound::Long volume);

// A linear ratio as an attenuation: 3320 x log10(ratio), truncated toward
// zero and limited to -10000..0.
sound::Long RatioToAttenuation(double ratio);
