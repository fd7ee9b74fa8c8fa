// The "dungeon" save record: creation from the game seed and its encoding.
#include "data/records/dungeon_record.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/elapsed_clock.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "vlib/doc_reader.h"

namespace vessik::data {
namespace {

// A fixed word between the level record and the last streams.
constexpr std::uint32_t kMarker = 0xBEEFBEEF;

// The order in which the streams are saved after the identification map
// (numbers 1 to 29), in three runs split by other fields.
constexpr std::array<std::size_t, 12> kFirstStreams = {1, 2, 4, 5, 6, 3, 7, 8, 9, 10, 11, 12};
// Stream 14 is not in this run: it is saved further on, right after stream 20. encode_section and
// decode_section both walk these arrays, so their order is part of the saved layout.
constexpr std::array<std::size_t, 4> kStreamsAfterFlag1 = {13, 15, 16, 17};

// Reads the elements of a saved array in order; a missing or unfitting
// element leaves its field as it is.
class element_reader_t {
public:
    explicit element_reader_t(const doc_node_t& array) : array_(array) {}

    // The position moves on before the value is looked at, so an element of the wrong kind costs
    // only its own field and the ones after it stay aligned.
    doc_node_t next() { return array_.at(index_++); }
    void skip() { ++index_; }
    void read(std::int32_t& field) {
        if (const auto value = doc_get_int(next())) field = *value;
    }
    // The unsigned kind, kept bit for bit in a signed field.
    void read_bits(std::int32_t& field) {
        // Counterpart of the unsigned write of counter1: -1 is saved as 4294967295 and the cast
        // brings it back to -1.
        if (const auto value = doc_get_uint(next())) field = static_cast<std::int32_t>(*value);
    }
    void read(std::uint32_t& field) {
        if (const auto value = doc_get_uint(next())) field = *value;
    }
    void read(std::uint8_t& flag) {
        if (const auto value = doc_get_bool(next())) flag = *value ? 1 : 0;
    }
    void read(double& field) {
        if (const auto value = doc_get_double(next())) field = *value;
    }
    // A stream is saved as the single word x, so restoring x is all that is needed to continue its
    // draws.
    void read(dungeon_t::stream_t& stream) { read(stream.x); }

private:
    doc_node_t array_;
    std::size_t index_ = 0;
};

void encode_pairs(const dungeon_t& record, packer_t& out) {
    // An empty map still fills its slot with nil, because the section is read by position and a
    // left-out element would shift every field after it.
    if (record.pairs.empty()) {
        out.put_nil();
        return;
    }
    packer_t pairs(out);
    for (const auto& [id, values] : record.pairs) {
        packer_t triple(pairs);
        triple.put_int32(id);
        triple.put_int32(values.first);
        triple.put_int32(values.second);
    }
}

// Entries are added to the map without clearing it, and a later triple with the same id replaces
// the earlier one. A triple {5, 7} without its third element becomes 5 -> {7, -1}.
void decode_pairs(const doc_node_t& node, dungeon_t& record) {
    for (std::size_t k = 0; k < node.size(); ++k) {
        const doc_node_t triple = node.at(k);
        const auto id = doc_get_int(triple.at(0));
        if (!id) continue;
        record.pairs[*id] = {doc_get_int(triple.at(1)).value_or(-1),
                             doc_get_int(triple.at(2)).value_or(-1)};
    }
}

void encode_level(const std::optional<dungeon_level_t>& level, packer_t& out) {
    if (!level) {
        out.put_nil();
        return;
    }
    packer_t fields(out);
    // The order here must match the pointer list in decode_level, with the id last.
    for (const std::int32_t value : {level->x, level->z, level->level, level->best_level,
                                     level->experience, level->facing, level->entry_value})
        fields.put_int32(value);
    fields.put_id(level->id);
}

void decode_level(const doc_node_t& node, std::optional<dungeon_level_t>& level) {
    // The nil written for an absent level ends here and leaves `level` as it was.
    if (!node.is_array()) return;
    // Filled from the struct's zeros, so an element that can't be read stays 0 instead of keeping
    // a value of an earlier level.
    dungeon_level_t read;
    element_reader_t fields(node);
    for (std::int32_t* field : {&read.x, &read.z, &read.level, &read.best_level, &read.experience,
                                &read.facing, &read.entry_value, &read.id})
        fields.read(*field);
    level = read;
}

}  // namespace

identify_map_t& identify_record_t::get() {
    if (!decoded_) {
        // Starts from an empty map, so nothing of a previously decoded one survives when new bytes
        // were stored.
        map_ = identify_map_t();
        if (bytes_valid_) decode_identify_map(open_section_document(bytes_), map_);
        decoded_ = true;
    }
    return map_;
}

const std::vector<std::uint8_t>& identify_record_t::bytes() {
    // A map that was loaded but never asked for isn't stale, since stale() needs decoded_, and its
    // loaded bytes are handed back unchanged without a decode. A new record has no valid bytes yet
    // and is encoded on the first call.
    if (!bytes_valid_ || stale()) {
        packer_t out;
        encode_identify_map(get(), out);
        bytes_ = out.finish();
        bytes_valid_ = true;
        // Cleared only once the new bytes are in place; without it every later call would encode
        // the map again.
        map_.clear_stale();
    }
    return bytes_;
}

void identify_record_t::set_stored_bytes(const std::uint8_t* begin, const std::uint8_t* end) {
    bytes_.assign(begin, end);
    bytes_valid_ = true;
    // Makes the next get() decode these bytes; changes made to the old map and not yet encoded are
    // dropped.
    decoded_ = false;
}

void decode_identify_map(const doc_node_t& root, identify_map_t& map) {
    std::map<std::int32_t, identify_state_t> entries;
    // The array is flat, id and outcome in turn. The k + 1 test drops a last id without its value:
    // of five elements only the pairs at 0 and 2 are read.
    for (std::size_t k = 0; k + 1 < root.size(); k += 2) {
        const auto id = doc_get_int(root.at(k));
        if (!id || *id == 0) continue;
        const doc_node_t value = root.at(k + 1);
        if (const auto outcome = doc_get_int(value)) {
            // Widened to 64 bits first, because the magnitude of the lowest 32-bit integer does
            // not fit in 32 bits. A stored -3 gives outcome 3 with the identified mark set, a
            // stored 3 the same outcome without it.
            const std::int64_t magnitude = std::llabs(std::int64_t{*outcome});
            entries[*id] = {static_cast<std::uint8_t>(magnitude),
                            *outcome < 0 ? std::uint8_t{1} : std::uint8_t{0}};
        } else if (const auto known = doc_get_bool(value)) {
            // In the boolean form true becomes outcome 2 and false outcome 1, both marked as
            // identified.
            entries[*id] = {*known ? std::uint8_t{2} : std::uint8_t{1}, 1};
        }
    }
    map.load(std::move(entries));
}

void encode_identify_map(const identify_map_t& map, packer_t& out) {
    for (const auto& [id, state] : map.entries()) {
        out.put_int32(id);
        out.put_int32(state.identified != 0 ? -std::int32_t{state.outcome} : state.outcome);
    }
}

dungeon_t dungeon_t::seeded(core::seed_sequence_t seed) {
    dungeon_t record;
    // `seed` is this function's own copy, so drawing from it leaves the caller's sequence where it
    // was. The array order decides which stream gets which draw.
    for (stream_t& stream : record.streams) stream.x = core::seed_sequence_next(seed);
    return record;
}

core::seed_sequence_t dungeon_t::game_seed() {
    // The entries are signed script values; the casts keep their bits, so -1 becomes the seed word
    // 0xFFFFFFFF.
    return {static_cast<std::uint32_t>(ivalue_at(8)), static_cast<std::uint32_t>(ivalue_at(9)),
            static_cast<std::uint32_t>(ivalue_at(10)), static_cast<std::uint32_t>(ivalue_at(11))};
}

void start_section(dungeon_t& record) {
    // The whole record is replaced, so fields that are not saved and a waiting pending_valet go
    // back to their start values too.
    record = dungeon_t::seeded(dungeon_t::game_seed());
}

// The section is a plain sequence without field names. decode_section takes the elements in
// exactly this order, so a field added, removed or moved here needs the same change there.
void encode_section(dungeon_t& record, packer_t& out) {
    out.put_uint32(static_cast<std::uint32_t>(record.counter1));
    // This call may encode the map anew and clear its stale mark, which is why the record is not
    // const.
    out.put_binary(record.identify.bytes());
    for (const std::size_t n : kFirstStreams) out.put_uint32(record.stream(n).x);
    out.put_bool(record.flag1 != 0);
    for (const std::size_t n : kStreamsAfterFlag1) out.put_uint32(record.stream(n).x);
    out.put_int32(record.value1);
    out.put_uint32(record.value2);
    out.put_int32(record.value3);
    out.put_uint32(record.value4);
    out.put_uint32(record.stream(18).x);
    out.put_uint32(record.stream(19).x);
    out.put_int32(record.x);
    out.put_int32(record.z);
    out.put_uint32(record.stream(20).x);
    out.put_uint32(record.stream(14).x);
    encode_pairs(record, out);
    out.put_uint32(record.stream(21).x);
    out.put_nil();  // a slot no field fills
    for (const std::size_t n : {22, 23, 24}) out.put_uint32(record.stream(n).x);
    out.put_int32(record.summons);
    out.put_bool(record.valets_summoned != 0);
    out.put_uint32(record.stream(25).x);
    out.put_int32(record.value6);
    out.put_int32(record.value7);
    out.put_bool(record.flag4 != 0);
    out.put_int32(record.music_no);
    out.put_uint32(record.stream(26).x);
    encode_level(record.level, out);
    out.put_uint32(kMarker);
    out.put_uint32(record.stream(27).x);
    out.put_uint32(record.stream(28).x);
    out.put_real(record.real);
    out.put_int32(record.value8);
    out.put_uint32(record.floor_value);
    out.put_uint32(record.stream(29).x);
    out.put_int32(record.counter2);
}

void decode_section(const doc_node_t& root, dungeon_t& record) {
    // Anything but an array leaves the record as it is, and the load steps are not taken either.
    if (!root.is_array()) return;
    element_reader_t in(root);
    in.read_bits(record.counter1);
    // The bytes are only copied here; decoding them waits for the first identify.get().
    if (const auto bytes = doc_get_binary(in.next()))
        record.identify.set_stored_bytes(bytes->first, bytes->second);
    for (const std::size_t n : kFirstStreams) in.read(record.stream(n));
    in.read(record.flag1);
    for (const std::size_t n : kStreamsAfterFlag1) in.read(record.stream(n));
    in.read(record.value1);
    in.read(record.value2);
    in.read(record.value3);
    in.read(record.value4);
    in.read(record.stream(18));
    in.read(record.stream(19));
    in.read(record.x);
    in.read(record.z);
    in.read(record.stream(20));
    in.read(record.stream(14));
    decode_pairs(in.next(), record);
    in.read(record.stream(21));
    // Steps over the nil slot between streams 21 and 22.
    in.skip();
    for (const std::size_t n : {22, 23, 24}) in.read(record.stream(n));
    in.read(record.summons);
    in.read(record.valets_summoned);
    in.read(record.stream(25));
    in.read(record.value6);
    in.read(record.value7);
    in.read(record.flag4);
    in.read(record.music_no);
    in.read(record.stream(26));
    decode_level(in.next(), record.level);
    // The word is passed over without being compared, so a different value there does not stop the
    // load.
    in.skip();  // the marker
    in.read(record.stream(27));
    in.read(record.stream(28));
    in.read(record.real);
    in.read(record.value8);
    in.read(record.floor_value);
    in.read(record.stream(29));
    in.read(record.counter2);
    // Has to come after streams 4 and 5 are read, or their stored states would overwrite the
    // steps.
    take_load_steps(record, elapsed_clock());
}

void store_floor_value(std::uint32_t value) {
    dungeon_instance().change().floor_value = value;
}

void store_music_no(std::int32_t music_no) {
    dungeon_instance().change().music_no = music_no;
}

void take_load_steps(dungeon_t& record, double seconds) {
    // Whole milliseconds first, so that 2.3 s counts 23 tenths.
    const long long tenths = std::max(0LL, std::llround(seconds * 1000.0) / 100);
    // At 2.3 s tenths is 23, so s4 takes 23 mod 7 = 2 steps and s5 23 mod 13 = 10. The clamp to 0
    // above keeps a negative time from turning into a huge unsigned step count.
    record.stream(4).discard(static_cast<std::uint64_t>(tenths % 7));
    record.stream(5).discard(static_cast<std::uint64_t>(tenths % 13));
}

std::shared_ptr<const pending_valet_t> take_pending_valet() {
    // Looks through get() first, because change() would mark the record as changed even when there
    // is nothing to take.
    if (dungeon_instance().get().pending_valet == nullptr) return nullptr;
    // The exchange leaves null behind, so an entry is handed out once.
    return std::exchange(dungeon_instance().change().pending_valet, nullptr);
}

}  // namespace vessik::data
