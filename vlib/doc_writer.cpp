// The document writer.
#include "vlib/doc_writer.h"

#include <cmath>
#include <cstring>

#include "vlib/doc_format.h"

namespace {

// Builds a document as two byte streams held in one shared state: a key table and the tagged
// values. Root and child scopes share that state, so values land in call order and a child must
// close before its parent writes again. The put functions choose a size class, emit a tag through
// put_tag, then the payload low byte first. close() leaves an end marker that the following tag
// absorbs. finish_append joins the streams, key table first, and resets the state.
unsigned unsigned_class(std::uint64_t v) {
    if (v == 0) return 0;
    if (v <= 0xFF) return 1;
    if (v <= 0xFFFF) return 2;
    if (v <= 0xFFFFFFFFull) return 3;
    return 4;
}

// Picks the narrowest two's complement width, so the limits differ from the unsigned ones: 200
// takes class 2 here but class 1 in unsigned_class, while -128 still fits class 1.
unsigned signed_class(std::int64_t v) {
    if (v == 0) return 0;
    if (v >= -128 && v <= 127) return 1;
    if (v >= -32768 && v <= 32767) return 2;
    if (v >= INT32_MIN && v <= INT32_MAX) return 3;
    return 4;
}

}  // namespace

doc_writer::doc_writer(container_t root, bool key_table) : state_(std::make_shared<state_t>()) {
    state_->has_key_table = key_table;
    put_tag(root == container_t::array ? doc::kTypeArray : doc::kTypeObject, 0);
    open_ = true;
}

// The parent is not told about the child. Until the child closes, anything put through the parent
// goes inside the child's container.
doc_writer::doc_writer(doc_writer& parent, container_t kind) : state_(parent.state_) {
    put_tag(kind == container_t::array ? doc::kTypeArray : doc::kTypeObject, 0);
    open_ = true;
}

doc_writer::~doc_writer() {
    close();
}

// open_ makes a second call harmless, so the destructor can follow an explicit close() or finish()
// without adding another marker.
void doc_writer::close() {
    if (!open_) return;
    open_ = false;
    state_->values.push_back(doc::kEndMarker);
    // Only the newest marker can be merged: after two closes in a row the next tag replaces the
    // second marker and the first stays as its own byte.
    state_->merge = true;
}

void doc_writer::put_tag(unsigned type, unsigned size_class) {
    const std::uint8_t tag = doc::make_tag(type, size_class);
    if (state_->merge) {
        // values.back() must still be the marker here. That holds because payload bytes are
        // written only after a tag, and a tag clears merge.
        state_->values.back() = static_cast<std::uint8_t>(doc::kEndFlag + tag);
        state_->merge = false;
    } else {
        state_->values.push_back(tag);
    }
}

void doc_writer::put_bytes(std::uint64_t value, unsigned size_class) {
    const std::size_t width = doc::size_class_bytes(size_class);
    for (std::size_t k = 0; k < width; ++k) {
        // Shifting makes the order little-endian on any host: 300 in class 2 becomes 2C 01. Class
        // 0 writes nothing.
        state_->values.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    }
}

void doc_writer::put_length_tag(unsigned type, std::uint64_t length) {
    const unsigned size_class = unsigned_class(length);
    put_tag(type, size_class);
    put_bytes(length, size_class);
}

void doc_writer::put_nil() {
    put_tag(doc::kTypeNull, 0);
}

void doc_writer::put_bool(bool value) {
    put_tag(value ? doc::kTypeTrue : doc::kTypeFalse, 0);
}

void doc_writer::put_int64(std::int64_t value) {
    const unsigned size_class = signed_class(value);
    put_tag(doc::kTypeInt, size_class);
    // The cast keeps the two's complement bits, so cutting to the class width loses only sign
    // copies: -2 in class 1 is the single byte FE.
    put_bytes(static_cast<std::uint64_t>(value), size_class);
}

