// Encoding and decoding of the game data's save sections.
#include "data/save/save_record.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/random_seed.h"
#include "data/records/master_tables.h"
#include "vlib/doc_reader.h"

namespace vessik::data {
namespace {

// Element `index` of an array as an int, when it converts.
std::optional<std::int32_t> int_at(const doc_node_t& array, std::size_t index) {
    return doc_get_int(array.at(index));
}

// The field keeps its value when the element is missing or does not convert, so a short array
// leaves the start values standing.
void put_bool_at(const doc_node_t& array, std::size_t index, bool& field) {
    if (const auto value = doc_get_bool(array.at(index))) field = *value;
}

void put_int_at(const doc_node_t& array, std::size_t index, std::int32_t& field) {
    if (const auto value = int_at(array, index)) field = *value;
}

// The unsigned kind read back as a signed field, -1 when it does not convert.
std::int32_t uint_or_default(const doc_node_t& value) {
    const auto read = doc_get_uint(value);
    return read ? static_cast<std::int32_t>(*read) : -1;
}

// Item flag bits of the saved form only, cleared on reading.
constexpr std::uint32_t kSavedOwner = 0x02;
// Marks a saved item whose array carries `extra`.
constexpr std::uint32_t kSavedFifth = 0x04;
// Marks a saved item whose array carries both append values, even if one of them is 0.
constexpr std::uint32_t kSavedAppends = 0x40;

}  // namespace

// Writes one item as a nested array that starts with the id and flags. What follows depends on
// is_equipment(), and decode_item makes the same choice, so both layouts must change together.
void encode_item(const item_t& item, packer_t& list) {
    packer_t entry(list);
    entry.put_int32(item.id);
    if (!item.is_equipment()) {
        entry.put_uint32(item.flags);
        entry.put_int32(item.count_or_owner);
        // A zero real is left out, and decode_item reads the missing fourth element as 0.0.
        if (item.extra_real() != 0.0f) entry.put_float(item.extra_real());
        return;
    }
    // 0xB9 is the low byte without 0x02, 0x04 and 0x40, so these bits in the saved flags tell just
    // which fields follow. Flags of 0x147 with an owner of 5 and no extra or appends become 0x101,
    // then 0x103, and the array is id, 0x103, 5.
    std::uint32_t saved = (item.flags & 0xFFFFFF00u) | (item.flags & 0xB9u);
    if (item.count_or_owner != 0) saved |= kSavedOwner;
    if (item.extra != 0) saved |= kSavedFifth;
    if (item.append[0] != 0 || item.append[1] != 0) saved |= kSavedAppends;
    entry.put_uint32(saved);
    // The order owner, extra, appends is part of the format: absent fields leave no gap, and the
    // reader finds its place by the bits alone.
    if (saved & kSavedOwner) entry.put_int32(item.count_or_owner);
    if (saved & kSavedFifth) entry.put_int32(item.modifier());
    if (saved & kSavedAppends) {
        entry.put_int32(item.append[0]);
        entry.put_int32(item.append[1]);
    }
}

item_t decode_item(const doc_node_t& array) {
    item_t item;
    item.id = int_at(array, 0).value_or(0);
    item.flags = doc_get_uint(array.at(1)).value_or(0);
    // The id must be read before this lookup, which finds the item's master record by it.
    const info::unitinf_t master = info::find_unitinf(item.id);
    item.master = master.bytes();
    std::size_t next = 2;
    if (item.is_equipment()) {
        // `next` moves on just for fields whose bit is set. With the owner and append bits, the
        // owner is element 2 and the appends are 3 and 4; with the append bit alone, the appends
        // are 2 and 3.
        if (item.flags & kSavedOwner) item.count_or_owner = int_at(array, next++).value_or(0);
        if (item.flags & kSavedFifth)
            item.extra = static_cast<std::uint32_t>(int_at(array, next++).value_or(0));
        if (item.flags & kSavedAppends) {
            item.append[0] = int_at(array, next++).value_or(0);
            item.append[1] = int_at(array, next++).value_or(0);
        }
        // The bits are cleared after the three tests above have used them. encode_item works them
        // out again from the fields.
        item.flags &= ~(kSavedOwner | kSavedFifth | kSavedAppends);
    } else {
        // Here the flags stay whole, because this layout has fixed positions and 0x02, 0x04 and
        // 0x40 are ordinary flag bits in it.
        item.count_or_owner = int_at(array, 2).value_or(0);
        // `extra` holds the bit pattern of a single for these items, not a converted integer.
        item.extra = std::bit_cast<std::uint32_t>(doc_get_float(array.at(3)).value_or(0.0f));
    }
    return item;
}

// A zero is written as nil and still takes its place, so an entry's index is the same after
// loading: 0, 7, 0 becomes nil, 7, nil.
void encode_section(const ivalue_vector_t& value, packer_t& out) {
    for (std::int32_t entry : value) {
        if (entry == 0)
            out.put_nil();
        else
            out.put_int32(entry);
    }
}

void decode_section(const doc_node_t& root, ivalue_vector_t& value) {
    // Without an array the present values stay, while an empty array clears them.
    if (!root.is_array()) return;
    value.clear();
    for (std::size_t k = 0; k < root.size(); ++k) value.push_back(int_at(root, k).value_or(0));
}

// Zeros become nil as in the integer section. Negative zero compares equal to 0.0, so it comes
// back as positive zero.
void encode_section(const fvalue_vector_t& value, packer_t& out) {
    for (double entry : value) {
        if (entry == 0.0)
            out.put_nil();
        else
            out.put_real(entry);
    }
}

void decode_section(const doc_node_t& root, fvalue_vector_t& value) {
    if (!root.is_array()) return;
    value.clear();
    for (std::size_t k = 0; k < root.size(); ++k)
        value.push_back(doc_get_double(root.at(k)).value_or(0.0));
}

// The stored length is passed along, so a text is not cut at a zero byte inside it.
void encode_section(const svalue_vector_t& value, packer_t& out) {
    for (const basic_string_t<char>& entry : value)
        out.put_string(std::string_view(entry.c_str(), static_cast<std::size_t>(entry.length())));
}

void decode_section(const doc_node_t& root, svalue_vector_t& value) {
    if (!root.is_array()) return;
    value.clear();
    for (std::size_t k = 0; k < root.size(); ++k) {
        const doc_node_t element = root.at(k);
        std::string text;
        // An element that is not text becomes an empty string instead of being skipped, which
        // keeps the later entries at their indices.
        if (doc_is_text(element)) text = doc_get_text(element).value_or(std::string());
        value.emplace_back(text.data(), static_cast<std::int32_t>(text.size()));
    }
}

void encode_section(const pc_record_t& value, packer_t& out) {
    out.put_int32(value.level);
    out.put_int32(value.best_level);
    out.put_int32(value.experience);
    // The fourth element is a constant 0 that the decoder does not read.
    out.put_int32(0);
}

void decode_section(const doc_node_t& root, pc_record_t& value) {
    put_int_at(root, 0, value.level);
    put_int_at(root, 1, value.best_level);
    put_int_at(root, 2, value.experience);
}

void encode_section(const id_set_value_t& value, packer_t& out) {
    for (std::int32_t id : value) out.put_int32(id);
}

// Ids are added to what the set already holds, since nothing is cleared here. Zeros and elements
// that do not convert are passed over.
void decode_section(const doc_node_t& root, id_set_value_t& value) {
    for (std::size_t k = 0; k < root.size(); ++k) {
        const auto id = int_at(root, k);
        if (id && *id != 0) value.insert(*id);
    }
}

void encode_section(const id_value_map_value_t& value, packer_t& out) {
    for (const auto& [id, entry] : value) {
        out.put_int32(id);
        out.put_int32(entry);
    }
}

void decode_section(const doc_node_t& root, id_value_map_value_t& value) {
    // Ids and values alternate, and a last id without a value is ignored: of five elements, the
    // pairs at 0 and 2 are read. If an id occurs twice, the later value wins.
    for (std::size_t k = 0; k + 1 < root.size(); k += 2) {
        const auto id = int_at(root, k);
        if (!id || *id == INT32_MIN) continue;
        value[*id] = int_at(root, k + 1).value_or(0);
    }
}

// Stores the map as seven parallel arrays: ids, level, best level, experience and `youkon` 1 to 3.
// Each column walks the same unchanged map, so position k means the same valet in all of them.
void encode_section(const valet_map_t& value, packer_t& out) {
    const auto column = [&](auto field) {
        packer_t scope(out);
        for (const auto& [id, valet] : value) scope.put_int32(field(id, valet));
    };
    column([](std::int32_t id, const valet_record_t&) { return id; });
    column([](std::int32_t, const valet_record_t& v) { return v.level; });
    column([](std::int32_t, const valet_record_t& v) { return v.best_level; });
    column([](std::int32_t, const valet_record_t& v) { return v.experience; });
    // `youkon[0]` is not saved, and the decoder leaves it alone.
    for (std::size_t k = 1; k < 4; ++k)
        column([k](std::int32_t, const valet_record_t& v) { return v.youkon[k]; });
}

std::uint8_t valet_master_flag(std::int32_t id) {
    constexpr std::uint8_t kFlagBit = 0x04;
    const info::unitinf_t master = info::find_unitinf(id);
    // The master is tested first, so an id without a master record gives 0.
    return master && (master.flags68() & kFlagBit) != 0 ? 1 : 0;
}

void decode_section(const doc_node_t& root, valet_map_t& value) {
    const doc_node_t ids = root.at(0);
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const auto id = int_at(ids, k);
        // A skipped id does not shift the others, because k goes on indexing the remaining
        // columns.
        if (!id || *id == 0) continue;
        const auto [at, added] = value.try_emplace(*id);
        valet_record_t& valet = at->second;
        // The flag is not in the saved columns, so a newly added valet takes it from the master
        // record. One already in the map keeps its flag and has just its saved numbers
        // overwritten.
        if (added) valet.flag = valet_master_flag(*id);
        put_int_at(root.at(1), k, valet.level);
        put_int_at(root.at(2), k, valet.best_level);
        put_int_at(root.at(3), k, valet.experience);
        // The `youkon` columns follow experience at 3, so y from 1 to 3 reads columns 4 to 6.
        for (std::size_t y = 1; y < 4; ++y) put_int_at(root.at(3 + y), k, valet.youkon[y]);
    }
}

