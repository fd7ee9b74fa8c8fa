// The silence of the battle scene: while anybody holds its token, sound
// effects are cut at once and the music fades to silence over 1 s; once the
// last token is gone both come back (the music over 1 s) and the mute leaves
// the scene. All holders share one mute and one token.
#pragma once

#include <cstdint>
#include <memory>

#include "core/node.h"
#include "core/suicider.h"

namespace vessik::core {
class core_t;
}

namespace vessik::Interface {

// An entry of the audio layer's volume-limit list capping the music or the
// sound effects at `level` (0..1). Id 0: registration failed, never updated.
struct volume_limit_t {
    std::int32_t id = 0;
    double level = 1.0;

    // Stores the level (unclamped) and moves the list's entry to it, clamped.
    void set(double next);
};

class sound_mute_t : public advancer::node_t, public suicider::node_t {
public:
    // Registers both limits at 1.0 and joins the core's advancer list and
    // suicide list, which owns it.
    sound_mute_t(const std::shared_ptr<sound_mute_t>& self, core::core_t& core);
    // Puts the music back at full level and removes both limits.
    ~sound_mute_t() override;

    void advance(const advance_info_t& info) override;

    const volume_limit_t& music_limit() const { return music_; }
    const volume_limit_t& sound_limit() const { return sound_; }

private:
    friend std::shared_ptr<int> sound_mute(core::core_t& core);

    std::weak_ptr<int> token_;
    volume_limit_t music_;
    volume_limit_t sound_;
};

// The shared silence token: the live mute's (a mute restoring the sound turns
// back and mutes again), or a new mute's on `core`.
std::shared_ptr<int> sound_mute(core::core_t& core);

// The live mute, or null.
std::shared_ptr<sound_mute_t> current_sound_mute();

}  // namespace vessik::Interface
