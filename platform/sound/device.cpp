// The sound device over the software mixer.
#include "platform/sound/device.h"

#include <atomic>
#include <vector>

#include "platform/sound/mixer_core.h"
#include "platform/sound/output.h"

namespace sound {
namespace {

// Creates devices and their buffers and lists the system's outputs. Enumeration turns each list
// position into a guid, and Create turns that guid back into a position and then a device name for
// the output to open. The output mode is shared by the whole process and read during Create, so a
// later change does not affect existing devices. Buffers share ownership of the device's mixer
// core and can therefore outlive the device.
std::atomic<OutputMode> g_output_mode{OutputMode::kSystem};

// Devices are numbered by their place in the system's list; the guid holds
// that number after a fixed tag so a stale guid is recognisable.
constexpr std::uint8_t kGuidTag[4] = {'S', 'N', 'D', 'V'};

// The index is stored low byte first: 300 becomes 44 in byte 4 and 1 in byte 5, which IndexForGuid
// joins again as 44 + 256.
win::Guid GuidForIndex(std::size_t index) {
    win::Guid guid;
    for (int i = 0; i < 4; ++i) guid.bytes[i] = kGuidTag[i];
    guid.bytes[4] = static_cast<std::uint8_t>(index & 0xFF);
    guid.bytes[5] = static_cast<std::uint8_t>((index >> 8) & 0xFF);
    return guid;
}

bool IndexForGuid(const win::Guid& guid, std::size_t* index) {
    for (int i = 0; i < 4; ++i) {
        if (guid.bytes[i] != kGuidTag[i]) return false;
    }
    *index = guid.bytes[4] | (static_cast<std::size_t>(guid.bytes[5]) << 8);
    return true;
}

}  // namespace

void SetOutputMode(OutputMode mode) {
    g_output_mode = mode;
}

Device::Device() : mixer_(kOutputRate) {}

Device::~Device() {
    // Closes the output before the mixer member is destroyed.
    output_.reset();
}

Hresult Device::Create(const win::Guid* guid, std::unique_ptr<Device>* out) {
    if (out == nullptr) return kErrInvalidParam;
    // Cleared first, so a failure below leaves the caller with null and not an earlier device.
    out->reset();
    std::string device_name;
    if (guid != nullptr) {
        std::size_t index = 0;
        if (!IndexForGuid(*guid, &index)) return kErrNoDriver;
        const std::vector<std::string> names = SystemOutputDevices();
        // An index beyond the current list leaves the name empty, which opens the default device.
        // The "default" entry that EnumerateDevices offers for an empty list relies on this.
        if (index < names.size()) device_name = names[index];
    }
    std::unique_ptr<Device> device(new Device());
    if (g_output_mode == OutputMode::kSystem) {
        device->output_ = OpenSystemOutput(device_name, device->mixer_.core());
        if (device->output_ == nullptr) return kErrNoDriver;
    }
    *out = std::move(device);
    return win::kSOk;
}

Hresult Device::SetCooperativeLevel(const void*, Dword level) {
    // The level is only range-checked; nothing is stored.
    return level >= 1 && level <= 3 ? win::kSOk : kErrInvalidParam;
}

Hresult Device::CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<Buffer>* out) {
    if (out == nullptr || desc.size != 36) return kErrInvalidParam;
    out->reset();
    auto voice = std::make_shared<Voice>();
    if (desc.flags & kCapsPrimaryBuffer) {
        if (desc.format != nullptr || desc.buffer_bytes != 0) return kErrInvalidParam;
        voice->format = {kWaveFormatPcm, 2, kOutputRate, kOutputRate * 4, 4, 16, 0};
        *out =
            std::make_unique<Buffer>(mixer_.core(), std::move(voice), desc.flags, /*primary=*/true);
        return win::kSOk;
    }
    if (desc.format == nullptr || !IsPlayablePcm(*desc.format)) return kErrBadFormat;
    // The size must be at least one frame and a whole number of frames. With 4-byte frames 4096
    // passes and 4098 fails; 0 would pass the remainder test, so the first test catches it.
    if (desc.buffer_bytes < desc.format->block_align ||
        desc.buffer_bytes % desc.format->block_align != 0) {
        return kErrInvalidParam;
    }
    // Reached only by valid secondary requests, so a rejected description does not use up a
    // planned failure. In global-focus mode other buffers pass without lowering the count.
    if (failures_left_ > 0 && (!fail_only_global_focus_ || (desc.flags & kCapsGlobalFocus))) {
        --failures_left_;
        return kErrAllocated;
    }
    voice->format = *desc.format;
    // 8-bit PCM is unsigned, so silence is its midpoint 0x80; 16-bit silence is 0.
    voice->data.assign(desc.buffer_bytes, desc.format->bits_per_sample == 8 ? 0x80 : 0);
    *out = std::make_unique<Buffer>(mixer_.core(), std::move(voice), desc.flags, /*primary=*/false);
    return win::kSOk;
}

void Device::FailBufferCreationForTesting(int count, bool only_global_focus) {
    failures_left_ = count;
    fail_only_global_focus_ = only_global_focus;
}

Hresult EnumerateDevices(const DeviceCallback& callback) {
    const std::string driver = SystemAudioDriver();
    // A callback that stops the listing is not an error, so the result is still success.
    if (!callback(nullptr, "Primary Sound Driver", "")) return win::kSOk;
    const std::vector<std::string> names = SystemOutputDevices();
    if (names.empty()) {
        // Drivers that cannot list devices (the dummy driver) still offer the
        // default device.
        const win::Guid guid = GuidForIndex(0);
        callback(&guid, "default", driver.c_str());
        return win::kSOk;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const win::Guid guid = GuidForIndex(i);
        if (!callback(&guid, names[i].c_str(), driver.c_str())) break;
    }
    return win::kSOk;
}

DriverFacts GetDriverFacts() {
    DriverFacts facts;
    facts.driver = SystemAudioDriver();
    const std::vector<std::string> names = SystemOutputDevices();
    facts.device = names.empty() ? "default" : names.front();
    SystemAudioVersion(&facts.version_major, &facts.version_minor, &facts.version_patch);
    return facts;
}

}  // namespace sound
