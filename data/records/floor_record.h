// info::floorinf_t, the 160-byte record of "btFloor": one floor of a dungeon,
// sorted by id. The record with id 0x80000000 holds in its weight slots the
// btUnit ids of the race columns instead of weights.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/records/record_field.h"

namespace info {

class floorinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 160;

    // The floor weight fix-up, applied to every record in file order when
    // the table loads: configuration value 97 (minus 1) picks a weight slot
    // k; a record whose weight mode has bit 0 or 1 set and whose weight[k]
    // is above its cap (configuration real 98, or 99 with bit 1) gets the
    // cap there, and the excess is shared out evenly over its other positive
    // weights. A record with no other positive weight keeps its weights.
    struct modify_t {
        void operator()(std::uint8_t* begin, std::uint8_t* end) const;
    };

    static constexpr record_field_t kId{"id", 0, field_kind_t::i32};
    // Bytes 4-7: the floor level; the battle also reads them as the minimum
    // TP consumption.
    static constexpr record_field_t kLevel{"level", 4, field_kind_t::i32};
    // Bytes 8-11: the dungeon serial (0x25000000 to 0x25FFFFFF; 0x25100008
    // to 0x2510000A mark maze ranks 1 to 3); the battle also reads them as
    // the real TP consumption scale.
    static constexpr record_field_t kSerial{"serial", 8, field_kind_t::u32};
    static constexpr record_field_t kTpScale{"tp_scale", 8, field_kind_t::f32};
    // Bytes 12-43, what the battle reads to enter and build a floor: the
    // floor word (number in bits 0-15, type in 16-23, flags above), the
    // layout parameter (a room-table rank, or a fixed room's x size in the
    // low and z size in the high 16 bits), the name's text id, the name
    // flags (0x0100 name format, 0x4000 never), a flag byte (bit 2: no
    // floor effect) and the stage name (at most 15 characters and a zero).
    static constexpr record_field_t kFloorWord{"floor_word", 12, field_kind_t::u32};
    static constexpr record_field_t kLayout{"layout", 16, field_kind_t::i32};
    static constexpr record_field_t kLayoutX{"layout_x", 16, field_kind_t::i16};
    static constexpr record_field_t kLayoutZ{"layout_z", 18, field_kind_t::i16};
    static constexpr record_field_t kNameId{"name_id", 20, field_kind_t::i32};
    static constexpr record_field_t kNameFlags{"name_flags", 24, field_kind_t::u16};
    static constexpr record_field_t kFlagByte{"flag_byte", 26, field_kind_t::u8};
    static constexpr std::uint32_t kStageNameSize = 16;
    static constexpr record_field_t kStageName{"stage_name", 28, field_kind_t::u8, kStageNameSize,
                                               1};
    // Thirteen signed (low, high) item count pairs.
    static constexpr record_field_t kItemCountLow{"item_count_low", 44, field_kind_t::i8, 13, 2};
    static constexpr record_field_t kItemCountHigh{"item_count_high", 45, field_kind_t::i8, 13, 2};
    static constexpr record_field_t kTrapCountLow{"trap_count_low", 70, field_kind_t::i8};
    static constexpr record_field_t kTrapCountHigh{"trap_count_high", 71, field_kind_t::i8};
    static constexpr record_field_t kStopCountLow{"stop_count_low", 72, field_kind_t::i8, 2, 2};
    static constexpr record_field_t kStopCountHigh{"stop_count_high", 73, field_kind_t::i8, 2, 2};
    // Drop rates in percent (low, high).
    static constexpr record_field_t kDropRate{"drop_rate", 76, field_kind_t::f32, 2, 4};
    static constexpr record_field_t kYoukon{"youkon", 84, field_kind_t::i8, 2, 1};
    static constexpr record_field_t kEnemyCountLow{"enemy_count_low", 86, field_kind_t::i8};
    static constexpr record_field_t kEnemyCountHigh{"enemy_count_high", 87, field_kind_t::i8};
    static constexpr record_field_t kSpawnInterval{"spawn_interval", 88, field_kind_t::i16};
    static constexpr record_field_t kSpawnMin{"spawn_min", 90, field_kind_t::i8};
    static constexpr record_field_t kSpawnMax{"spawn_max", 91, field_kind_t::i8};
    // Sixteen race weights.
    static constexpr record_field_t kWeight{"weight", 92, field_kind_t::f32, 16, 4};
    // Bit 0 or 1: the fix-up applies; bit 1 chooses the high cap.
    static constexpr record_field_t kWeightMode{"weight_mode", 156, field_kind_t::u8};

