// The save record packer and its value readers.
#include "data/save/save_packer.h"

#include <algorithm>

#include "platform/win/byte_order.h"

#include "vlib/doc_format.h"

namespace vessik::data {

packer_t::packer_t(root_t root)
    : writer_(root == root_t::array ? doc_writer::container_t::array
                                    : doc_writer::container_t::object) {}

packer_t::packer_t(packer_t& parent) : writer_(parent.writer_, doc_writer::container_t::array) {}

packer_t::packer_t(packer_t& parent, root_t kind)
    : writer_(parent.writer_, kind == root_t::array ? doc_writer::container_t::array
                                                    : doc_writer::container_t::object) {}

// The width comes from the signed value, but the tag and the bytes are unsigned, so a negative
// number returns as its low bytes. For example, -200 takes class 2, is stored as 0xFF38 and reads
// back as 65336, and 200 also takes class 2 although it would fit an unsigned byte.
void packer_t::put_unsigned_signed_width(std::int32_t value) {
    unsigned size_class = 3;
    if (value == 0)
        size_class = 0;
    else if (value >= -128 && value <= 127)
        size_class = 1;
    else if (value >= -32768 && value <= 32767)
        size_class = 2;
    // The cast through 32 bits stops the sign from spreading into the upper half: -1 is passed as
    // 0x00000000FFFFFFFF.
    writer_.put_with_class(doc::kTypeUint, size_class,
                           static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)));
}

std::vector<std::uint8_t> packer_t::finish() {
    std::vector<std::uint8_t> out;
    writer_.finish(out);
    return out;
}

std::optional<std::int64_t> value_as_int64(const doc_node_t& value) {
    return doc_get_int64(value);
}

std::int64_t shortcut_entry_of(const doc_node_t& value) {
    return value_as_int64(value).value_or(0);
}

// The nodes read from the root point into `bytes`, so the vector must outlive them and stay
// unchanged meanwhile.
doc_node_t open_section_document(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* pos = bytes.data();
    return doc_open(pos, bytes.data() + bytes.size(), false);
}

bool doc_get_seed_block(const doc_node_t& map, std::string_view key, seed_block_t& out) {
    const auto bytes = doc_get_binary(map.member(key));
    // The length has to match before the copy below, which takes its size from the source and not
    // from `out`.
    if (!bytes || bytes->second - bytes->first != static_cast<std::ptrdiff_t>(out.size()))
        return false;
    std::copy(bytes->first, bytes->second, out.begin());
    return true;
}

bool doc_get_shared_engine(const doc_node_t& map, std::string_view key,
                           std::shared_ptr<Xorshift::xorshift_t<64>>& engine) {
    const doc_node_t value = map.member(key);
    // Nil is told apart from an absent key here, after checking that a tag byte lies before the
    // document's end. An absent key falls through to the byte string test and gives false.
    if (value.is_leaf() && value.cursor().value < value.cursor().end &&
        doc::tag_type(*value.cursor().value) == doc::kTypeNull) {
        engine.reset();
        return true;
    }
    const auto bytes = doc_get_binary(value);
    if (!bytes || bytes->second - bytes->first != 8) return false;
    // An existing engine is changed in place, so other holders of the same pointer see the
    // restored state too.
    if (!engine) engine = std::make_shared<Xorshift::xorshift_t<64>>();
    engine->low = win::ReadLe32(bytes->first);
    engine->high = win::ReadLe32(bytes->first + 4);
    return true;
}

std::int64_t doc_get_int64_or(const doc_node_t& map, std::string_view key, std::int64_t fallback) {
    return doc_get_int64(map.member(key)).value_or(fallback);
}

std::span<const std::uint8_t> doc_get_bytes(const doc_node_t& map, std::string_view key) {
    const auto bytes = doc_get_binary(map.member(key));
    if (!bytes || bytes->first == bytes->second) return {};
    return {bytes->first, bytes->second};
}

doc_node_t doc_get_container(const doc_node_t& map, std::string_view key) {
    doc_node_t value = map.member(key);
    if (!value.is_array() && !value.is_object()) return {};
    return value;
}

// The low word goes first, so a `low` of 0x01020304 starts the block with 04 03 02 01.
std::vector<std::uint8_t> engine_state_bytes(const Xorshift::xorshift_t<64>& engine) {
    std::vector<std::uint8_t> bytes(8);
    win::WriteLe32(bytes.data(), engine.low);
    win::WriteLe32(bytes.data() + 4, engine.high);
    return bytes;
}

}  // namespace vessik::data
