// The records read only by their key or as plain values: "btRaceNo" (kept for
// the whole run, keyed by an unsigned 64-bit key), "btRemover", "btMaze" and
// "btExpansion" (file order).
#pragma once

#include <cstdint>

#include "data/records/record_field.h"

namespace info {

class racenoinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    static constexpr std::uint32_t kRecordSize = 12;

    // Ordered by the unsigned 64-bit key of the first two words, the second
    // word being the high half.
    struct fld_less {
        static std::uint64_t key_of(const std::uint8_t* record) { return win::ReadLe64(record); }
    };

    static constexpr record_field_t kKeyLo{"key_lo", 0, field_kind_t::u32};
    static constexpr record_field_t kKeyHi{"key_hi", 4, field_kind_t::u32};
    static constexpr record_field_t kValue{"value", 8, field_kind_t::u32};

    static constexpr const record_field_t* kFields[] = {&kKeyLo, &kKeyHi, &kValue};

    std::uint32_t key_lo() const { return get<kKeyLo>(); }
    std::uint32_t key_hi() const { return get<kKeyHi>(); }
    std::uint64_t key() const { return std::uint64_t{key_hi()} << 32 | key_lo(); }
    std::uint32_t value() const { return get<kValue>(); }
};

// Bytes 4 to 7 are carried for other subsystems.
class removerinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 8;

    static constexpr record_field_t kId{"id", 0, field_kind_t::i32};
    static constexpr const record_field_t* kFields[] = {&kId};

    std::int32_t id() const { return get<kId>(); }
};

// No query of the game data reads this table beyond its key.
class mazeinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 136;

    static constexpr record_field_t kId{"id", 0, field_kind_t::i32};
    static constexpr const record_field_t* kFields[] = {&kId};

    std::int32_t id() const { return get<kId>(); }
};

class expansioninf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    static constexpr std::uint32_t kRecordSize = 4;

    static constexpr record_field_t kValue{"value", 0, field_kind_t::u32};
    static constexpr const record_field_t* kFields[] = {&kValue};

    std::uint32_t value() const { return get<kValue>(); }
};

}  // namespace info
