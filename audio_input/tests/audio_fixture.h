// Test fixture of the sound layer: a fresh program folder for sound files, the
// device on the mixer in manual mode, timers on a manual clock and a log
// reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/settings_values.h"
#include "app/volume_scale.h"
#include "audio_input/direct_sound.h"
#include "audio_input/music_stream.h"
#include "audio_input/sound_by_name.h"
#include "audio_input/tests/manual_timers.h"
#include "audio_input/voice_sources.h"
#include "core/log.h"
#include "core/product.h"
#include "platform/sound/device.h"
#include "platform/win/folders.h"
#include "platform/win/window.h"
#include "tests/support/temp_home.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace audio_test {

inline void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
inline void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A canonical wave file: 44-byte header and the sample bytes; `declared`
// overrides the header's data length.
inline std::vector<std::uint8_t> MakeWave(const std::vector<std::uint8_t>& samples,
                                          std::uint16_t channels = 2, std::uint32_t rate = 44100,
                                          std::uint16_t bits = 16, std::int64_t declared = -1) {
    std::vector<std::uint8_t> out(44, 0);
    std::copy_n("RIFF", 4, out.begin());
    PutU32(out, 4, static_cast<std::uint32_t>(36 + samples.size()));
    std::copy_n("WAVEfmt ", 8, out.begin() + 8);
    PutU32(out, 16, 16);
    PutU16(out, 20, 1);
    PutU16(out, 22, channels);
    PutU32(out, 24, rate);
    const std::uint32_t align = channels * bits / 8;
    PutU32(out, 28, rate * align);
    PutU16(out, 32, align);
    PutU16(out, 34, bits);
    std::copy_n("data", 4, out.begin() + 36);
    PutU32(out, 40,
           declared >= 0 ? static_cast<std::uint32_t>(declared)
                         : static_cast<std::uint32_t>(samples.size()));
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

// 16-bit stereo frames whose left sample numbers the frame and whose right
// sample names the file.
inline std::vector<std::uint8_t> NumberedFrames(std::size_t frames, std::int16_t tag) {
    std::vector<std::uint8_t> out(frames * 4);
    for (std::size_t f = 0; f < frames; ++f) {
        const auto left = static_cast<std::uint16_t>(static_cast<std::int16_t>(f % 30000));
        out[f * 4] = static_cast<std::uint8_t>(left);
        out[f * 4 + 1] = static_cast<std::uint8_t>(left >> 8);
        out[f * 4 + 2] = static_cast<std::uint8_t>(tag);
        out[f * 4 + 3] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(tag) >> 8);
    }
    return out;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_log_for_testing();
        std::filesystem::create_directories(
            win::ToHostPath(std::wstring_view(log_file_path())).parent_path());
        sound::reset_named_sounds();
        ResetSharedState();
        sound::SetOutputMode(sound::OutputMode::kManual);
        win::OverrideProgramFolder(solvenk::testing::TempHome());
        // Sounds are named through the path tables and read through the file
        // layer, rooted at this test's program folder.
        reset_packs_for_testing();
        reset_path_tables_for_testing();
        CPathTable::Init(product::kKeyPathW);
        main_window_ = win::CreateWindowHandle(
            [](win::Hwnd, win::Uint, win::WParam, win::LParam) -> win::LResult { return 0; });
        ASSERT_GE(DirectSound::Initialize(main_window_), 0);
    }
    void TearDown() override {
        bgm_destroy_window();
        DirectSound::Shutdown();
        sound::reset_named_sounds();
        ResetSharedState();
        win::OverrideProgramFolder({});
        reset_path_tables_for_testing();
        sound::SetOutputMode(sound::OutputMode::kSystem);
        win::DestroyWindowHandle(main_window_);
    }

    void Advance(std::uint64_t ms) { timers_.Advance(ms); }

    // The volumes, settings and speaker volumes the sound layer reads, as a
    // fresh process has them.
    static void ResetSharedState() {
        reset_volume_scale_for_testing();
        settings_values() = {};
        sound::set_speaker_volumes(nullptr);
    }

    // Writes a file under the program folder; `path` uses backslashes.
    static void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        const std::filesystem::path full =
            solvenk::testing::TempHome() / win::ToRelativeHostPath(path);
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    // A short wave sound under the program folder.
    static void WriteSound(const std::string& path) {
        WriteFile(path, MakeWave(std::vector<std::uint8_t>(400, 0x20)));
    }
    // The attenuation a sound's buffer plays at.
    static sound::Long VolumeOf(DSSound* s) {
        sound::Long volume = 1;
        s->buffer()->GetVolume(&volume);
        return volume;
    }

    // The log's text so far (ASCII lines of the UTF-16LE file).
    static std::string LogText() {
        std::ifstream in(win::ToHostPath(std::wstring_view(log_file_path())), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
        std::string text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
        return text;
    }

    static sound::Device& Device() { return *DirectSound::instance()->device(); }

    // Mixes `frames` output frames and returns them.
    static std::vector<std::int16_t> Mix(std::size_t frames) {
        std::vector<std::int16_t> out(frames * 2);
        Device().mixer().Mix(out.data(), frames);
        return out;
    }

    static std::size_t SoundCount() {
        std::lock_guard lock(SoundLock());
        return DirectSound::GetSoundList().size();
    }

    ManualTimers timers_;
    win::Hwnd main_window_ = nullptr;
};

}  // namespace audio_test
