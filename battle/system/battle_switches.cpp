// The battle's switches as scripts set and read them.
#include "battle/system/battle_switches.h"

#include "battle/system/driver_requests.h"
#include "battle/system/system.h"
#include "data/records/dungeon_record.h"

namespace vessik::battle {

// Each function looks up the running battle anew, then sets or reads one of its values and returns
// at once; ending the battle, saving or raising the event is left to the code that reads them. The
// quick finish and the win event share the driver's requests, so a reader here sees what its
// setter stored.
bool BTL_IsFinishAsSoonAsPossible() {
    const system_t* system = current_system();
    return system != nullptr && driver_requests(*system).quiet_end;
}

bool BTL_FinishAsSoonAsPossible() {
    system_t* system = current_system();
    if (system == nullptr) return false;
    driver_requests(*system).quiet_end = true;
    return true;
}

bool BTL_DisableSave() {
    system_t* system = current_system();
    if (system == nullptr) return false;
    system->save_disabled = true;
    return true;
}

bool _BTL_ReserveWinEvent() {
    system_t* system = current_system();
    if (system == nullptr) return false;
    driver_requests(*system).clear_checks = 2;
    return true;
}

std::int32_t reserved_win_event() {
    const system_t* system = current_system();
    return system != nullptr ? driver_requests(*system).clear_checks : 0;
}

bool BTL_IsStopTheWorld() {
    const system_t* system = current_system();
    return system != nullptr && system->floor_state.stw != nullptr;
}

// Here the battle is only a condition: the number goes to the dungeon data, not into the battle
// system.
void _BTL_StoreMusicNo(std::int32_t music_no) {
    if (current_system() != nullptr) data::store_music_no(music_no);
}

}  // namespace vessik::battle