// Gives each roll its own seed from a separate seed_xorshift call and clears its flag and counter.
void start_section(drop_rolls_t& rolls) {
    for (drop_roll_t& roll : rolls.rolls) {
        std::array<std::uint32_t, 4> words{};
        roll.engine.reseed(seed_xorshift(words));
        roll.flag = false;
        roll.counter = 0;
    }
}

void encode_section(const drop_rolls_t& value, packer_t& out) {
    for (const drop_roll_t& roll : value.rolls) {
        out.put_bool(roll.flag);
        out.put_int32(roll.counter);
        out.put_uint64(roll.engine.value());
    }
}

// Three elements belong to each roll, without nesting: flag, counter and engine state, so the
// second roll sits at 3, 4 and 5. Missing elements leave the fields as they were.
void decode_section(const doc_node_t& root, drop_rolls_t& value) {
    for (std::size_t r = 0; r < 2; ++r) {
        drop_roll_t& roll = value.rolls[r];
        put_bool_at(root, 3 * r, roll.flag);
        put_int_at(root, 3 * r + 1, roll.counter);
        if (const auto state = doc_get_uint64(root.at(3 * r + 2))) {
            // The low word is the lower half of the state: 0x0000000200000001 gives low 1 and high
            // 2.
            roll.engine.low = static_cast<std::uint32_t>(*state);
            roll.engine.high = static_cast<std::uint32_t>(*state >> 32);
        }
    }
}

