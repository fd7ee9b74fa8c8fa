// The difficulty records and the drop tables that the game style and the
// player's difficulty select, with the candidate lists the floor set-up and
// the battle draw from. A difficulty-table record available for the current
// style replaces the style-table record of its id.
#pragma once

#include <cstdint>
#include <vector>

#include "data/records/difficulty_record.h"
#include "data/records/drop_record.h"
#include "data/records/fld_typed_table.h"
#include "data/rules/game_style.h"
#include "data/rules/random_picks.h"

namespace info {

// The record for a signed difficulty value: below 0 the first record whose
// id is at least the value (else the first), 0 the record of id 0, above 0
// the last record whose id is at most the value (else the last). Never null:
// an empty table or a missing id 0 give the default record (multipliers and
// reward rate 1.0, all else 0).
difficultyinf_t difficultyinf_for(std::int32_t value);
difficultyinf_t default_difficultyinf();
// The record for the script variable "Difficulty", cached by its value.
difficultyinf_t current_difficultyinf();
// Forgets the cached record (unloading the master tables does this).
void reset_current_difficulty();

// The style drop table for the current game style, and the difficulty drop
// table for a difficulty value (both loaded on use).
record_range_t<droppedinf_t> dropped_for_mode();
droppedinf_t dropped_for_mode_find(std::uint32_t id);
record_range_t<droppedinf_t> dropped_for_difficulty(std::int32_t difficulty);
droppedinf_t dropped_for_difficulty_find(std::uint32_t id, std::int32_t difficulty);

// Whether a difficulty-table record takes part under the style.
bool drop_available(const droppedinf_t& record, const vessik::data::game_style_t& style);

// Every record a fill pass walks: the available difficulty-table records,
// then the style-table records of ids not met before, in table order.
std::vector<droppedinf_t> admitted_drop_records(std::int32_t difficulty);

// Ids whose level window holds `level`: kind 0x01, the other kinds, kind 0x00.
std::vector<std::uint32_t> drop_candidates(std::int32_t difficulty, std::int32_t level);
std::vector<std::uint32_t> drop_other_candidates(std::int32_t difficulty, std::int32_t level);
std::vector<std::uint32_t> drop_plain_candidates(std::int32_t difficulty, std::int32_t level);
// The fixed stops: ids of kind 0x26 (the low 24 bits a unit id).
std::vector<std::uint32_t> drop_stop_candidates(std::int32_t difficulty, std::int32_t level);

using drop_weights_t = vessik::Xorshift::weighted_list_t<std::uint32_t>;
// Ids with a positive weight at `level`: kind 0x01, the other kinds, kind
// 0x00 and kind 0x29.
drop_weights_t drop_list(std::int32_t difficulty, std::int32_t level);
drop_weights_t drop_list_for(std::int32_t difficulty, std::int32_t level);
drop_weights_t drop_plain_list(std::int32_t difficulty, std::int32_t level);
drop_weights_t drop_records_for_difficulty(std::int32_t difficulty, std::int32_t level);

// level_lo <= level <= level_hi and (level - level_lo) a multiple of
// level_step; a step of 0 never passes.
bool drop_level_window(const droppedinf_t& record, std::int32_t level);
// The weight at `level` from the first matching row {lo, hi, from, to},
// linear between from and to, in hundredths, never below 0; 0 without a row.
double interpolate_percent(const droppedinf_t& record, std::int32_t level);
// Kinds 1 to 9 and 19: kind + 20 without the flag, kind with it; else 0.
std::uint32_t drop_group_id(std::int32_t kind, bool flag);

}  // namespace info
