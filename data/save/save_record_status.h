// The "status" save section: the party's battle status kept between battles
// and one entry per valet, each entry cached with its own bytes like a
// section one level down, so that a save re-encodes only the entries that
// changed. The third column of a condition list is written by the battle's
// condition entries; the store keeps its values as read and writes them
// back unchanged.
#pragma once

#include <cfloat>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "data/save/cached_section.h"
#include "data/save/save_packer.h"
#include "vlib/doc_node.h"

namespace vessik::data {

// One value of a document kept as read: nil, a boolean, a signed or an
// unsigned integer, a real, a text, a byte string or an array.
struct kept_value_t {
    struct nil_t {
        bool operator==(const nil_t&) const = default;
    };
    using array_t = std::vector<kept_value_t>;
    std::variant<nil_t, bool, std::int64_t, std::uint64_t, double, std::string,
                 std::vector<std::uint8_t>, array_t>
        value;
    bool operator==(const kept_value_t&) const = default;
};
kept_value_t keep_value(const doc_node_t& node);
void put_kept_value(const kept_value_t& value, packer_t& out);

struct condition_entry_t {
    std::int32_t first = 0;
    std::int32_t second = 0;
    bool operator==(const condition_entry_t&) const = default;
};
// A condition list, saved column-wise: the entries' first values, their
// second values, and the entries' own values.
struct condition_list_t {
    std::vector<condition_entry_t> entries;
    kept_value_t::array_t own_values;
    bool operator==(const condition_list_t&) const = default;
};

// One valet's status; hit points first.
struct valet_status_t {
    double hp = DBL_MAX;
    condition_list_t conditions;
    std::int32_t id = 0;
    bool operator==(const valet_status_t&) const = default;
};
void encode_section(const valet_status_t& value, packer_t& out);
void decode_section(const doc_node_t& root, valet_status_t& value);

struct status_value_t {
    double hp = DBL_MAX;
    std::int32_t first = 2147483647;
    std::int32_t second = 2147483647;
    float single = 0.0f;
    condition_list_t conditions;
    // The per-item fields the item views reset (not saved).
    std::int32_t item_count = 0;
    std::int32_t item_index = -1;
    std::int32_t item_value = 0;
    // Encoding an entry stores its bytes in it, hence mutable.
    mutable std::map<std::int32_t, cached_section_t<valet_status_t>> valets;
};
void encode_section(const status_value_t& value, packer_t& out);
void decode_section(const doc_node_t& root, status_value_t& value);

}  // namespace vessik::data
