// The music command over the registered scene music.
#include "interface/commands/scene_music.h"

#include "data/records/dungeon_record.h"
#include "data/save/data_store.h"
#include "interface/commands/interface.h"

namespace vessik::Interface {
namespace {

constexpr double kFadeSeconds = 0.3;
// The music window's play mode and the volume of the restored music.
constexpr std::int32_t kRestorePlayMode = 2;
constexpr std::int32_t kFullVolume = 100;

// Not owned: nothing here deletes it, so the registered object has to stay alive until another
// one, or null, is set.
scene_music_i* g_music = nullptr;

}  // namespace

void set_scene_music(scene_music_i* music) {
    g_music = music;
}

scene_music_i* scene_music() {
    return g_music;
}

void run_music_mode(std::int32_t mode) {
    scene_music_i* music = g_music;
    if (music == nullptr) return;
    switch (static_cast<music_mode_t>(mode)) {
        case music_mode_t::remember_and_fade:
            // Silence is not stored, so a number remembered earlier survives a second call made
            // while nothing plays. The number is read before the fade is started.
            if (const std::int32_t playing = music->playing(); playing != 0)
                data::store_music_no(playing);
            music->fade(0, kFadeSeconds);
            return;
        case music_mode_t::stop:
            music->stop();
            return;
        case music_mode_t::restore: {
            music->stop();
            const std::int32_t stored = data::dungeon_instance().get().music_no;
            if (stored != 0) music->play(stored, kRestorePlayMode, kFullVolume);
            return;
        }
    }
}

driver::node_ptr music_command(interface_t& ui, std::int32_t mode) {
    // Only the mode is captured. The player is looked up when the node runs, so one registered
    // after the node was made is still the one used.
    return ui.callback([mode] { run_music_mode(mode); });
}

}  // namespace vessik::Interface
