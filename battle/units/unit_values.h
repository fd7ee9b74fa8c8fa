// The value types a unit answers about itself: its four stats, its basic
// attack and attack profile, and the change records of its condition table.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "data/records/held_record.h"
#include "data/records/passive_table.h"
#include "data/records/skill_record.h"
#include "data/rules/timed_passives.h"

namespace vessik::battle::unit {

// How far a unit sees, and whether it is blind (then the radius is 0).
struct sight_t {
    std::int32_t radius = 0;
    bool blind = false;
    bool operator==(const sight_t&) const = default;
};

// Index 0 the maximum HP; 1 to 3 the further stats in the order of the
// master record's base values.
using unit_stats_t = std::array<double, 4>;

// The skill a unit uses when it attacks without choosing one.
struct basic_attack_t {
    std::uint32_t skill_id = 0;
    data::held_record_t<info::skillinf_t> skill;  // none when the skill table has no record
    std::uint32_t range_id = 0;                   // 0x22000001 without a skill record
};

inline constexpr std::uint32_t kRangeOfNoSkill = 0x22000001;
inline constexpr std::uint32_t kRangeOfNoAttack = 0x220000F1;
// The player's range by equipment: none found, and the second range id that
// goes with a found one.
inline constexpr std::uint32_t kNoEquipmentRange = 0x22FFFFFF;
inline constexpr std::uint32_t kEquipmentSecondRange = 0x220000F0;

struct attack_profile_t {
    std::uint8_t flag = 0;
    std::uint32_t range_id = 0;
    data::unordered_multimap_ex::sums_t extra_ranges;  // kind-86 effects
    std::int32_t reserved = 0;
    std::uint8_t last_flag = 0;
};

// Answered by the operations that change a condition table: whether it
// changed, and its kinds before the change (ascending, distinct).
using passive_change_t = data::erase_result_t;

struct added_passive_t {
    bool exists = false;  // the condition id has at least one record
    std::vector<info::passive> kinds_before;
};

struct copied_conditions_t {
    std::vector<info::passive> kinds_before;
    std::vector<std::int32_t> condition_ids;  // sorted, distinct
    bool changed = false;
};

struct effect_mark_t {
    std::uint32_t id = 0;
    float factor1 = 1.0f;
    float factor2 = 1.0f;
};

// The hit test's record of a chance that scales with HP.
struct hp_chance_record_t {
    std::int32_t n = 0;
    float low = 0.0f;
    float high = 0.0f;
    float full = 0.0f;
    float edge = 0.0f;
};

// The chance of attempt k (1 to n). A companion of the party (id in the
// party's companion map) takes `high`; others go from `low` to `high` over
// the attempts. Above the danger threshold of HP the chance is scaled from
// `edge` (at the threshold) to `full` (at full HP).
double hp_scaled_chance(const hp_chance_record_t& record, std::int32_t id, std::int32_t attempt,
                        double hp, double max_hp);

}  // namespace vessik::battle::unit