    static constexpr const record_field_t* kFields[] = {&kId,
                                                        &kLevel,
                                                        &kSerial,
                                                        &kTpScale,
                                                        &kFloorWord,
                                                        &kLayout,
                                                        &kLayoutX,
                                                        &kLayoutZ,
                                                        &kNameId,
                                                        &kNameFlags,
                                                        &kFlagByte,
                                                        &kStageName,
                                                        &kItemCountLow,
                                                        &kItemCountHigh,
                                                        &kTrapCountLow,
                                                        &kTrapCountHigh,
                                                        &kStopCountLow,
                                                        &kStopCountHigh,
                                                        &kDropRate,
                                                        &kYoukon,
                                                        &kEnemyCountLow,
                                                        &kEnemyCountHigh,
                                                        &kSpawnInterval,
                                                        &kSpawnMin,
                                                        &kSpawnMax,
                                                        &kWeight,
                                                        &kWeightMode};

    std::int32_t id() const { return get<kId>(); }
    std::int32_t level() const { return get<kLevel>(); }
    std::uint32_t serial() const { return get<kSerial>(); }
    float tp_scale() const { return get<kTpScale>(); }
    std::uint32_t floor_word() const { return get<kFloorWord>(); }
    std::int32_t layout() const { return get<kLayout>(); }
    std::int16_t layout_x() const { return get<kLayoutX>(); }
    std::int16_t layout_z() const { return get<kLayoutZ>(); }
    std::int32_t name_id() const { return get<kNameId>(); }
    std::uint16_t name_flags() const { return get<kNameFlags>(); }
    std::uint8_t flag_byte() const { return get<kFlagByte>(); }
    // The stage name's characters up to the first zero (never past the
    // field).
    std::string_view stage_name() const {
        const char* text = reinterpret_cast<const char*>(bytes()) + kStageName.offset;
        std::size_t length = 0;
        while (length < kStageNameSize && text[length] != '\0') ++length;
        return {text, length};
    }
    // Item count pair `index` (0 to 12).
    std::int8_t item_count_low(std::uint32_t index) const { return get<kItemCountLow>(index); }
    std::int8_t item_count_high(std::uint32_t index) const { return get<kItemCountHigh>(index); }
    std::int8_t trap_count_low() const { return get<kTrapCountLow>(); }
    std::int8_t trap_count_high() const { return get<kTrapCountHigh>(); }
    std::int8_t stop_count_low(std::uint32_t index) const { return get<kStopCountLow>(index); }
    std::int8_t stop_count_high(std::uint32_t index) const { return get<kStopCountHigh>(index); }
    float drop_rate(std::uint32_t index) const { return get<kDropRate>(index); }
    std::int8_t youkon(std::uint32_t index) const { return get<kYoukon>(index); }
    std::int8_t enemy_count_low() const { return get<kEnemyCountLow>(); }
    std::int8_t enemy_count_high() const { return get<kEnemyCountHigh>(); }
    std::int16_t spawn_interval() const { return get<kSpawnInterval>(); }
    std::int8_t spawn_min() const { return get<kSpawnMin>(); }
    std::int8_t spawn_max() const { return get<kSpawnMax>(); }
    // Weight `index` (0 to 15).
    float weight(std::uint32_t index) const { return get<kWeight>(index); }
    std::uint8_t weight_mode() const { return get<kWeightMode>(); }
};

}  // namespace info