void doc_writer::put_uint64(std::uint64_t value) {
    put_length_tag(doc::kTypeUint, value);
}

void doc_writer::put_float(float value) {
    // The range test comes first because converting an out-of-range float to an integer is
    // undefined. NaN fails it too, and goes on to the single form.
    if (value >= -2147483648.0f && value < 2147483648.0f && std::trunc(value) == value) {
        put_int64(static_cast<std::int32_t>(value));
        return;
    }
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_tag(doc::kTypeReal, 3);
    put_bytes(bits, 3);
}

void doc_writer::put_double(double value) {
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0 &&
        std::trunc(value) == value) {
        put_int64(static_cast<std::int64_t>(value));
        return;
    }
    // Tests whether a round trip through float is exact: 0.5 survives and is stored as a single,
    // 0.1 does not and takes the 8-byte form.
    if (!std::isfinite(value) || static_cast<double>(static_cast<float>(value)) == value) {
        put_float(static_cast<float>(value));
        return;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_tag(doc::kTypeReal, 4);
    put_bytes(bits, 4);
}

void doc_writer::put_string(const char* text) {
    put_string(text, std::strlen(text));
}

void doc_writer::put_string(const char* text, std::size_t length) {
    const int index = intern_key(std::string_view(text, length));
    // An index of 0 takes class 0, so a reference to the first key is the tag byte alone.
    if (index >= 0) {
        put_length_tag(doc::kTypeKeyRef, static_cast<std::uint64_t>(index));
        return;
    }
    put_length_tag(doc::kTypeText, length);
    state_->values.insert(state_->values.end(), text, text + length);
}

void doc_writer::put_binary(const std::uint8_t* begin, const std::uint8_t* end) {
    put_length_tag(doc::kTypeBinary, static_cast<std::uint64_t>(end - begin));
    state_->values.insert(state_->values.end(), begin, end);
}

void doc_writer::put_with_class(unsigned type, unsigned size_class, std::uint64_t value) {
    put_tag(type, size_class);
    put_bytes(value, size_class);
}

int doc_writer::intern_key(std::string_view text) {
    // The length is stored in one byte, which sets the 255 limit, and a zero length would read as
    // the end of the table.
    if (!state_->has_key_table || text.empty() || text.size() > 255) return -1;
    // The size is read before the insertion, so indices run 0, 1, 2 in the same order as the
    // entries in key_bytes.
    const auto [it, added] = state_->key_index.try_emplace(
        std::string(text), static_cast<int>(state_->key_index.size()));
    if (!added) return it->second;
    if (state_->key_bytes.empty()) {
        state_->key_bytes.reserve(4096);
        // The leading 0x00 announces a key table to doc_open. With "ab" as the first key the bytes
        // are 00 02 61 62.
        state_->key_bytes.push_back(0x00);
    }
    state_->key_bytes.push_back(static_cast<std::uint8_t>(text.size()));
    state_->key_bytes.insert(state_->key_bytes.end(), text.begin(), text.end());
    return it->second;
}

void doc_writer::finish(std::vector<std::uint8_t>& out) {
    out.clear();
    finish_append(out);
}

void doc_writer::finish_append(std::vector<std::uint8_t>& out) {
    // Closes this scope only. Child scopes must be closed already, or their end markers would land
    // in the state after its reset.
    close();
    state_t& state = *state_;
    if (!state.key_index.empty()) {
        // A zero length ends the table. With no interned key the table is left out altogether,
        // even if one was asked for.
        state.key_bytes.push_back(0x00);
        out.insert(out.end(), state.key_bytes.begin(), state.key_bytes.end());
    }
    if (out.empty()) {
        // Swapping avoids a copy when there is neither a key table nor earlier content in `out`.
        out.swap(state.values);
    } else {
        out.insert(out.end(), state.values.begin(), state.values.end());
    }
    const bool key_table = state.has_key_table;
    state = state_t{};
    state.has_key_table = key_table;
}
