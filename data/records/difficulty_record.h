// info::difficultyinf_t, the 196-byte record of "btDifficulty", keyed by the
// signed difficulty value.
#pragma once

#include <cstdint>

#include "data/records/record_field.h"

namespace info {

class difficultyinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 196;

    static constexpr record_field_t kId{"id", 0, field_kind_t::i32};
    static constexpr record_field_t kMultiplier{"multiplier", 12, field_kind_t::f32, 4, 4};
    // Two level-offset tables of six {threshold, offset} pairs of 16-bit
    // values, the ordinary one at 28 and the boss one at 52.
    static constexpr record_field_t kLevelThreshold{"level_threshold", 28, field_kind_t::i16, 6, 4};
    static constexpr record_field_t kLevelOffset{"level_offset", 30, field_kind_t::i16, 6, 4};
    static constexpr record_field_t kBossLevelThreshold{"boss_level_threshold", 52,
                                                        field_kind_t::i16, 6, 4};
    static constexpr record_field_t kBossLevelOffset{"boss_level_offset", 54, field_kind_t::i16, 6,
                                                     4};
    // The item floor bands: six packed 6-byte entries of a floor limit (0
    // ends the table) and four signed floor offsets.
    static constexpr record_field_t kBandLimit{"band_limit", 76, field_kind_t::i16, 6, 6};
    static constexpr record_field_t kBandOffset0{"band_offset0", 78, field_kind_t::i8, 6, 6};
    static constexpr record_field_t kBandOffset1{"band_offset1", 79, field_kind_t::i8, 6, 6};
    static constexpr record_field_t kBandOffset2{"band_offset2", 80, field_kind_t::i8, 6, 6};
    static constexpr record_field_t kBandOffset3{"band_offset3", 81, field_kind_t::i8, 6, 6};
    // Floor offsets of the trap floor and of the third and fourth reference
    // floors.
    static constexpr record_field_t kFloorOffset{"floor_offset", 112, field_kind_t::i32, 3, 4};
    // Chances of rare rewards and of the first and second rare draws.
    static constexpr record_field_t kRareChance{"rare_chance", 124, field_kind_t::f32, 4, 4};
    static constexpr record_field_t kFirstRareChance{"first_rare_chance", 140, field_kind_t::f32, 4,
                                                     4};
    static constexpr record_field_t kSecondRareChance{"second_rare_chance", 156, field_kind_t::f32,
                                                      4, 4};
    static constexpr record_field_t kRewardRate{"reward_rate", 188, field_kind_t::f32};
    // Bit 0 grants every reveal flag, bit 2 the no-death rule, bit 5 keeps
    // the party's TP; the camp reads bits 1, 3 and 6.
    static constexpr record_field_t kFlags{"flags", 192, field_kind_t::u32};

    static constexpr const record_field_t* kFields[] = {&kId,
                                                        &kMultiplier,
                                                        &kLevelThreshold,
                                                        &kLevelOffset,
                                                        &kBossLevelThreshold,
                                                        &kBossLevelOffset,
                                                        &kBandLimit,
                                                        &kBandOffset0,
                                                        &kBandOffset1,
                                                        &kBandOffset2,
                                                        &kBandOffset3,
                                                        &kFloorOffset,
                                                        &kRareChance,
                                                        &kFirstRareChance,
                                                        &kSecondRareChance,
                                                        &kRewardRate,
                                                        &kFlags};

    std::int32_t id() const { return get<kId>(); }
    float multiplier(std::uint32_t index) const { return get<kMultiplier>(index); }
    std::int16_t level_threshold(std::uint32_t index) const { return get<kLevelThreshold>(index); }
    std::int16_t level_offset(std::uint32_t index) const { return get<kLevelOffset>(index); }
    std::int16_t boss_level_threshold(std::uint32_t index) const {
        return get<kBossLevelThreshold>(index);
    }
    std::int16_t boss_level_offset(std::uint32_t index) const {
        return get<kBossLevelOffset>(index);
    }
    std::int16_t band_limit(std::uint32_t band) const { return get<kBandLimit>(band); }
    // Offset `which` (0 to 3) of band `band` (0 to 5).
    std::int8_t band_offset(std::uint32_t band, std::uint32_t which) const {
        switch (which) {
            case 0:
                return get<kBandOffset0>(band);
            case 1:
                return get<kBandOffset1>(band);
            case 2:
                return get<kBandOffset2>(band);
            case 3:
                return get<kBandOffset3>(band);
            default:
                return 0;
        }
    }
    std::int32_t floor_offset(std::uint32_t index) const { return get<kFloorOffset>(index); }
    float rare_chance(std::uint32_t index) const { return get<kRareChance>(index); }
    float first_rare_chance(std::uint32_t index) const { return get<kFirstRareChance>(index); }
    float second_rare_chance(std::uint32_t index) const { return get<kSecondRareChance>(index); }
    float reward_rate() const { return get<kRewardRate>(); }
    std::uint32_t flags() const { return get<kFlags>(); }
};

}  // namespace info
