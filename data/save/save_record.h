// The decoded forms of the game data's save sections and the codec of each:
// `encode` writes the value into a packer scope (the section's own document),
// `decode` reads a parsed document back, where a missing element or one of
// the wrong kind keeps the value's start state. Every section's start state
// is its value-initialised form.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/basic_string.h"
#include "core/random_engine.h"
#include "data/items/item.h"
#include "data/save/floor_reserve.h"
#include "data/save/save_packer.h"
#include "vlib/doc_node.h"

namespace vessik::data {

using ivalue_vector_t = std::vector<std::int32_t>;
using fvalue_vector_t = std::vector<double>;
using svalue_vector_t = std::vector<basic_string_t<char>>;
using id_set_value_t = std::set<std::int32_t>;
using id_value_map_value_t = std::map<std::int32_t, std::int32_t>;

struct pc_record_t {
    std::int32_t level = 1;
    std::int32_t best_level = 1;
    std::int32_t experience = 0;
    bool operator==(const pc_record_t&) const = default;
};

// One companion unit. Youkon value 0 is not saved; the flag byte is not
// saved either: a record made on load takes it from the valet's master
// record (valet_master_flag).
struct valet_record_t {
    std::int32_t level = 1;
    std::int32_t best_level = 1;
    std::int32_t experience = 0;
    std::array<std::int32_t, 4> youkon{};
    std::uint8_t flag = 0;
    bool operator==(const valet_record_t&) const = default;
};
using valet_map_t = std::map<std::int32_t, valet_record_t>;

// A new valet record's flag byte: bit 2 of the main flag byte (68) of the
// valet's btUnit record, 0 or 1; 0 without a record.
std::uint8_t valet_master_flag(std::int32_t id);

// One drop-roll record: its engine, a flag and a counter.
struct drop_roll_t {
    Xorshift::xorshift_t<64> engine;
    bool flag = false;
    std::int32_t counter = 0;
    bool operator==(const drop_roll_t&) const = default;
};
struct drop_rolls_t {
    std::array<drop_roll_t, 2> rolls;
    bool operator==(const drop_rolls_t&) const = default;
};

// Both engines seeded afresh, flags and counters cleared.
void start_section(drop_rolls_t& rolls);

inline constexpr std::uint32_t kNoItemLimit = 0xFFFFFFFFu;
struct item_list_value_t {
    std::vector<item_t> items;
    std::uint32_t limit = kNoItemLimit;  // count limit; kNoItemLimit: none
};

// The delivery box: an item list that never keeps a saved limit.
struct delivery_list_value_t : item_list_value_t {};

// Seven signed fields (fields 1 to 7 at 0 to 6); field 4 is not saved.
struct build_record_t {
    std::array<std::int32_t, 7> fields{};
    bool operator==(const build_record_t&) const = default;
};
using build_map_t = std::map<std::int32_t, build_record_t>;

// Ten entries of two 32-bit words.
struct shortcut_entry_t {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    bool operator==(const shortcut_entry_t&) const = default;
};
using shortcut_table_t = std::array<shortcut_entry_t, 10>;

struct result_record_t {
    std::int32_t result = -1;  // -1: no battle yet
    std::int32_t value = 0;
    std::uint32_t flags = 0;
    std::uint8_t flag = 0;  // the boss-alive byte
    bool operator==(const result_record_t&) const = default;
};

// The state of the current floor, written inline in the save document and
// decoded at load. Field meanings belong to the floor code.
struct dung2_value_t {
    std::int32_t field1 = 2147483647;
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    bool flag = false;
    std::int32_t field4 = 0;
    std::int32_t field2 = -1;  // written with the unsigned kind
    std::int32_t field3 = -1;
    std::vector<std::int32_t> queue;
    std::int32_t field5 = 0;
    struct state_t {
        std::int32_t value = 0;  // written with the unsigned kind
        std::int32_t third = 0;
        bool operator==(const state_t&) const = default;
    };
    std::map<std::int32_t, state_t> states;
    reserve_map_t reservations;
    // Advanced together by every fresh action of the battle; not saved.
    std::int32_t change_counter1 = 0;
    std::int32_t change_counter2 = 0;
};

// One item in the item encoding: a child array of `list`, and its reader
// (the master record looked up by id).
void encode_item(const item_t& item, packer_t& list);
item_t decode_item(const doc_node_t& array);

// Codecs. The decoders take the section document's root.
void encode_section(const ivalue_vector_t& value, packer_t& out);
void decode_section(const doc_node_t& root, ivalue_vector_t& value);
void encode_section(const fvalue_vector_t& value, packer_t& out);
void decode_section(const doc_node_t& root, fvalue_vector_t& value);
void encode_section(const svalue_vector_t& value, packer_t& out);
void decode_section(const doc_node_t& root, svalue_vector_t& value);
void encode_section(const pc_record_t& value, packer_t& out);
void decode_section(const doc_node_t& root, pc_record_t& value);
void encode_section(const id_set_value_t& value, packer_t& out);
void decode_section(const doc_node_t& root, id_set_value_t& value);
void encode_section(const id_value_map_value_t& value, packer_t& out);
void decode_section(const doc_node_t& root, id_value_map_value_t& value);
void encode_section(const valet_map_t& value, packer_t& out);
void decode_section(const doc_node_t& root, valet_map_t& value);
void encode_section(const drop_rolls_t& value, packer_t& out);
void decode_section(const doc_node_t& root, drop_rolls_t& value);
void encode_section(const item_list_value_t& value, packer_t& out);
void decode_section(const doc_node_t& root, item_list_value_t& value);
void encode_section(const delivery_list_value_t& value, packer_t& out);
void decode_section(const doc_node_t& root, delivery_list_value_t& value);
// "build" is a map document.
void encode_section(const build_map_t& value, packer_t& out);
void decode_section(const doc_node_t& root, build_map_t& value);
void encode_section(const shortcut_table_t& value, packer_t& out);
void decode_section(const doc_node_t& root, shortcut_table_t& value);
void encode_section(const result_record_t& value, packer_t& out);
void decode_section(const doc_node_t& root, result_record_t& value);

// "dung2", written as an array inside the save document.
void encode_dung2(const dung2_value_t& value, packer_t& out);
void decode_dung2(const doc_node_t& array, dung2_value_t& value);

// Whether the section's document has a map root (only "build").
template <typename Value>
constexpr bool kMapSection = std::is_same_v<Value, build_map_t>;

}  // namespace vessik::data
