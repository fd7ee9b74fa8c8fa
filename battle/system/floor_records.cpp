// The floor effect draw and the reveal-flag state.
#include "battle/system/floor_records.h"

#include "battle/system/floor_queries.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle {
namespace {

// "ivalue" entry 36: bit k set once kind k happened in this game.
constexpr std::uint32_t kSeenKindsVar = 36;

// The first chance of a kind in a game always succeeds; later chances
// succeed on a boss floor, at p >= 1, or when p beats a draw from the
// dungeon record's own engine (stream s1).
bool try_kind(floor_effect_t& effect, std::uint8_t kind, double p, bool boss) {
    if (p <= 0.0) return false;
    const auto seen = static_cast<std::uint32_t>(data::ivalue_at(kSeenKindsVar));
    const std::uint32_t bit = 1u << kind;
    if ((seen & bit) == 0) {
        data::set_ivalue(kSeenKindsVar, static_cast<std::int32_t>(seen | bit));
        effect.set_flag(0x01);
        effect.set_kind(kind);
        return true;
    }
    if (boss || p >= 1.0 || p > Xorshift::canonical(data::dungeon_instance().change().stream(1))) {
        effect.set_kind(kind);
        return true;
    }
    return false;
}

}  // namespace

std::int32_t dungeon_kind_of(std::int32_t dungeon) {
    switch (static_cast<std::uint32_t>(dungeon)) {
        case 0x25100008u:
        case 0x25100009u:
            return 1;
        case 0x2510000Au:
            return 3;
        default:
            return 0;
    }
}

std::int32_t dungeon_rank_of(std::uint32_t serial) {
    switch (serial) {
        case 0x25100008u:
            return 1;
        case 0x25100009u:
            return 2;
        case 0x2510000Au:
            return 3;
        default:
            return 0;
    }
}

floor_effect_t draw_floor_effect(const floor_desc_t& desc) {
    floor_effect_t effect;
    if (floor_type(desc.word) == kRestFloor || desc.dungeon_kind == 3 || !desc.record)
        return effect;
    const stratum::fieldinf_t terrain = terrain_of(desc.record);
    if ((terrain.stage_flags & 0x08) != 0) effect.set_flag(0x02);
    if ((desc.record.flag_byte() & 0x04) != 0) return effect;
    const bool boss = floor_type(desc.word) == kBossFloor;
    if (try_kind(effect, 2, terrain.effect_chance_2, boss))
        effect.set_flag(0x04);
    else if (try_kind(effect, 1, terrain.effect_chance_1, boss))
        effect.set_flag(0x02);
    return effect;
}

floor_state_t::floor_state_t(const info::difficultyinf_t& difficulty) {
    data::set_ivalue(25, 0);
    if (difficulty && (difficulty.flags() & 1u) != 0) {
        words[1] |= 0x7Fu;
        refresh_flags();
    }
}

void floor_state_t::refresh_flags() {
    std::uint32_t combined = words[1] | words[2] | words[3] | words[4];
    for (const auto& entry : entries) combined |= entry.second;
    words[0] = combined;
}

}  // namespace vessik::battle
