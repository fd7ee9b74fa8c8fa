// Encoding and decoding of the "status" section and its valet entries.
#include "data/save/save_record_status.h"

#include "vlib/doc_format.h"
#include "vlib/doc_reader.h"

namespace vessik::data {
namespace {

// Turns the party's status and the valets' statuses into document arrays and back. Elements are
// found by position, so each encoder and its decoder must agree on the order of the fields. A
// condition list takes three consecutive columns, which the party and valet codecs share. Values
// in the third column pass through a generic copy that holds any supported kind without
// interpreting it. Valet entries travel in the status document as an id and a byte string holding
// a document of their own, so loading the status hands those bytes over without decoding them
// here.
void encode_conditions(const condition_list_t& list, packer_t& out) {
    {
        // Each column's packer sits in its own block so that its scope ends before the next column
        // starts in the same parent.
        packer_t firsts(out);
        for (const condition_entry_t& entry : list.entries) firsts.put_int32(entry.first);
    }
    {
        packer_t seconds(out);
        for (const condition_entry_t& entry : list.entries) seconds.put_int32(entry.second);
    }
    packer_t own(out);
    for (const kept_value_t& value : list.own_values) put_kept_value(value, own);
}

// Reads the three columns at `at`, `at` + 1 and `at` + 2 of `array`.
void decode_conditions(const doc_node_t& array, std::size_t at, condition_list_t& list) {
    const doc_node_t firsts = array.at(at);
    const doc_node_t seconds = array.at(at + 1);
    // Without a first column the list stays entirely as it was, own values included.
    if (!firsts.is_array()) return;
    list.entries.clear();
    // The first column sets the number of entries; a second value that does not read as an integer
    // becomes 0.
    for (std::size_t k = 0; k < firsts.size(); ++k)
        list.entries.push_back(
            {doc_get_int(firsts.at(k)).value_or(0), doc_get_int(seconds.at(k)).value_or(0)});
    const doc_node_t own = array.at(at + 2);
    list.own_values.clear();
    // The third column keeps its own length, which need not match the number of entries.
    for (std::size_t k = 0; k < own.size(); ++k) list.own_values.push_back(keep_value(own.at(k)));
}

void put_real_at(const doc_node_t& array, std::size_t index, double& field) {
    if (const auto value = doc_get_double(array.at(index))) field = *value;
}

}  // namespace

// Copies a node recursively. The result starts as nil, the variant's first alternative, and stays
// nil for an unknown tag or a value that does not read.
kept_value_t keep_value(const doc_node_t& node) {
    kept_value_t kept;
    if (node.is_array()) {
        kept_value_t::array_t elements;
        for (std::size_t k = 0; k < node.size(); ++k) elements.push_back(keep_value(node.at(k)));
        kept.value = std::move(elements);
        return kept;
    }
    // The tag byte is read through the cursor below, so a cursor at its end must return first.
    if (!node.is_leaf() || node.cursor().value >= node.cursor().end) return kept;
    switch (doc::tag_type(*node.cursor().value)) {
        case doc::kTypeFalse:
        case doc::kTypeTrue:
            kept.value = doc_get_bool(node).value_or(false);
            break;
        case doc::kTypeInt:
            if (const auto v = doc_get_int64(node)) kept.value = *v;
            break;
        case doc::kTypeUint:
            if (const auto v = doc_get_uint64(node)) kept.value = *v;
            break;
        case doc::kTypeReal:
            if (const auto v = doc_get_double(node)) kept.value = *v;
            break;
        case doc::kTypeText:
        // A key reference is kept as text, so put_kept_value writes it through put_string like any
        // other text.
        case doc::kTypeKeyRef:
            if (auto v = doc_get_text(node)) kept.value = std::move(*v);
            break;
        case doc::kTypeBinary:
            // The byte range is copied into a vector, so the kept value does not point into the
            // document.
            if (const auto v = doc_get_binary(node))
                kept.value = std::vector<std::uint8_t>(v->first, v->second);
            break;
        default:
            break;
    }
    return kept;
}

// The held alternative picks the packer call, which keeps signed and unsigned integers apart;
// arrays recurse in a nested scope.
void put_kept_value(const kept_value_t& kept, packer_t& out) {
    struct visitor_t {
        packer_t& out;
        void operator()(const kept_value_t::nil_t&) const { out.put_nil(); }
        void operator()(bool v) const { out.put_bool(v); }
        void operator()(std::int64_t v) const { out.put_int64(v); }
        void operator()(std::uint64_t v) const { out.put_uint64(v); }
        void operator()(double v) const { out.put_real(v); }
        void operator()(const std::string& v) const { out.put_string(v); }
        void operator()(const std::vector<std::uint8_t>& v) const { out.put_binary(v); }
        void operator()(const kept_value_t::array_t& v) const {
            packer_t array(out);
            for (const kept_value_t& element : v) put_kept_value(element, array);
        }
    };
    std::visit(visitor_t{out}, kept.value);
}

// Layout: hit points at 0, the condition columns at 1 to 3, the id at 4.
void encode_section(const valet_status_t& value, packer_t& out) {
    out.put_real(value.hp);
    encode_conditions(value.conditions, out);
    out.put_id(value.id);
}

void decode_section(const doc_node_t& root, valet_status_t& value) {
    put_real_at(root, 0, value.hp);
    decode_conditions(root, 1, value.conditions);
    value.id = doc_get_int(root.at(4)).value_or(value.id);
}

// Element 0 is the party: four scalars at 0 to 3, then the condition columns at 4 to 6. Each later
// element is a valet pair of id and bytes.
void encode_section(const status_value_t& value, packer_t& out) {
    {
        packer_t party(out);
        party.put_real(value.hp);
        party.put_int32(value.first);
        party.put_int32(value.second);
        party.put_float(value.single);
        encode_conditions(value.conditions, party);
    }
    for (auto& [id, entry] : value.valets) {
        packer_t valet(out);
        valet.put_int32(id);
        valet.put_binary(entry.bytes());
    }
}

void decode_section(const doc_node_t& root, status_value_t& value) {
    const doc_node_t party = root.at(0);
    // Without a party array nothing is decoded, valets included.
    if (!party.is_array()) return;
    put_real_at(party, 0, value.hp);
    if (const auto v = doc_get_int(party.at(1))) value.first = *v;
    if (const auto v = doc_get_int(party.at(2))) value.second = *v;
    if (const auto v = doc_get_float(party.at(3))) value.single = *v;
    decode_conditions(party, 4, value.conditions);
    for (std::size_t k = 1; k < root.size(); ++k) {
        const doc_node_t valet = root.at(k);
        const auto id = doc_get_int(valet.at(0));
        const auto bytes = doc_get_binary(valet.at(1));
        // Id 0 is skipped. A repeated id reaches the same map entry, so its later bytes are set
        // over the earlier ones.
        if (!valet.is_array() || !id || *id == 0) continue;
        cached_section_t<valet_status_t>& entry = value.valets[*id];
        // A pair without a byte string still creates its entry, which is then given an empty
        // range.
        if (bytes)
            entry.set_stored_bytes(bytes->first, bytes->second);
        else
            entry.set_stored_bytes(nullptr, nullptr);
    }
}

}  // namespace vessik::data