// The limit comes first, then one array per item. Entries with id 0 are left out, so the items
// close up and may have other indices after loading.
void encode_section(const item_list_value_t& value, packer_t& out) {
    out.put_uint32(value.limit);
    for (const item_t& item : value.items)
        if (item.id != 0) encode_item(item, out);
}

void decode_section(const doc_node_t& root, item_list_value_t& value) {
    if (!root.is_array()) return;
    value.items.clear();
    value.limit = 0;
    for (std::size_t k = 0; k < root.size(); ++k) {
        const doc_node_t element = root.at(k);
        // An array counts as an item at any position, but a number counts as the limit only in
        // front. Without one there the limit stays 0.
        if (element.is_array())
            value.items.push_back(decode_item(element));
        else if (k == 0)
            value.limit = doc_get_uint(element).value_or(0);
    }
}

void encode_section(const delivery_list_value_t& value, packer_t& out) {
    // The cast selects the item list's overload; without it this function would call itself.
    encode_section(static_cast<const item_list_value_t&>(value), out);
}

void decode_section(const doc_node_t& root, delivery_list_value_t& value) {
    decode_section(root, static_cast<item_list_value_t&>(value));
    // The stored limit is overridden, and this happens even when the section is not an array.
    value.limit = kNoItemLimit;
}

