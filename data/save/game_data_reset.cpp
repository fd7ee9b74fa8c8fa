// The game data reset and the random start of a new game.
#include "data/save/game_data_reset.h"

#include <optional>

#include "audio_input/voice_table.h"
#include "core/input_device.h"
#include "core/random_engine.h"
#include "core/random_seed.h"
#include "data/items/storage_settings.h"
#include "data/records/master_tables.h"
#include "data/records/price_table.h"
#include "data/records/text_table.h"
#include "data/rules/config.h"
#include "data/rules/game_mode.h"
#include "data/rules/game_style.h"
#include "data/rules/keyed_engines.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::data {
namespace {

// Until their subsystems exist there is nothing of theirs to release.
class idle_battle_reset_t final : public battle_reset_i {
public:
    void drop_scene() override {}
    void release_caches() override {}
};
class idle_camp_reset_t final : public camp_reset_i {
public:
    void drop_scene() override {}
};
class idle_interface_reset_t final : public interface_reset_i {
public:
    void reset_guide() override {}
    void unload_tables() override {}
};
class idle_field_reset_t final : public field_reset_i {
public:
    void unload_tables() override {}
};

idle_battle_reset_t g_idle_battle;
idle_camp_reset_t g_idle_camp;
idle_interface_reset_t g_idle_interface;
idle_field_reset_t g_idle_field;
core::seam_t<battle_reset_i> g_battle{"data reset battle", &g_idle_battle};
core::seam_t<camp_reset_i> g_camp{"data reset camp", &g_idle_camp};
core::seam_t<interface_reset_i> g_interface{"data reset interface", &g_idle_interface};
core::seam_t<field_reset_i> g_field{"data reset field", &g_idle_field};

// "ivalue" 32 starts every game at 0.
constexpr std::uint32_t kClearedVar = 32;
constexpr std::uint32_t kFirstSeedVar = 8;

std::optional<core::xorshift128_t>& new_game_engine() {
    static std::optional<core::xorshift128_t> engine;
    return engine;
}

}  // namespace

void set_battle_reset(battle_reset_i* reset) {
    g_battle.set(reset);
}
const core::seam_base_t& battle_reset_seam() {
    return g_battle;
}
void set_camp_reset(camp_reset_i* reset) {
    g_camp.set(reset);
}
const core::seam_base_t& camp_reset_seam() {
    return g_camp;
}
void set_interface_reset(interface_reset_i* reset) {
    g_interface.set(reset);
}
const core::seam_base_t& interface_reset_seam() {
    return g_interface;
}
void set_field_reset(field_reset_i* reset) {
    g_field.set(reset);
}
const core::seam_base_t& field_reset_seam() {
    return g_field;
}

void reset_game_data() {
    data_sections_t& s = sections();
    g_camp.get()->drop_scene();
    g_battle.get()->drop_scene();
    g_interface.get()->reset_guide();
    s.battle.clear();
    reset_result();  // also bumps the item change counter
    // The records go before the sections, so that the sections' reset does
    // not decode a status record that is about to be dropped.
    s.dungeon.reset();
    s.dung2.reset();
    s.status.reset();
    set_ivalue(kClearedVar, 0);
    reset_sections();
    // The master tables with the deviltry sets, the battle parameters, the
    // image and character-code tables, and the cached difficulty record.
    info::unload_master_tables();
    refresh_storage_settings();
    reset_game_style();
    core::input_device().clear_sound_cache();
    sound::unload_voice_table();
    text_table().unload();
    g_interface.get()->unload_tables();
    g_field.get()->unload_tables();
    g_battle.get()->release_caches();
    battle_config().unload();
    release_price_tables();
}

bool BTL_ResetGameData() {
    std::optional<core::xorshift128_t>& engine = new_game_engine();
    if (!engine) {
        std::array<std::uint32_t, 4> words{};
        engine = core::xorshift128_t::seed(seed_xorshift(words));
    }
    for (std::uint32_t i = 0; i < 4; ++i)
        set_ivalue(kFirstSeedVar + i, static_cast<std::int32_t>(engine->next()));
    keyed_engines().clear();
    sections().dungeon.reset();
    sections().dung2.reset();
    return true;
}

void reset_new_game_engine_for_testing() {
    new_game_engine().reset();
}

}  // namespace vessik::data
