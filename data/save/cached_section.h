// A save section kept both as its decoded value and as its last encoded
// bytes: a read decodes the bytes on first use, a change marks the bytes
// stale, and a save encodes only a stale section. Once a section holds
// content, one of the two flags is set, so nothing is lost between them.
#pragma once

#include <cstdint>
#include <vector>

#include "data/save/save_packer.h"
#include "data/save/save_record.h"

namespace vessik::data {

// Gives a section's start value what its value-initialised form lacks
// (none but the drop rolls, whose engines are seeded afresh).
template <typename Value>
void start_section(Value&) {}

template <typename Value>
class cached_section_t {
public:
    // The decoded value, decoding the stored bytes first when needed (from
    // the start value; a document of the wrong kind leaves it).
    Value& get() {
        if (!decoded_) {
            value_ = Value();
            start_section(value_);
            if (bytes_valid_) decode_section(open_section_document(bytes_), value_);
            decoded_ = true;
        }
        return value_;
    }
    // The value for a change: the stored bytes are stale from now on.
    Value& change() {
        Value& value = get();
        bytes_valid_ = false;
        return value;
    }
    void mark_changed() { bytes_valid_ = false; }

    // The encoded bytes, encoding the value first when they are stale. The
    // old bytes are replaced only once the encoding is complete.
    const std::vector<std::uint8_t>& bytes() {
        if (!bytes_valid_) {
            packer_t out(kMapSection<Value> ? packer_t::root_t::map : packer_t::root_t::array);
            encode_section(get(), out);
            bytes_ = out.finish();
            bytes_valid_ = true;
        }
        return bytes_;
    }

    // The bytes of a loaded save: valid, not decoded.
    void set_stored_bytes(const std::uint8_t* begin, const std::uint8_t* end) {
        bytes_.assign(begin, end);
        bytes_valid_ = true;
        decoded_ = false;
    }
    // A new game: `value`, decoded, bytes stale.
    void reset(Value value = Value()) {
        value_ = std::move(value);
        decoded_ = true;
        bytes_valid_ = false;
    }
    // The program's start: nothing decoded, nothing stored.
    void clear() {
        value_ = Value();
        bytes_.clear();
        decoded_ = false;
        bytes_valid_ = false;
    }

    bool decoded() const { return decoded_; }
    bool bytes_valid() const { return bytes_valid_; }

private:
    Value value_{};
    std::vector<std::uint8_t> bytes_;
    bool decoded_ = false;
    bool bytes_valid_ = false;
};

}  // namespace vessik::data
