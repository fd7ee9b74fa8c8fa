// The sound device, shaped after a DirectSound device: created for one output
// device (or the default), it makes the primary buffer and secondary buffers
// and plays them through the software mixer on the system's audio output
// (SDL). Without a usable output, or in manual mode, the mixer only runs
// when a caller pumps it, which is how tests drive buffers frame by frame.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/sound/buffer.h"
#include "platform/sound/mixer.h"
#include "platform/sound/wave_format.h"
#include "platform/win/guid.h"

namespace sound {

class Output;

// Output sample rate of the mixer (the primary format is 44100 Hz, 16-bit stereo).
inline constexpr Dword kOutputRate = 44100;

struct BufferDesc {
    Dword size = 36;
    Dword flags = 0;
    Dword buffer_bytes = 0;  // ignored for the primary buffer
    const WaveFormat* format = nullptr;
};

enum class OutputMode {
    kSystem,  // SDL's audio output (its dummy driver when there is no sound card)
    kManual,  // no output: the mixer advances only through Device::mixer().Mix
};

// Chooses how devices created afterwards produce sound; tests use kManual.
void SetOutputMode(OutputMode mode);

class Device {
public:
    // Opens the output device named by `guid` (null: the default one).
    static Hresult Create(const win::Guid* guid, std::unique_ptr<Device>* out);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    Hresult SetCooperativeLevel(const void* window, Dword level);
    // A primary buffer when desc.flags has kCapsPrimaryBuffer, else a
    // secondary buffer of desc.buffer_bytes zero bytes in *desc.format.
    Hresult CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<Buffer>* out);

    Mixer& mixer() { return mixer_; }

    // The next `count` secondary-buffer creations fail (with global focus
    // only, when `only_global_focus`), so callers' retry paths are testable.
    void FailBufferCreationForTesting(int count, bool only_global_focus);

private:
    Device();
    Mixer mixer_;
    std::unique_ptr<Output> output_;
    int failures_left_ = 0;
    bool fail_only_global_focus_ = false;
};

// Lists the output devices: first the default device with a null guid, then
// every device the system names. The callback returns false to stop.
// `module` is the audio driver's name.
using DeviceCallback =
    std::function<bool(const win::Guid* guid, const char* description, const char* module)>;
Hresult EnumerateDevices(const DeviceCallback& callback);

// Facts about the audio driver for the driver report: the driver's name,
// the device's name and the audio library's version.
struct DriverFacts {
    std::string driver;
    std::string device;
    int version_major = 0;
    int version_minor = 0;
    int version_patch = 0;
};
DriverFacts GetDriverFacts();

}  // namespace sound
