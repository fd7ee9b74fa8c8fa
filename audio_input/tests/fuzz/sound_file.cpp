// Fuzz target: any bytes as a sound file, decoded whole, with a limit, and
// asked for its size only, with a gain that makes every sample path run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio_input/sound_file.h"
#include "core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        log_enabled = 0;
        return true;
    }();
    (void)once;
    const std::span<const std::uint8_t> file(data, size);
    // As LoadSoundFile reads them: the whole file, the first 1000 bytes and
    // the wave header (44 bytes) past the limit, and the header alone.
    for (const sound::Dword limit : {0u, 1000u}) {
        void* pcm = nullptr;
        sound::WaveFormat format;
        const std::size_t read = limit == 0 ? size : std::min<std::size_t>(size, limit + 44);
        sound::DecodeSoundFile("fuzz", file.first(read), limit == 0, &format, &pcm, limit, 2.0f);
        sound::FreeSoundData(pcm);
    }
    sound::DecodeSoundFile("fuzz", file.first(std::min<std::size_t>(size, 44)), false, nullptr,
                           nullptr, 0, 1.0f);
    return 0;
}
