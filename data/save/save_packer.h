// The packer of the game data's save record: a scope over the tagged
// document writer that adds the record's own width rules (signed and
// unsigned 32- and 64-bit integers, ids, reals and singles, and the unsigned
// kind written with the signed width). A root scope owns a new document; a
// child scope writes a nested array into its parent's. The end byte of a
// closed container rides on the next tag byte written, so two sibling
// arrays meet as 0x88. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/random_engine.h"
#include "vlib/doc_node.h"
#include "vlib/doc_reader.h"
#include "vlib/doc_writer.h"

namespace vessik::data {

class packer_t {
public:
    enum class root_t { array, map };

    // A root scope: a new document whose root is an array or a map.
    explicit packer_t(root_t root = root_t::array);
    // A child array in `parent`'s document.
    explicit packer_t(packer_t& parent);
    // A child array or map in `parent`'s document.
    packer_t(packer_t& parent, root_t kind);
    packer_t(const packer_t&) = delete;
    packer_t& operator=(const packer_t&) = delete;

    // Closes this scope's container; a second close writes nothing.
    void close() { writer_.close(); }

    void put_nil() { writer_.put_nil(); }
    void put_bool(bool value) { writer_.put_bool(value); }
    void put_int32(std::int32_t value) { writer_.put_int(value); }
    void put_uint32(std::uint32_t value) { writer_.put_uint(value); }
    void put_int64(std::int64_t value) { writer_.put_int64(value); }
    void put_uint64(std::uint64_t value) { writer_.put_uint64(value); }
    // Item and unit ids: the signed rule.
    void put_id(std::int32_t id) { writer_.put_int(id); }
    // The unsigned kind in the width the signed rule picks: -1 is the one
    // byte 0xFF and reads back as 255 (kept so that saved floors read alike).
    void put_unsigned_signed_width(std::int32_t value);
    // An integral double as an integer; otherwise a single when it survives
    // the conversion (NaN and infinities too), else a double.
    void put_real(double value) { writer_.put_double(value); }
    // An integral single as an integer, any other as a single.
    void put_float(float value) { writer_.put_float(value); }
    void put_with_class(std::uint64_t value, unsigned kind, unsigned size_class) {
        writer_.put_with_class(kind, size_class, value);
    }
    void put_string(std::string_view text) { writer_.put_string(text); }
    void put_binary(const std::vector<std::uint8_t>& bytes) {
        writer_.put_binary(bytes.data(), bytes.data() + bytes.size());
    }
    // A map member: the key text, then the value as unsigned 64-bit.
    void put_key_uint64(std::string_view key, std::uint64_t value) {
        put_string(key);
        put_uint64(value);
    }

    // Closes the scope and hands over the document (replacing `out`, or
    // appended to it).
    void finish(std::vector<std::uint8_t>& out) { writer_.finish(out); }
    void finish_append(std::vector<std::uint8_t>& out) { writer_.finish_append(out); }
    // The finished document.
    std::vector<std::uint8_t> finish();

    doc_writer& writer() { return writer_; }

private:
    doc_writer writer_;
};

// A value as a signed 64-bit integer: integers, reals truncated, texts read
// as decimal numbers; none for anything else.
std::optional<std::int64_t> value_as_int64(const doc_node_t& value);
// The same with 0 for a value that does not convert (a shortcut entry).
std::int64_t shortcut_entry_of(const doc_node_t& value);
// The root of a document in `bytes` (an empty node when there is none).
doc_node_t open_section_document(const std::vector<std::uint8_t>& bytes);

// Lookups in the map of a read save document.
using seed_block_t = std::array<std::uint8_t, 16>;
// The 16-byte block under `key` (a floor's random seed) into `out`; false,
// with `out` untouched, unless the value is a byte string of exactly 16 bytes.
bool doc_get_seed_block(const doc_node_t& map, std::string_view key, seed_block_t& out);
// The engine under `key`: nil releases `engine`; a byte string of the
// engine's 8 state bytes (low word first, each little-endian) sets the state
// of `engine`, made first when there is none. False, with `engine` untouched,
// for an absent key or any other value.
bool doc_get_shared_engine(const doc_node_t& map, std::string_view key,
                           std::shared_ptr<Xorshift::xorshift_t<64>>& engine);
// The value under `key` as a signed 64-bit integer (integers, reals
// truncated, decimal texts); `fallback` for an absent key, a value whose
// bytes run past the document or one that does not convert.
std::int64_t doc_get_int64_or(const doc_node_t& map, std::string_view key, std::int64_t fallback);
// The bytes of the byte string under `key`, inside the read document's
// buffer; empty when the key is absent or holds another kind of value.
std::span<const std::uint8_t> doc_get_bytes(const doc_node_t& map, std::string_view key);
// The container (array or map) under `key`; an empty node for an absent key
// or any other value.
doc_node_t doc_get_container(const doc_node_t& map, std::string_view key);
// Opens the byte string under `key` as a document of its own and hands its
// root to `decode` (a callable taking `const doc_node_t&`; the nodes live
// only for the call). False, without a call, unless the value is a byte
// string.
template <typename Decode>
bool doc_get_decoded(const doc_node_t& map, std::string_view key, Decode&& decode) {
    const auto bytes = doc_get_binary(map.member(key));
    if (!bytes) return false;
    const std::uint8_t* pos = bytes->first;
    decode(doc_open(pos, bytes->second, /*lower_keys=*/false));
    return true;
}
// The state bytes that doc_get_shared_engine reads.
std::vector<std::uint8_t> engine_state_bytes(const Xorshift::xorshift_t<64>& engine);

}  // namespace vessik::data
