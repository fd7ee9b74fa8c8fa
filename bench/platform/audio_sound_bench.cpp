// Sound layer costs: starting the sound device on the system output, decoding
// Ogg Vorbis to PCM, playing a cached sound by name (one buffer creation and a
// PCM copy), and mixing 32 playing buffers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/volume_scale.h"
#include "audio_input/direct_sound.h"
#include "audio_input/sound_by_name.h"
#include "audio_input/sound_file.h"
#include "audio_input/tests/ogg_encoder.h"
#include "audio_input/volume_sample_player.h"
#include "bench/support/temp_home.h"
#include "core/product.h"
#include "platform/sound/device.h"
#include "platform/win/folders.h"
#include "platform/win/window.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace {

win::LResult QuietWindow(win::Hwnd, win::Uint, win::WParam, win::LParam) {
    return 0;
}

// The device on the mixer without an output, and a program folder of its own
// holding `file` at `relative` (removed at the end).
class SoundSetup {
public:
    SoundSetup(const std::vector<std::uint8_t>& file, const std::string& relative) {
        if (!folder_.path().empty()) {
            const std::filesystem::path path = folder_.path() / relative;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        }
        win::OverrideProgramFolder(folder_.path());
        reset_packs_for_testing();
        reset_path_tables_for_testing();
        CPathTable::Init(product::kKeyPathW);
        sound::SetOutputMode(sound::OutputMode::kManual);
        window_ = win::CreateWindowHandle(QuietWindow);
        DirectSound::Initialize(window_);
    }
    ~SoundSetup() {
        DirectSound::Shutdown();
        sound::reset_named_sounds();
        win::DestroyWindowHandle(window_);
        reset_path_tables_for_testing();
        win::OverrideProgramFolder({});
    }
    SoundSetup(const SoundSetup&) = delete;
    SoundSetup& operator=(const SoundSetup&) = delete;

private:
    TempFolder folder_{"sound-bench"};
    win::Hwnd window_ = nullptr;
};

std::vector<std::uint8_t> Wave(std::uint32_t bytes, std::uint16_t channels, std::uint32_t rate) {
    std::vector<std::uint8_t> out(44 + bytes, 0);
    auto put = [&out](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(22, channels, 2);
    put(24, rate, 4);
    put(32, channels * 2u, 2);
    put(34, 16, 2);
    put(40, bytes, 4);
    for (std::uint32_t i = 0; i < bytes; ++i) out[44 + i] = static_cast<std::uint8_t>(i * 13);
    return out;
}

// Device start-up as the program runs it: the driver report, the device on
// SDL's output (its dummy driver unless the caller chose one), the primary
// buffer. Closing the device again is not timed.
void BM_SoundStartup(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", /*overwrite=*/0);
    sound::SetOutputMode(sound::OutputMode::kSystem);
    const win::Hwnd window = win::CreateWindowHandle(QuietWindow);
    for (auto _ : state) {
        if (DirectSound::Initialize(window) < 0) {
            state.SkipWithError("no sound device");
            break;
        }
        state.PauseTiming();
        DirectSound::Shutdown();
        state.ResumeTiming();
    }
    win::DestroyWindowHandle(window);
    sound::SetOutputMode(sound::OutputMode::kManual);
}
BENCHMARK(BM_SoundStartup)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OggDecode(benchmark::State& state) {
    SoundSetup setup(audio_test::EncodeOgg(44100 * 5), "bench.ogg");
    std::int64_t bytes = 0;
    for (auto _ : state) {
        void* data = nullptr;
        const win::Dword size = sound::LoadSoundFileAll("bench.ogg", nullptr, &data, 1.0f);
        benchmark::DoNotOptimize(data);
        sound::FreeSoundData(data);
        bytes += size;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_OggDecode)->Unit(benchmark::kMillisecond);

void BM_PlaySoundByNameCacheHit(benchmark::State& state) {
    SoundSetup setup(Wave(44100 * 4 / 2, 2, 44100), "sound/se001.wav");  // half a second
    sound::sound_list list;
    for (auto _ : state) {
        PlaySoundByName("se001", 1.0f, 0.0f, &list);
        for (DSSound* s : list) s->Release();
        list.clear();
    }
}
BENCHMARK(BM_PlaySoundByNameCacheHit)->Unit(benchmark::kMicrosecond);

void BM_Mix32Buffers(benchmark::State& state) {
    SoundSetup setup({}, "empty");
    std::vector<std::uint8_t> pcm(88200, 0x35);
    const sound::WaveFormat formats[] = {{sound::kWaveFormatPcm, 2, 44100, 176400, 4, 16, 0},
                                         {sound::kWaveFormatPcm, 1, 22050, 44100, 2, 16, 0}};
    for (int i = 0; i < 32; ++i) {
        DSSound* s = nullptr;
        DirectSound::instance()->CreateBuffer(&s, 0x80, &formats[i % 2], pcm.data(),
                                              static_cast<win::Dword>(pcm.size()));
        s->SetVolume(-600);
        s->Play(sound::kPlayLooping);
    }
    constexpr std::size_t kFrames = 1024;
    std::vector<std::int16_t> out(kFrames * 2);
    for (auto _ : state) {
        DirectSound::instance()->device()->mixer().Mix(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_Mix32Buffers)->Unit(benchmark::kMicrosecond);

// The volume page's level change while a slider is dragged: the new level set
// on each of 100 playing sound effects under the sound list's lock.
void BM_WholeChannelVolumeUpdate100Effects(benchmark::State& state) {
    SoundSetup setup(Wave(44100 * 4 / 2, 2, 44100), "sound/se001.wav");
    sound::sound_list list;
    for (int i = 0; i < 100; ++i) PlaySoundByName("se001", 1.0f, 0.0f, &list);
    sound::VolumeSamplePlayer player(sound::volume_samples[0]);
    int step = 0;
    for (auto _ : state) {
        effective_volumes().sound = (step++ % 2) != 0 ? 8000 : 9000;
        player.UpdateVolume();
    }
    for (DSSound* s : list) s->Release();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100);
}
BENCHMARK(BM_WholeChannelVolumeUpdate100Effects)->Unit(benchmark::kMicrosecond);

}  // namespace
