// info::unitinf_t, the 76-byte record of "btUnit": units, traps, floor
// objects and the master records of items, sorted by id.
#pragma once

#include <cstdint>

#include "data/records/record_field.h"

namespace info {

class unitinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 76;

    static constexpr record_field_t kId{"id", 0, field_kind_t::i32};
    static constexpr record_field_t kFigureId{"figure_id", 4, field_kind_t::u32};
    // Items: 0x21xxxxxx, 0x21FFFFFF for none (the record's own id then serves
    // as the model); the battle logic reads it as the unit's group.
    // Items: the packed price word in place of the figure: its low 21 bits
    // (signed) are the price in money in tens, its upper 11 bits (signed)
    // the price in the other currencies.
    static constexpr record_field_t kPriceWord{"price_word", 4, field_kind_t::u32};
    static constexpr record_field_t kModelId{"model_id", 8, field_kind_t::u32};
    // 1 unit; 3, 4, 5 and 12 trap or zone; 6 to 11 item (7, 8, 9 equipment);
    // anything else a plain floor object.
    static constexpr record_field_t kKind{"kind", 12, field_kind_t::i32};
    // Edge of the unit's square area in cells; also an ordering key.
    static constexpr record_field_t kSize{"size", 16, field_kind_t::i32};
    // The same four bytes are read two ways: the battle reads a 32-bit
    // subtype (a trap's trigger type, an equipment type for records 10, 20
    // and 30); the camp reads the first byte as flags, whose bits 0 to 4
    // choose the icon of the first equipment row. Items of kinds 6, 10 and
    // 11 read the word as their sub-kind: 5 a one-time ware, 7 the storage
    // expansion.
    static constexpr record_field_t kSubtype{"subtype", 20, field_kind_t::i32};
    static constexpr record_field_t kIconFlags{"icon_flags", 20, field_kind_t::u8};
    // Kind-7 items and their wearers: the equipment type, the mask that an
    // item and its wearer must share a bit of; bits 0 to 4 of its first byte
    // choose item categories 1 to 5.
    static constexpr record_field_t kEquipType{"equip_type", 24, field_kind_t::u32};
    // Items: the stack maximum (below 1 counts as 1).
    static constexpr record_field_t kQuantity{"quantity", 28, field_kind_t::i32};
    static constexpr record_field_t kTrapNo{"trap_no", 32, field_kind_t::i32};
    // A valet's initial level, the second byte of the word above.
    static constexpr record_field_t kValetMinLevel{"valet_min_level", 33, field_kind_t::i8};
    // A unit's time for one grid step, in frames of 1/30 s; 0 leaves the
    // pace to the presentation.
    static constexpr record_field_t kMoveTime{"move_time", 36, field_kind_t::i32};
    // Items of kinds 6, 10 and 11, in place of the trap number: the bits of
    // "ivalue" 17 a one-time ware sets when bought (the storage expansion's
    // is rewritten by the shop).
    static constexpr record_field_t kWareMask{"ware_mask", 32, field_kind_t::u32};
    // A unit's growth record id; a trap's turn count.
    static constexpr record_field_t kGrowId{"grow_id", 40, field_kind_t::i32};
    static constexpr record_field_t kBaseStat{"base_stat", 44, field_kind_t::f32, 4, 4};
    // The experience a defeat of the unit is worth, and how many times it is
    // halved (signed).
    static constexpr record_field_t kExp{"exp", 60, field_kind_t::f32};
    static constexpr record_field_t kExpHalvings{"exp_halvings", 75, field_kind_t::i8};
    static constexpr record_field_t kListOrder{"list_order", 64, field_kind_t::u32};
    // Flag bytes 68 to 74; each caller names the bits it tests. Byte 72 is
    // also read as a signed byte (negative: a race for the stop weighting).
    static constexpr record_field_t kFlags68{"flags68", 68, field_kind_t::u8};
    static constexpr record_field_t kFlags69{"flags69", 69, field_kind_t::u8};
    static constexpr record_field_t kFlags70{"flags70", 70, field_kind_t::u8};
    static constexpr record_field_t kFlags71{"flags71", 71, field_kind_t::u8};
    static constexpr record_field_t kFlags72{"flags72", 72, field_kind_t::u8};
    static constexpr record_field_t kFlags73{"flags73", 73, field_kind_t::u8};
    static constexpr record_field_t kFlags74{"flags74", 74, field_kind_t::u8};

    static constexpr const record_field_t* kFields[] = {
        &kId,        &kFigureId, &kModelId,     &kKind,          &kSize,     &kSubtype, &kIconFlags,
        &kEquipType, &kQuantity, &kTrapNo,      &kValetMinLevel, &kMoveTime, &kGrowId,  &kBaseStat,
        &kListOrder, &kFlags68,  &kFlags69,     &kFlags70,       &kFlags71,  &kFlags72, &kFlags73,
        &kFlags74,   &kExp,      &kExpHalvings, &kPriceWord,     &kWareMask};

    std::int32_t id() const { return get<kId>(); }
    std::uint32_t figure_id() const { return get<kFigureId>(); }
    std::uint32_t model_id() const { return get<kModelId>(); }
    std::int32_t kind() const { return get<kKind>(); }
    std::int32_t size() const { return get<kSize>(); }
    std::int32_t subtype() const { return get<kSubtype>(); }
    std::uint8_t icon_flags() const { return get<kIconFlags>(); }
    std::uint32_t equip_type() const { return get<kEquipType>(); }
    std::int32_t quantity() const { return get<kQuantity>(); }
    std::int32_t trap_no() const { return get<kTrapNo>(); }
    std::int8_t valet_min_level() const { return get<kValetMinLevel>(); }
    std::int32_t move_time() const { return get<kMoveTime>(); }
    std::uint32_t price_word() const { return get<kPriceWord>(); }
    std::uint32_t ware_mask() const { return get<kWareMask>(); }
    std::int32_t grow_id() const { return get<kGrowId>(); }
    // Stat `index` (0 to 3).
    float base_stat(std::uint32_t index) const { return get<kBaseStat>(index); }
    float exp() const { return get<kExp>(); }
    std::int8_t exp_halvings() const { return get<kExpHalvings>(); }
    std::uint32_t list_order() const { return get<kListOrder>(); }
    std::uint8_t flags68() const { return get<kFlags68>(); }
    std::uint8_t flags69() const { return get<kFlags69>(); }
    std::uint8_t flags70() const { return get<kFlags70>(); }
    std::uint8_t flags71() const { return get<kFlags71>(); }
    std::uint8_t flags72() const { return get<kFlags72>(); }
    std::uint8_t flags73() const { return get<kFlags73>(); }
    std::uint8_t flags74() const { return get<kFlags74>(); }
};

}  // namespace info
