// The audio output that pulls mixed frames from the mixer. Internal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sound/mixer_core.h"

namespace sound {

class Output {
public:
    virtual ~Output() = default;
};

// Opens the system output (device name empty: the default) pulling from
// `mixer`; null when no output can be opened.
std::unique_ptr<Output> OpenSystemOutput(const std::string& device_name,
                                         std::shared_ptr<MixerCore> mixer);

// The system's output device names and driver name.
std::vector<std::string> SystemOutputDevices();
std::string SystemAudioDriver();
void SystemAudioVersion(int* major, int* minor, int* patch);

}  // namespace sound
