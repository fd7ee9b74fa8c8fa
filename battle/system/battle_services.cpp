// The battle's services to the game data.
#include "battle/system/battle_services.h"

#include "battle/acts/motion_table.h"
#include "battle/ai/range_table.h"
#include "battle/logic/logic_config.h"
#include "battle/system/battle_record.h"
#include "battle/system/floor_attributes.h"
#include "battle/system/floor_start.h"
#include "battle/system/lifecycle.h"
#include "battle/system/player_setup.h"
#include "battle/system/system.h"
#include "data/camp_switch.h"
#include "data/items/item_ops.h"
#include "data/rules/deviltry.h"
#include "data/save/data_store.h"

namespace vessik::battle {
namespace {

class running_battle_t final : public data::running_battle_i {
public:
    bool floor_ready() override {
        const system_t* system = current_system();
        return system != nullptr && system->floor_ready();
    }
    // The store asks only while the floor is set up.
    bool write_save(data::packer_t& map_scope) override {
        system_t* system = current_system();
        return system != nullptr && write_record(*system, map_scope);
    }
    bool exists() override { return current_system() != nullptr; }
    // The switch in mode 1; the camp's listeners learn the new character.
    bool set_active_player(std::int32_t id) override {
        if (!switch_player(kSwitchPlacement, false, id)) return false;
        if (data::camp_switch().camp_running()) data::camp_switch().player_switched(id);
        return true;
    }
    bool place_player(std::int32_t x, std::int32_t z, std::int32_t direction,
                      bool keep_companion_hp) override {
        return place_party(x, z, direction, keep_companion_hp);
    }
    // A unit with the boss flag (0x0200) and HP of at least 1.0.
    bool boss_alive() override {
        const system_t* system = current_system();
        if (system == nullptr) return false;
        for (const auto& [id, object] : system->units) {
            const auto* fighter = dynamic_cast<const unit::unit_t*>(object.get());
            if (fighter != nullptr && (fighter->flags() & 0x0200) != 0 && fighter->hp() >= 1.0)
                return true;
        }
        return false;
    }
    void refresh_mp() override {
        if (system_t* system = current_system()) show_mp(*system);
    }
    // The floor's attribute flags, of which the expedition's record keeps a
    // copy.
    std::uint32_t floor_value() override {
        const system_t* system = current_system();
        return system != nullptr ? floor_attributes(system->difficulty) : 0;
    }
    // The two steps of BTL_OnInitializedFloor.
    void start_floor() override {
        system_t* system = current_system();
        if (system == nullptr) return;
        change_items_at_floor_start(*system);
        show_start_markers(*system);
    }
    data::equipment_engines_t& equipment_engines() override { return data::auto_roll_engines(); }
};

class battle_reset_t final : public data::battle_reset_i {
public:
    // The reset ends the battle as _BTL_Release does.
    void drop_scene() override { _BTL_Release(); }
    // The configuration read once per run, the companions' unlock table,
    // the range shapes and the motion table, each built again on its next
    // use.
    void release_caches() override {
        logic::release_logic_config();
        info::battle_deviltry().reset();
        logic::release_range_table();
        act::release_motion_table();
    }
};

}  // namespace

data::running_battle_i& running_battle_service() {
    static running_battle_t service;
    return service;
}

data::battle_reset_i& battle_reset_service() {
    static battle_reset_t service;
    return service;
}

}  // namespace vessik::battle
