// Builds the title's and the staff roll's binary files for tests, field by
// field in the readers' little-endian layouts.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scenario/title/staff_roll.h"
#include "scenario/title/title_item.h"

namespace title_testing {

// A zero-filled record of fixed size. The setters write at a byte offset and return the record so
// that calls can be chained; the offset plus the value's length must stay within the size given.
class record_bytes_t {
public:
    explicit record_bytes_t(std::size_t size) : bytes_(size, 0) {}
    record_bytes_t& I32(std::size_t at, std::int32_t value) {
        // Lowest byte first: 300 becomes 2C 01 00 00. The shift works on the unsigned value, so -1
        // gives four FF bytes.
        for (int i = 0; i < 4; ++i)
            bytes_[at + i] =
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
        return *this;
    }
    record_bytes_t& F32(std::size_t at, float value) {
        std::int32_t bits;
        // The bit pattern is copied, not the number converted, so 1.0 is stored as 00 00 80 3F.
        std::memcpy(&bits, &value, sizeof bits);
        return I32(at, bits);
    }
    record_bytes_t& Text(std::size_t at, const std::string& text) {
        // Writes no terminator. The zero fill ends the text, provided it is shorter than its
        // field.
        std::memcpy(bytes_.data() + at, text.data(), text.size());
        return *this;
    }
    record_bytes_t& Byte(std::size_t at, std::uint8_t value) {
        bytes_[at] = value;
        return *this;
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// An item record of `columns` x `rows` cells of 100 x 50 pixels at (base_x,
// base_y), one cell apart, pickable from `left_result`, always shown.
inline record_bytes_t ItemRecord(std::int32_t id, const std::string& normal,
                                 const std::string& hover, std::int32_t base_x, std::int32_t base_y,
                                 std::int32_t left_result, const std::string& label) {
    record_bytes_t r(kTitleItemRecordSize);
    // The text fields start 32 bytes apart here, so a name needs at most 31 characters to keep its
    // closing zero. An empty name is written as "*".
    r.I32(0, id).Text(4, normal.empty() ? "*" : normal).Text(36, hover.empty() ? "*" : hover);
    r.Text(68, "*").I32(100, 0).I32(104, 0);
    r.I32(108, 1).I32(112, 1).I32(116, 1).I32(120, 1);
    r.I32(124, 100).I32(128, 50).I32(132, 100).I32(136, 50);
    r.I32(140, base_x).I32(144, base_y);
    r.Text(172, "*").Text(204, label.empty() ? "*" : label);
    r.I32(236, left_result).I32(240, -1).I32(244, -1).I32(248, 0);
    return r;
}

inline record_bytes_t AnimEntry(std::int32_t id, std::int32_t kind, std::int32_t curve,
                                float duration, float p1, float p2, bool reverse = false) {
    record_bytes_t r(kTitleAnimEntrySize);
    r.I32(0, id).I32(4, 1).F32(8, 0).F32(12, duration).F32(16, 0);
    r.I32(20, kind).I32(24, curve).I32(28, reverse ? 1 : 0);
    r.F32(32, p1).F32(36, p2).F32(40, 1).F32(44, 1);
    return r;
}

inline record_bytes_t StaffRecord(std::int32_t type, std::int32_t value, char alignment = 'C',
                                  const std::string& text = {}) {
    record_bytes_t r(kStaffRecordSize);
    // The same layout as ReadStaffRecords takes apart: type at 0, value at 4, alignment letter at
    // 8 and text from 9.
    r.I32(0, type).I32(4, value).Byte(8, static_cast<std::uint8_t>(alignment)).Text(9, text);
    return r;
}

// Records follow each other without a header or gaps. Staff records joined this way give the whole
// multiple of the record size that ReadStaffRecords asks for; an empty list gives no bytes, which
// it refuses.
inline std::vector<std::uint8_t> Join(const std::vector<record_bytes_t>& records) {
    std::vector<std::uint8_t> bytes;
    for (const record_bytes_t& r : records)
        bytes.insert(bytes.end(), r.bytes().begin(), r.bytes().end());
    return bytes;
}

}  // namespace title_testing
