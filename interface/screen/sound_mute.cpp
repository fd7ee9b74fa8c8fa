// The silence's volume limits.
#include "interface/screen/sound_mute.h"

#include <algorithm>
#include <cmath>

#include "app/shell_sound.h"
#include "app/volume_limit_level.h"
#include "app/volume_scale.h"
#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_messages.h"

namespace vessik::Interface {
namespace {

// Silences a scene's audio through two volume limits, one for music and one for sound effects.
// Holders share a token that the mute watches only weakly, so each advancing step fades down while
// the token lives and back up once it has expired. A weak static finds the mute again for the next
// caller, so it never prolongs the mute's life.
constexpr win::Uint kMusicVolumeMessage = win::kWmUser + 3;

std::weak_ptr<sound_mute_t>& current() {
    static std::weak_ptr<sound_mute_t> mute;
    return mute;
}

// The music thread takes the volume under the limits now.
void send_music_volume() {
    const std::int32_t volume = GetMusicVolume();
    const win::Hwnd window = app::shell_sound().music_window();
    if (window != nullptr)
        win::SendMessage(window, kMusicVolumeMessage, static_cast<win::WParam>(volume), 0);
}

}  // namespace

void volume_limit_t::set(double next) {
    if (next == level) return;
    level = next;
    // NaN is stored but not passed to the list, whose entry keeps its last level.
    if (id == 0 || std::isnan(next)) return;
    SetVolumeLimitLevel(id, next);
}

sound_mute_t::sound_mute_t(const std::shared_ptr<sound_mute_t>& self, core::core_t& core)
    : music_{AddVolumeLimit(1.0, /*music=*/true, /*sound=*/false), 1.0},
      sound_{AddVolumeLimit(1.0, /*music=*/false, /*sound=*/true), 1.0} {
    ptr_container::push_weak(core.advancers(), std::shared_ptr<advancer::node_t>(
                                                   self, static_cast<advancer::node_t*>(this)));
    suicider::attach(core.suicide_list(),
                     std::shared_ptr<suicider::node_t>(self, static_cast<suicider::node_t*>(this)));
}

sound_mute_t::~sound_mute_t() {
    // A mute destroyed before its fade back is complete still has to lift the music cap and tell
    // the music window.
    if (music_.level < 1.0) {
        music_.set(1.0);
        send_music_volume();
    }
    RemoveVolumeLimit(sound_.id);
    RemoveVolumeLimit(music_.id);
}

void sound_mute_t::advance(const advance_info_t& info) {
    if (!info.advancing) return;
    if (!token_.expired()) {
        if (sound_.level > 0.0) sound_.set(0.0);
        if (music_.level > 0.0) {
            music_.set(std::max(0.0, music_.level - info.dt));
            send_music_volume();
        }
        return;
    }
    if (sound_.level < 1.0) sound_.set(1.0);
    // The sum may pass 1, for example 0.9 + 0.25 = 1.15; the list's entry is clamped, and the end
    // test below therefore uses >=.
    music_.set(music_.level + info.dt);
    send_music_volume();
    // The core's advance walk holds this node for the rest of the call.
    if (music_.level >= 1.0) node_suicide(this);
}

std::shared_ptr<int> sound_mute(core::core_t& core) {
    std::shared_ptr<sound_mute_t> mute = current().lock();
    // A mute without an owner counts as finished even if some reference still keeps it alive.
    if (mute && mute->owner() != nullptr) {
        if (std::shared_ptr<int> token = mute->token_.lock()) return token;
    } else {
        mute = pre_shared::make<sound_mute_t>(core);
        current() = mute;
    }
    auto token = std::make_shared<int>(0);
    mute->token_ = token;
    return token;
}

std::shared_ptr<sound_mute_t> current_sound_mute() {
    std::shared_ptr<sound_mute_t> mute = current().lock();
    return mute && mute->owner() != nullptr ? mute : nullptr;
}

}  // namespace vessik::Interface
