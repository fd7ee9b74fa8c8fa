// stratum::roominf_t, the 68-byte record of "btRoom": per floor rank, the
// fourteen parameters of the floor generator and the size of a fixed room.
// Sorted by key, compared unsigned; keys below 1000 are ranks found by
// nearness, keys from 1000 are found only exactly.
#pragma once

#include <cstdint>

#include "data/records/record_field.h"

namespace vessik::stratum {

class roominf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    static constexpr std::uint32_t kRecordSize = 68;
    static constexpr int kParameters = 14;

    struct fld_less {
        static std::uint32_t key_of(const std::uint8_t* record) { return win::ReadLe32(record); }
    };

    static constexpr record_field_t kKey{"key", 0, field_kind_t::u32};
    // The generator's parameters in order: block columns and rows; least
    // and greatest room width and height in blocks; least and greatest
    // number of rooms; least and greatest block width and height in cells;
    // least room width and height in cells.
    static constexpr record_field_t kBlockColumns{"block_columns", 4, field_kind_t::i32};
    static constexpr record_field_t kBlockRows{"block_rows", 8, field_kind_t::i32};
    static constexpr record_field_t kRoomBlocksWidthMin{"room_blocks_width_min", 12,
                                                        field_kind_t::i32};
    static constexpr record_field_t kRoomBlocksHeightMin{"room_blocks_height_min", 16,
                                                         field_kind_t::i32};
    static constexpr record_field_t kRoomBlocksWidthMax{"room_blocks_width_max", 20,
                                                        field_kind_t::i32};
    static constexpr record_field_t kRoomBlocksHeightMax{"room_blocks_height_max", 24,
                                                         field_kind_t::i32};
    static constexpr record_field_t kRoomsMin{"rooms_min", 28, field_kind_t::i32};
    static constexpr record_field_t kRoomsMax{"rooms_max", 32, field_kind_t::i32};
    static constexpr record_field_t kBlockWidthMin{"block_width_min", 36, field_kind_t::i32};
    static constexpr record_field_t kBlockHeightMin{"block_height_min", 40, field_kind_t::i32};
    static constexpr record_field_t kBlockWidthMax{"block_width_max", 44, field_kind_t::i32};
    static constexpr record_field_t kBlockHeightMax{"block_height_max", 48, field_kind_t::i32};
    static constexpr record_field_t kRoomWidthMin{"room_width_min", 52, field_kind_t::i32};
    static constexpr record_field_t kRoomHeightMin{"room_height_min", 56, field_kind_t::i32};
    // The cell size of a fixed room (layout kind 1).
    static constexpr record_field_t kFixedX{"fixed_x", 60, field_kind_t::i32};
    static constexpr record_field_t kFixedZ{"fixed_z", 64, field_kind_t::i32};
    // The fourteen parameters as one array.
    static constexpr record_field_t kParameter{"parameter", 4, field_kind_t::i32, kParameters, 4};

    static constexpr const record_field_t* kFields[] = {&kKey,
                                                        &kBlockColumns,
                                                        &kBlockRows,
                                                        &kRoomBlocksWidthMin,
                                                        &kRoomBlocksHeightMin,
                                                        &kRoomBlocksWidthMax,
                                                        &kRoomBlocksHeightMax,
                                                        &kRoomsMin,
                                                        &kRoomsMax,
                                                        &kBlockWidthMin,
                                                        &kBlockHeightMin,
                                                        &kBlockWidthMax,
                                                        &kBlockHeightMax,
                                                        &kRoomWidthMin,
                                                        &kRoomHeightMin,
                                                        &kFixedX,
                                                        &kFixedZ};

    std::uint32_t key() const { return get<kKey>(); }
    // Parameter 0 to 13; 0 beyond.
    std::int32_t parameter(int index) const {
        return get<kParameter>(static_cast<std::uint32_t>(index));
    }
    std::int32_t fixed_x() const { return get<kFixedX>(); }
    std::int32_t fixed_z() const { return get<kFixedZ>(); }
};

}  // namespace vessik::stratum
