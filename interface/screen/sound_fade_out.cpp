// The sound fade-out list and its timer.
#include "interface/screen/sound_fade_out.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>

#include "app/main_window.h"
#include "audio_input/direct_sound.h"
#include "platform/sound/wave_format.h"
#include "platform/win/timer.h"

namespace vessik::Interface {
namespace {

// Quietens sounds in steps instead of cutting them. fade_out_sounds moves the caller's held sounds
// into one shared list as a group and starts the timer if none runs; each tick calls
// fade_out_step, which lowers the playing sounds, drops the finished ones and kills the timer once
// no group remains. A sound at full volume is gone after about ten ticks, or one second.
constexpr win::Uint kStepMilliseconds = 100;
// Loudness (a linear share) each step takes away.
constexpr double kStep = 0.1;
// 100 × 33.2 as a double product, as the volume conversions keep it.
const double kDecibelFactor = 100.0 * 33.2;

struct fade_list_t {
    std::list<std::vector<held_sound_t>> groups;
    std::uintptr_t timer = 0;
    bool alive = true;

    ~fade_list_t() {
        // The timer goes first, so that no tick is left to reach a list being torn down.
        if (timer != 0) win::KillTimer(nullptr, timer);
        alive = false;
        drop_all();
    }
    void drop_all() {
        for (auto& group : groups)
            for (held_sound_t& sound : group) sound.Drop();
        groups.clear();
    }
};

// Made on the first hand-over, which comes after the sound layer's lock
// exists, so that it is gone before that lock at exit.
fade_list_t& List() {
    static fade_list_t list;
    return list;
}

double volume_to_ratio(sound::Long volume) {
    if (volume <= -10000) return 0.0;
    if (volume >= 0) return 1.0;
    // Volumes are hundredths of a decibel, and this curve halves loudness about every 10 dB: -1000
    // gives 10^(-10 / 33.2), about 0.5.
    return std::clamp(std::pow(10.0, volume / 100.0 / 33.2), 0.0, 1.0);
}

sound::Long ratio_to_volume(double ratio) {
    if (ratio >= 1.0) return 0;
    // The inverse of volume_to_ratio, truncated towards 0: a ratio of 0.9 gives -151.9, so -151.
    const double volume = std::max(-10000.0, std::trunc(std::log10(ratio) * kDecibelFactor));
    return static_cast<sound::Long>(std::min(volume, 0.0));
}

// Whether the sound still fades (false: it was dropped).
bool step_sound(held_sound_t& held) {
    DSSound* sound = held.get();
    if (sound == nullptr || (sound->GetStatus() & sound::kStatusPlaying) == 0) {
        held.Drop();
        return false;
    }
    const sound::Long volume = sound->volume();
    // The ratio is worked out afresh from the sound's own volume at each tick, so no fade state is
    // kept per sound: from 0 the volume goes to -151, then to -320.
    const double ratio = volume_to_ratio(volume) - kStep;
    // Leaving here also keeps zero and negative ratios away from the logarithm in ratio_to_volume.
    if (ratio <= 0.0) {
        held.Drop();
        return false;
    }
    const sound::Long next = ratio_to_volume(ratio);
    if (next != volume) sound->SetVolume(next);
    return true;
}

void timer_step(win::Hwnd, win::Uint, std::uintptr_t, win::Dword) {
    fade_out_step();
}

}  // namespace

void fade_out_sounds(std::vector<held_sound_t>& sounds) {
    fade_list_t& list = List();
    if (list.alive && !app::main_window_state().quitting && !sounds.empty()) {
        list.groups.push_back(std::move(sounds));
        if (list.timer == 0) list.timer = win::SetTimer(nullptr, 0, kStepMilliseconds, timer_step);
    }
    // Runs on both paths: after a hand-over the moved-from vector is empty, so only sounds the
    // list did not take, as when the program is quitting, are dropped here.
    for (held_sound_t& sound : sounds) sound.Drop();
    sounds.clear();
}

void fade_out_step() {
    fade_list_t& list = List();
    {
        // Held while the groups are walked and the sounds read, changed or dropped, and released
        // before the timer is touched.
        std::lock_guard lock(SoundLock());
        for (auto group = list.groups.begin(); group != list.groups.end();) {
            std::erase_if(*group, [](held_sound_t& sound) { return !step_sound(sound); });
            group = group->empty() ? list.groups.erase(group) : std::next(group);
        }
    }
    if (list.groups.empty() && list.timer != 0) {
        win::KillTimer(nullptr, list.timer);
        list.timer = 0;
    }
}

std::size_t fade_out_group_count() {
    return List().groups.size();
}

std::uintptr_t fade_out_timer() {
    return List().timer;
}

void reset_fade_out_for_testing() {
    fade_list_t& list = List();
    if (list.timer != 0) win::KillTimer(nullptr, list.timer);
    list.timer = 0;
    list.drop_all();
}

}  // namespace vessik::Interface
