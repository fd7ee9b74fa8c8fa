// Fields of the fixed-size little-endian records of the master tables: each
// field is a name, a byte offset, a kind and, for a repeated field, a count
// and the stride between its elements. A record type declares its fields
// once; its accessors read through them and the record tool writes records
// by the same names. Records are used in place inside the loaded file, where
// they are not aligned, so every read goes byte by byte.
#pragma once

#include <cstdint>
#include <span>

#include "platform/win/byte_order.h"

enum class field_kind_t : std::uint8_t { u8, i8, u16, i16, u32, i32, u64, f32, f64 };

struct record_field_t {
    const char* name;
    std::uint32_t offset;
    field_kind_t kind;
    std::uint32_t count = 1;   // elements of a repeated field
    std::uint32_t stride = 0;  // bytes from one element to the next
};

// Bytes one element of the kind takes.
constexpr std::uint32_t field_kind_size(field_kind_t kind) {
    switch (kind) {
        case field_kind_t::u8:
        case field_kind_t::i8:
            return 1;
        case field_kind_t::u16:
        case field_kind_t::i16:
            return 2;
        case field_kind_t::f64:
            return 8;
        default:
            return 4;
    }
}

// A table's record layout, as the record tool and the tests see it.
struct record_schema_t {
    const char* table;  // the data name, e.g. "btUnit"
    std::uint32_t size;
    std::span<const record_field_t* const> fields;
};

// A view of one record inside a loaded table; a default view stands for "no
// record" and converts to false. Valid while the table stays loaded.
class record_view_t {
public:
    record_view_t() = default;
    explicit record_view_t(const std::uint8_t* bytes) : bytes_(bytes) {}

    explicit operator bool() const { return bytes_ != nullptr; }
    const std::uint8_t* bytes() const { return bytes_; }
    friend bool operator==(const record_view_t& a, const record_view_t& b) {
        return a.bytes_ == b.bytes_;
    }

protected:
    // Element `index` of field F, in F's own type; 0 for an index beyond the
    // field's count.
    template <const record_field_t& F>
    auto get(std::uint32_t index = 0) const {
        const std::uint8_t* at = bytes_ + F.offset + index * F.stride;
        const bool inside = index < F.count;
        if constexpr (F.kind == field_kind_t::u8) {
            return inside ? at[0] : std::uint8_t{0};
        } else if constexpr (F.kind == field_kind_t::i8) {
            return inside ? static_cast<std::int8_t>(at[0]) : std::int8_t{0};
        } else if constexpr (F.kind == field_kind_t::u16) {
            return inside ? win::ReadLe16(at) : std::uint16_t{0};
        } else if constexpr (F.kind == field_kind_t::i16) {
            return inside ? win::ReadLeI16(at) : std::int16_t{0};
        } else if constexpr (F.kind == field_kind_t::u32) {
            return inside ? win::ReadLe32(at) : std::uint32_t{0};
        } else if constexpr (F.kind == field_kind_t::i32) {
            return inside ? win::ReadLeI32(at) : std::int32_t{0};
        } else if constexpr (F.kind == field_kind_t::u64) {
            return inside ? win::ReadLe64(at) : std::uint64_t{0};
        } else if constexpr (F.kind == field_kind_t::f32) {
            return inside ? win::ReadLeFloat(at) : 0.0f;
        } else {
            return inside ? win::ReadLeDouble(at) : 0.0;
        }
    }

private:
    const std::uint8_t* bytes_ = nullptr;
};

// Record order by the signed 32-bit key at the start of the record, the order
// of nearly every table.
struct fld_less_i32_t {
    static std::int32_t key_of(const std::uint8_t* record) { return win::ReadLeI32(record); }
};