// Writes a key text and a value array per record, so `out` has to be a map scope. The field order
// here must match the table in the decoder, and field 3 is in neither.
void encode_section(const build_map_t& value, packer_t& out) {
    static constexpr std::size_t kSavedFields[] = {1, 2, 4, 5, 6, 0};
    for (const auto& [id, record] : value) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", id);
        out.put_string(key);
        packer_t fields(out);
        for (std::size_t field : kSavedFields) fields.put_int32(record.fields[field]);
    }
}

void decode_section(const doc_node_t& root, build_map_t& value) {
    static constexpr std::size_t kSavedFields[] = {1, 2, 4, 5, 6, 0};
    const doc_object_t* object = root.object();
    if (object == nullptr) return;
    for (const auto& [key, fields] : object->members) {
        const std::string text(key);
        // A key that is not a number converts to 0 and is dropped by the next test.
        const auto id = static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
        if (id == 0) continue;
        build_record_t record;
        for (std::size_t k = 0; k < std::size(kSavedFields); ++k)
            record.fields[kSavedFields[k]] = int_at(fields, k).value_or(0);
        // Replaces a record already under this id as a whole, so its field 3 goes back to the
        // default of a fresh record.
        value[id] = record;
    }
}

void encode_section(const shortcut_table_t& value, packer_t& out) {
    // `second` fills the upper 32 bits and `first` the lower: first 5 and second 2 are saved as
    // 8589934597.
    for (const shortcut_entry_t& entry : value)
        out.put_int64(static_cast<std::int64_t>(std::uint64_t{entry.second} << 32 | entry.first));
}

void decode_section(const doc_node_t& root, shortcut_table_t& value) {
    // The table has a fixed size: surplus elements are ignored, and slots beyond the stored array
    // keep their values.
    for (std::size_t k = 0; k < value.size() && k < root.size(); ++k) {
        const auto entry = static_cast<std::uint64_t>(shortcut_entry_of(root.at(k)));
        value[k] = {static_cast<std::uint32_t>(entry), static_cast<std::uint32_t>(entry >> 32)};
    }
}

void encode_section(const result_record_t& value, packer_t& out) {
    out.put_int32(value.result);
    out.put_int32(value.value);
    out.put_uint32(value.flags);
    // The flag is stored as a bool, so a nonzero value other than 1 reads back as 1.
    out.put_bool(value.flag != 0);
}

void decode_section(const doc_node_t& root, result_record_t& value) {
    // A stored array gives every field it lacks (or holds in another kind)
    // the value 0, so an empty array is result 0; only a section without
    // stored bytes, or not an array, keeps the start values (no result: -1).
    if (!root.is_array()) return;
    value.result = int_at(root, 0).value_or(0);
    value.value = int_at(root, 1).value_or(0);
    value.flags = doc_get_uint(root.at(2)).value_or(0);
    value.flag = doc_get_bool(root.at(3)).value_or(false) ? 1 : 0;
}

