// The floor queries scripts make before and during a battle: a floor's
// terrain record and value, and its display names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/records/field_record.h"
#include "data/records/floor_record.h"

namespace vessik::battle {

// The terrain record of a floor record's stage (the table's default record
// for an unknown key); always present.
stratum::fieldinf_t terrain_of(const info::floorinf_t& record);

// Script bodies. 0 / "" for a floor id without record. The names are pooled
// texts of the game data: they stay valid after the call.
std::int32_t _BTL_GetTerrain(std::int32_t floor_id);
const char* _BTL_GetFloorName(std::int32_t floor_id);
const char* _BTL_GetFloorNameEx(std::int32_t floor_id);
// The direction in which a unit of `unit_id`'s size standing at script
// cell (x, z) looks at the active player's centre; -1 when the point is
// that centre or a coordinate is none; 4 without a battle or a player.
std::int32_t _Btl_GetOppositeDir(std::int32_t x, std::int32_t z, std::int32_t unit_id);

// A printf-style text of the game data filled with a text and a number:
// each "%s" takes `text`, each "%d" or "%u" takes `number`, "%%" is one
// "%"; any other conversion is copied as it stands, so that a text can
// never read arguments that are not there.
std::string format_text(std::string_view format, std::string_view text, std::int32_t number);

}  // namespace vessik::battle
