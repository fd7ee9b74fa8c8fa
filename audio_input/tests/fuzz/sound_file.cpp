// Fuzz target: any bytes as a sound file, decoded whole, with a limit, and
// asked for its size only, with a gain that makes every sample path run.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio_input/sound_file.h"
#include "audio_input/sound_services.h"
#include "core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        log_enabled = 0;
        return true;
    }();
    (void)once;
    const std::vector<std::uint8_t> file(data, data + size);
    sound::services().load_file = [&file](const char*, sound::Dword limit,
                                          std::vector<std::uint8_t>* out) {
        *out = file;
        if (limit != 0 && out->size() > limit) out->resize(limit);
        return true;
    };
    for (const sound::Dword limit : {0u, 1000u}) {
        void* pcm = nullptr;
        sound::WaveFormat format;
        sound::LoadSoundFile("fuzz", &format, &pcm, limit, 2.0f);
        sound::FreeSoundData(pcm);
    }
    sound::LoadSoundFile("fuzz", nullptr, nullptr, 0, 1.0f);
    return 0;
}
