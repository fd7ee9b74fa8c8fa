// The system audio output on SDL2: 44100 Hz, 16-bit stereo, the mixer runs in
// SDL's audio callback.
#include <SDL.h>

#include <vector>

#include "platform/sound/device.h"
#include "platform/sound/output.h"

namespace sound {
namespace {

// Plays the mixer's output through an SDL audio device and answers questions about devices, driver
// and library version. SDL counts initialisations of its audio subsystem, so each AudioSubsystem
// object holds one count and gives it back only if its own initialisation succeeded. An output
// keeps its count for its whole life, while the device and driver queries hold one just for the
// call. Once the device is opened and unpaused, SDL calls back for each block and the mixer fills
// it.
class AudioSubsystem {
public:
    AudioSubsystem() : ok_(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}
    ~AudioSubsystem() {
        if (ok_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    AudioSubsystem(const AudioSubsystem&) = delete;
    AudioSubsystem& operator=(const AudioSubsystem&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

class SdlOutput : public Output {
public:
    explicit SdlOutput(std::shared_ptr<MixerCore> mixer) : mixer_(std::move(mixer)) {}
    ~SdlOutput() override {
        // Runs before the members are destroyed, so the callback has ended before the mixer
        // reference and the subsystem count are released.
        if (device_ != 0) SDL_CloseAudioDevice(device_);
    }

    bool Open(const std::string& name) {
        if (!subsystem_.ok()) return false;
        SDL_AudioSpec wanted{};
        wanted.freq = static_cast<int>(kOutputRate);
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        // 1024 frames at 44100 Hz are about 23 ms of sound per callback.
        wanted.samples = 1024;
        wanted.callback = &SdlOutput::Callback;
        // The callback finds the object through this pointer, so the object must not move while
        // the device is open.
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        // The final 0 allows no format changes, so SDL converts for the hardware itself and the
        // callback can count on 16-bit stereo.
        device_ =
            SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &wanted, &obtained, 0);
        if (device_ == 0) return false;
        // SDL opens devices paused; without this the callback would not run.
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

private:
    static void Callback(void* user, Uint8* stream, int length) {
        auto* self = static_cast<SdlOutput*>(user);
        // The length is in bytes and a stereo 16-bit frame takes 4, so 4096 bytes ask for 1024
        // frames.
        self->mixer_->Mix(reinterpret_cast<std::int16_t*>(stream),
                          static_cast<std::size_t>(length) / 4);
    }

    AudioSubsystem subsystem_;
    std::shared_ptr<MixerCore> mixer_;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<Output> OpenSystemOutput(const std::string& device_name,
                                         std::shared_ptr<MixerCore> mixer) {
    auto output = std::make_unique<SdlOutput>(std::move(mixer));
    if (!output->Open(device_name)) return nullptr;
    return output;
}

std::vector<std::string> SystemOutputDevices() {
    AudioSubsystem subsystem;
    std::vector<std::string> names;
    if (!subsystem.ok()) return names;
    // SDL may return -1 when it cannot list devices explicitly; the loop then does nothing and the
    // list stays empty.
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (name != nullptr) names.emplace_back(name);
    }
    return names;
}

std::string SystemAudioDriver() {
    AudioSubsystem subsystem;
    // The driver name is available only while the subsystem is initialised, and it is copied into
    // the result before `subsystem` is released.
    const char* driver = subsystem.ok() ? SDL_GetCurrentAudioDriver() : nullptr;
    return driver != nullptr ? driver : "";
}

void SystemAudioVersion(int* major, int* minor, int* patch) {
    SDL_version version{};
    SDL_GetVersion(&version);
    *major = version.major;
    *minor = version.minor;
    *patch = version.patch;
}

}  // namespace sound
