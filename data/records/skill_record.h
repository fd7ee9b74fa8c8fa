// info::skillinf_t, the 88-byte record of "btSkill": skills and their effect
// rows (a skill's effect rows carry its id with bit 23 set), sorted by id
// with several rows per id.
#pragma once

#include <cstdint>

#include "data/records/record_field.h"

namespace info {

class skillinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 88;

    static constexpr record_field_t kId{"id", 0, field_kind_t::i32};
    // MP cost; 127 stands for all that remains. The camp shows it as the
    // skill's number (127: a text instead).
    static constexpr record_field_t kMpCost{"mp_cost", 4, field_kind_t::i8};
    static constexpr record_field_t kTpCost{"tp_cost", 5, field_kind_t::i8};
    // Bytes 6-7 are read with four meanings: the deviltry rank (the key of
    // the deviltry curve), the battle's DP cost, the companion requirement
    // and the camp's percentage. The first two have their own accessors.
    static constexpr record_field_t kRank{"rank", 6, field_kind_t::i16};
    static constexpr record_field_t kDpCost{"dp_cost", 6, field_kind_t::i16};
    // Bytes 8-11: the item class (0x21000020 to 0x21000081) for the game
    // data, the presentation id (0x23FFFFFF: use the id) for the battle.
    static constexpr record_field_t kClassId{"class_id", 8, field_kind_t::u32};
    static constexpr record_field_t kPresentationId{"presentation_id", 8, field_kind_t::u32};
    // Bytes 12-15: the record type of the game data (6 to 10 items) and the
    // area range id of the battle logic.
    static constexpr record_field_t kType{"type", 12, field_kind_t::i32};
    static constexpr record_field_t kAreaRangeId{"area_range_id", 12, field_kind_t::i32};
    static constexpr record_field_t kTargetRangeId{"target_range_id", 16, field_kind_t::i32};
    // Bytes 24-27: the item flags (bits 0 to 4 the category of type-7 items;
    // deviltry entries are ordered by the whole word) and the battle's order
    // of a skill's effect rows.
    static constexpr record_field_t kItemFlags{"item_flags", 24, field_kind_t::u32};
    static constexpr record_field_t kOrder{"order", 24, field_kind_t::i32};
    // The row kind, which selects the action class.
    static constexpr record_field_t kEffectKind{"effect_kind", 28, field_kind_t::i32};
    // Five integer parameters (0x80000000 unset); param 0 is the condition
    // id of an effect of kind 4.
    static constexpr record_field_t kParam{"param", 32, field_kind_t::i32, 5, 4};
    // Four real parameters (a quiet NaN unset).
    static constexpr record_field_t kWeight{"weight", 52, field_kind_t::f32, 4, 4};
    static constexpr record_field_t kConditionMask{"condition_mask", 72, field_kind_t::u32};
    // Flag bytes 76 to 87, by index from 76; each caller names its bits.
    static constexpr record_field_t kFlagBytes{"flag_bytes", 76, field_kind_t::u8, 12, 1};
    // Byte 80, bit 0x20: the deviltry entry goes to the tail of the set.
    static constexpr record_field_t kSkillFlags{"skill_flags", 80, field_kind_t::u8};
    // Bytes 80 to 87 read as one word, whose bits the battle's act layer and
    // timeline test by number.
    static constexpr record_field_t kFlagWord{"flag_word", 80, field_kind_t::u64};

    static constexpr const record_field_t* kFields[] = {
        &kId,          &kMpCost,        &kTpCost,         &kRank,
        &kDpCost,      &kClassId,       &kPresentationId, &kType,
        &kAreaRangeId, &kTargetRangeId, &kItemFlags,      &kOrder,
        &kEffectKind,  &kParam,         &kWeight,         &kConditionMask,
        &kFlagBytes,   &kSkillFlags,    &kFlagWord};

    // Classifications of the record (table_queries.cpp): type 6, 10 or 11;
    // an item (type 6 to 10) of class 0x21000060, 0x21000061 or 0x21000063;
    // an effect that always applies.
    bool is_kind_6_10_11() const;
    bool is_item_21000060() const;
    bool is_item_21000061() const;
    bool is_item_21000063() const;
    bool is_always_kind() const;

    std::int32_t id() const { return get<kId>(); }
    std::int8_t mp_cost() const { return get<kMpCost>(); }
    std::int8_t tp_cost() const { return get<kTpCost>(); }
    std::int16_t rank() const { return get<kRank>(); }
    std::int16_t dp_cost() const { return get<kDpCost>(); }
    std::uint32_t class_id() const { return get<kClassId>(); }
    std::uint32_t presentation_id() const { return get<kPresentationId>(); }
    std::int32_t type() const { return get<kType>(); }
    std::int32_t area_range_id() const { return get<kAreaRangeId>(); }
    std::int32_t target_range_id() const { return get<kTargetRangeId>(); }
    std::uint32_t item_flags() const { return get<kItemFlags>(); }
    std::int32_t order() const { return get<kOrder>(); }
    std::int32_t effect_kind() const { return get<kEffectKind>(); }
    // Parameter `index` (0 to 4).
    std::int32_t param(std::uint32_t index) const { return get<kParam>(index); }
    // Real parameter `index` (0 to 3).
    float weight(std::uint32_t index) const { return get<kWeight>(index); }
    std::uint32_t condition_mask() const { return get<kConditionMask>(); }
    // The flag byte at offset 76 + `index` (index 0 to 11).
    std::uint8_t flag_byte(std::uint32_t index) const { return get<kFlagBytes>(index); }
    std::uint8_t skill_flags() const { return get<kSkillFlags>(); }
    std::uint64_t flag_word() const { return get<kFlagWord>(); }
};

}  // namespace info
