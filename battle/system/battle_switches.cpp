// The battle's switches as scripts set and read them.
#include "battle/system/battle_switches.h"

#include <memory>

#include "battle/system/system.h"
#include "data/dungeon_record.h"

namespace vessik::battle {
namespace {

// The switches of one battle, known by its core; another battle starts
// them afresh.
struct switches_t {
    std::weak_ptr<core::core_t> battle;
    bool finish_soon = false;
    std::int32_t win_event = 0;
};

// The current battle's switches; null without a battle.
switches_t* current_switches() {
    static switches_t switches;
    system_t* system = current_system();
    if (system == nullptr) return nullptr;
    const std::weak_ptr<core::core_t> battle = system->weak_self();
    const bool same =
        !switches.battle.owner_before(battle) && !battle.owner_before(switches.battle);
    if (!same || switches.battle.expired()) switches = switches_t{battle};
    return &switches;
}

}  // namespace

bool BTL_IsFinishAsSoonAsPossible() {
    const switches_t* switches = current_switches();
    return switches != nullptr && switches->finish_soon;
}

bool BTL_FinishAsSoonAsPossible() {
    switches_t* switches = current_switches();
    if (switches == nullptr) return false;
    switches->finish_soon = true;
    return true;
}

bool BTL_DisableSave() {
    system_t* system = current_system();
    if (system == nullptr) return false;
    system->save_disabled = true;
    return true;
}

bool _BTL_ReserveWinEvent() {
    switches_t* switches = current_switches();
    if (switches == nullptr) return false;
    switches->win_event = 2;
    return true;
}

std::int32_t reserved_win_event() {
    const switches_t* switches = current_switches();
    return switches != nullptr ? switches->win_event : 0;
}

bool BTL_IsStopTheWorld() {
    const system_t* system = current_system();
    return system != nullptr && system->floor_state.stw != nullptr;
}

void _BTL_StoreMusicNo(std::int32_t music_no) {
    if (current_system() != nullptr) data::store_music_no(music_no);
}

}  // namespace vessik::battle
