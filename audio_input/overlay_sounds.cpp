// The debug overlay's confirmations, played by name as system sounds.
#include "audio_input/overlay_sounds.h"

#include "audio_input/sound_by_name.h"
#include "core/debug_overlay.h"

namespace sound {
namespace {

class overlay_sound_player_t final : public vessik::debugdraw::sound_player_i {
public:
    void play(const char* name) override { PlaySoundByName(name); }
};

overlay_sound_player_t g_overlay_sound_player;

}  // namespace

void register_overlay_sound_player() {
    vessik::debugdraw::set_sound_player(&g_overlay_sound_player);
}

void unregister_overlay_sound_player() {
    vessik::debugdraw::set_sound_player(nullptr);
}

}  // namespace sound
