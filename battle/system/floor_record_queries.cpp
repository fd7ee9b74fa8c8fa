// Floor records and the current floor as the scripts ask about them.
#include "battle/system/floor_record_queries.h"

#include "battle/system/floor_records.h"
#include "battle/system/system.h"
#include "data/records/master_tables.h"
#include "data/records/table_queries.h"

namespace vessik::battle {

// Answers script questions about floors from two sources. The functions that take an argument
// resolve it to a floor record anew on each call, while those without one read the state held by
// the current battle. Both kinds give a fallback value when their source is absent, so a caller
// has to treat 0 or false as possibly meaning no record or no battle.
std::int32_t _BTL_GetStageID(std::int32_t floor) {
    const info::floorinf_t record = info::floorinf_by_id_or_serial(floor);
    return record ? static_cast<std::int32_t>(record.serial()) : 0;
}

std::int32_t BTL_FindBossFloorSerial(std::int32_t floor) {
    const info::floorinf_t start = info::floorinf_by_id_or_serial(floor);
    if (!start) return 0;
    bool reached = false;
    for (const info::floorinf_t record : info::floor_table().records()) {
        // Once the start record is met the flag stays set, so earlier bosses of the dungeon are
        // passed over while the start floor itself still counts.
        reached = reached || record.id() == start.id();
        if (reached && record.serial() == start.serial() &&
            floor_type(record.floor_word()) == kBossFloor)
            return record.id();
    }
    return 0;
}

std::int32_t _BTL_GetFloorNo(std::int32_t floor) {
    const info::floorinf_t record = info::floorinf_by_id_or_serial(floor);
    // A floor word of 0x00030005 gives 5, the boss type in bits 16 to 23 being masked off.
    return record ? static_cast<std::int32_t>(record.floor_word() & 0xFFFFu) : floor;
}

std::int32_t _BTL_GetFloorLevel(std::int32_t floor) {
    const info::floorinf_t record = info::floorinf_by_id_or_serial(floor);
    return record ? record.level() : 0;
}

bool BTL_IsAccelHungry() {
    const system_t* system = current_system();
    // Bit 0x400 is flag 0x04 shifted up by 8, which draw_floor_effect sets together with kind 2.
    return system != nullptr && (system->floor_effect.word & 0x400u) != 0;
}

bool BTL_IsSnowFloor() {
    const system_t* system = current_system();
    return system != nullptr && system->floor_effect.kind() == 2;
}

bool BTL_IsRainFloor() {
    const system_t* system = current_system();
    return system != nullptr && system->floor_effect.kind() == 1;
}

std::int32_t BTL_GetRoomSizeX() {
    const system_t* system = current_system();
    return system != nullptr ? system->floor_desc.width : 0;
}

std::int32_t BTL_GetRoomSizeZ() {
    const system_t* system = current_system();
    return system != nullptr ? system->floor_desc.height : 0;
}

}  // namespace vessik::battle
