// Default services of the sound layer.
#include "audio_input/sound_services.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/settings_values.h"
#include "app/volume_scale.h"
#include "audio_input/direct_sound.h"
#include "core/elapsed_clock.h"
#include "core/log.h"
#include "core/result_text.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "platform/win/local_alloc.h"
#include "vlib/file_access.h"
#include "vlib/fld_load.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace sound {
namespace {

// Builds the default set of functions through which the sound layer reaches files, volume
// settings, the clock, random seeds and window timers. MakeDefaults fills a Services value with
// small adapters that convert paths and types for the underlying calls. services() creates that
// value on first use and hands out one shared, mutable instance, so replacing a member changes it
// for every later caller, until reset_services_for_testing assigns a fresh set.
std::filesystem::path HostPathOf(const char* path) {
    std::wstring full = win::GetProgramFolder();
    if (!full.empty() && full.back() != L'\\') full += L'\\';
    full += win::ToWide(0, path);
    return win::ToHostPath(full);
}

bool LoadThroughFileLayer(const char* path, win::Dword limit, std::vector<std::uint8_t>* bytes) {
    // Cleared before the load, so a failure leaves an empty vector instead of the previous
    // contents.
    bytes->clear();
    // A null path becomes an empty name, because ToWide is called only with a real string.
    const std::wstring wide =
        path == nullptr ? std::wstring() : win::ToWide(win::kCodePageThreadAnsi, path);
    win::Dword size = 0;
    win::LocalPtr<std::uint8_t> block(
        static_cast<std::uint8_t*>(LoadFile(wide.c_str(), &size, limit)));
    if (block == nullptr) return false;
    // The bytes are copied while the smart pointer still owns the block. A block with size 0
    // therefore counts as success with an empty vector.
    bytes->assign(block.get(), block.get() + size);
    return true;
}

bool FileExists(const char* path) {
    return path != nullptr && FindFile(path, nullptr, nullptr);
}

std::string PathOf(int category, const std::string& name) {
    return CPathTable::Get(category, name.c_str());
}

std::string ResultText(win::Hresult result) {
    std::string text;
    hresult_text(text, result);
    return text;
}

Services MakeDefaults() {
    Services s;
    s.load_file = LoadThroughFileLayer;
    s.file_exists = FileExists;
    // Joins the path to the program folder and opens it directly, bypassing LoadFile. The caller
    // owns the returned stream and must close it.
    s.open_file = [](const char* path) -> std::FILE* {
        return path != nullptr ? std::fopen(HostPathOf(path).c_str(), "rb") : nullptr;
    };
    s.path_of = PathOf;
    s.result_text = ResultText;
    s.sound_volume = [] { return static_cast<int>(effective_volumes().sound); };
    s.voice_volume = [] { return static_cast<int>(effective_volumes().voice); };
    // Stores the value as given, with no clamping to the volume scale here.
    s.set_sound_volume = [](int volume) { effective_volumes().sound = volume; };
    s.set_voice_volume = [](int volume) { effective_volumes().voice = volume; };
    s.sound_volume_with_percent = [](double percent) {
        return static_cast<int>(SoundVolumeWithPercent(percent));
    };
    s.voice_volume_with_percent = [](double percent) {
        return static_cast<int>(VoiceVolumeWithPercent(percent));
    };
    s.scale_sound_volume = [](int volume) { return static_cast<int>(ScaleSoundVolume(volume)); };
    s.voice_power = [] { return settings_values().VoicePower != 0; };
    s.voice_power_gain = [] { return kVoicePowerGain; };
    // The scenario player keeps the speakers' own volumes; until it installs
    // them, a speaker plays at full volume and a hidden one ("*name") silent.
    s.speaker_volume = [](const char* name, bool) {
        // For example, "*Anna" gives 0, while "Anna" and a null name both give 100; the remember
        // flag is ignored.
        return name != nullptr && name[0] == '*' ? 0 : 100;
    };
    // "btVoice": 44-byte records in an FLD container in the data folder.
    s.load_voice_table = [] {
        const vdl_table_t table = vdl_load_table("btVoice", /*container=*/true, /*record_size=*/44);
        return std::vector<std::uint8_t>(table.begin, table.end);
    };
    s.clock = elapsed_clock;
    s.random_seed = [] {
        std::mt19937 twister(std::random_device{}());
        // A zero word is drawn again, so the seed returned is never 0.
        std::uint32_t word = 0;
        while (word == 0) word = static_cast<std::uint32_t>(twister());
        return word;
    };
    s.set_timer = [](win::Hwnd window, std::uintptr_t id, win::Uint period, win::TimerProc proc) {
        return win::SetTimer(window, id, period, proc);
    };
    s.kill_timer = [](win::Hwnd window, std::uintptr_t id) {
        return win::KillTimer(window, id) != 0;
    };
    return s;
}

}  // namespace

Services& services() {
    // Built once, on the first call, even if several threads arrive together.
    static Services instance = MakeDefaults();
    return instance;
}

void reset_services_for_testing() {
    // Assigns into the existing instance, so references obtained earlier stay valid and see the
    // defaults.
    services() = MakeDefaults();
}

}  // namespace sound