// Writes ten elements that decode_dung2 finds by position. An empty list is written as nil so that
// those behind it do not move. The numbered fields are not in numeric order: `field4` is element 3
// and `field2` is element 4.
void encode_dung2(const dung2_value_t& value, packer_t& out) {
    out.put_int32(value.field1);
    if (value.pairs.empty()) {
        out.put_nil();
    } else {
        packer_t pairs(out);
        // The leading 2 is the number of elements per pair, which the decoder uses as its step.
        pairs.put_uint32(2);
        for (const auto& [first, second] : value.pairs) {
            pairs.put_int32(first);
            pairs.put_unsigned_signed_width(second);
        }
    }
    out.put_bool(value.flag);
    out.put_int32(value.field4);
    out.put_unsigned_signed_width(value.field2);
    out.put_int32(value.field3);
    if (value.queue.empty()) {
        out.put_nil();
    } else {
        packer_t queue(out);
        for (std::int32_t id : value.queue) queue.put_unsigned_signed_width(id);
    }
    out.put_int32(value.field5);
    if (value.states.empty()) {
        out.put_nil();
    } else {
        packer_t states(out);
        for (const auto& [key, state] : value.states) {
            packer_t entry(states);
            entry.put_int32(key);
            entry.put_unsigned_signed_width(state.value);
            entry.put_int32(state.third);
        }
    }
    if (value.reservations.empty()) {
        out.put_nil();
        return;
    }
    // A kind number is written when the kind changes, and the arrays behind it belong to that
    // kind. Kinds 1, 1, 3 give 1, array, array, 3, array.
    packer_t reservations(out);
    std::int32_t previous_kind = 0;
    for (const auto& [kind, reserve] : value.reservations) {
        // Empty pointers are skipped before `kind` is read from them.
        if (reserve == nullptr) continue;
        if (reserve->kind != previous_kind) reservations.put_int32(reserve->kind);
        previous_kind = reserve->kind;
        packer_t entry(reservations);
        reserve->write(entry);
    }
}

void decode_dung2(const doc_node_t& array, dung2_value_t& value) {
    put_int_at(array, 0, value.field1);
    const doc_node_t pairs = array.at(1);
    const std::int64_t width = int_at(pairs, 0).value_or(0);
    // A width of 0 would never advance the loop, and 1 would make pairs overlap. A wider entry has
    // its extra elements passed over: width 3 reads 1 and 2, then 4 and 5.
    if (width > 1) {
        for (std::size_t k = 1; k + 1 < pairs.size(); k += static_cast<std::size_t>(width)) {
            const std::int32_t first = int_at(pairs, k).value_or(0);
            const std::int32_t second = uint_or_default(pairs.at(k + 1));
            // -1 stands for a second value that did not convert. Pairs are appended, so those
            // already in `value` stay.
            if (first != 0 && second != -1) value.pairs.emplace_back(first, second);
        }
    }
    put_bool_at(array, 2, value.flag);
    put_int_at(array, 3, value.field4);
    if (const auto field2 = doc_get_uint(array.at(4)))
        value.field2 = static_cast<std::int32_t>(*field2);
    put_int_at(array, 5, value.field3);
    const doc_node_t queue = array.at(6);
    for (std::size_t k = 0; k < queue.size(); ++k) {
        const std::int32_t id = uint_or_default(queue.at(k));
        if (id != -1) value.queue.push_back(id);
    }
    put_int_at(array, 7, value.field5);
    const doc_node_t states = array.at(8);
    for (std::size_t k = 0; k < states.size(); ++k) {
        const doc_node_t entry = states.at(k);
        const std::int32_t key = int_at(entry, 0).value_or(0);
        // Tested before the lookup below, which would otherwise create a state under key 0.
        if (key == 0) continue;
        dung2_value_t::state_t& state = value.states[key];
        // The state's value and `third` are set just when they convert, so a short entry keeps the
        // rest of its state.
        if (const auto second = doc_get_uint(entry.at(1)))
            state.value = static_cast<std::int32_t>(*second);
        put_int_at(entry, 2, state.third);
    }
    const doc_node_t reservations = array.at(9);
    // The maker in use carries over from one element to the next. Until a kind number has been
    // met, arrays go to make_no_reserve.
    reserve_ptr_t (*make)(const doc_node_t&) = make_no_reserve;
    for (std::size_t k = 0; k < reservations.size(); ++k) {
        const doc_node_t element = reservations.at(k);
        if (element.is_array()) {
            // A maker may return no reserve, and such an array adds nothing.
            if (reserve_ptr_t reserve = make(element)) {
                const std::int32_t kind = reserve->kind;
                value.reservations.emplace(kind, std::move(reserve));
            }
        } else if (const auto kind = int_at(reservations, k)) {
            // Switches the maker for the arrays that follow: in 1, a, b, 3, c the arrays a and b
            // go to make_reserve_1 and c to make_reserve_3.
            if (*kind == 1) make = make_reserve_1;
            if (*kind == 2) make = make_reserve_2;
            if (*kind == 3) make = make_reserve_3;
        }
    }
}

}  // namespace vessik::data
