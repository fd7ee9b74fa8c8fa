// Writing the battle record.
#include "battle/system/battle_record.h"

#include "battle/system/object_records.h"
#include "battle/system/system.h"
#include "data/save/data_store.h"
#include "interface/commands/implement.h"
#include "vlib/doc_reader.h"

namespace vessik::battle {
namespace {

using data::packer_t;

// The array is positional: read_turn takes these values by index 0 to 7, so one inserted in the
// middle would shift every later value in existing saves.
void write_turn(const system_t& system, packer_t& root) {
    const turn_record_t& turn = system.turn;
    root.put_string("turn");
    packer_t values(root);
    values.put_uint32(turn.first_counter);
    values.put_uint32(turn.second_counter);
    values.put_bool(turn.first_flag);
    values.put_bool(turn.second_flag);
    values.put_uint32(system.miasma.player_turns);
    values.put_uint32(turn.driver_counters[0]);
    values.put_uint32(turn.driver_counters[1]);
    values.put_uint32(system.miasma.uncounted_turns);
}

// Positional like "turn", with read_general as its reader at indexes 0 to 11. The cell is stored
// unsigned, so a cell of -1 goes out as 0xFFFFFFFF and comes back as -1.
void write_general(const system_t& system, packer_t& root) {
    const floor_state_t& state = system.floor_state;
    root.put_string("general");
    packer_t values(root);
    values.put_uint32(static_cast<std::uint32_t>(system.player_cell));
    values.put_int32(system.turn.driver_flag);
    values.put_int32(system.turn.gauge_counter);
    values.put_int32(system.mutant_reserved);
    values.put_uint32(state.words[2]);
    values.put_bool(system.zako_reserved);
    values.put_bool(system.turn.event_flag);
    values.put_int32(state.first_value);
    values.put_bool(state.byte_value);
    values.put_uint32(state.words[3]);
    values.put_int32(state.second_value);
    values.put_uint32(system.floor_effect.word);
}

// An absent record or an empty entry list writes no key, and the reader then leaves that part of
// the floor state as it was.
void write_floor_records(const floor_state_t& state, packer_t& root) {
    if (!state.entries.empty()) {
        root.put_string("gacnd");
        packer_t both(root);
        {
            // The entries become two parallel arrays: (5, 1) and (9, 3) are written as [5, 9] and
            // [1, 3]. The inner scope ends the first array before the second opens in the same
            // parent.
            packer_t keys(both);
            for (const auto& [key, flags] : state.entries) keys.put_int32(key);
        }
        packer_t flags(both);
        for (const auto& [key, value] : state.entries) flags.put_uint32(value);
    }
    const auto indicator = [&root](const char* key, const indicator_record_t& record) {
        root.put_string(key);
        packer_t values(root);
        values.put_int32(record.level);
        values.put_float(record.factor);
        values.put_int32(record.extra);
    };
    if (state.alert) indicator("alert", *state.alert);
    if (state.anacoustic) indicator("anacoustic", *state.anacoustic);
    if (state.loss) {
        root.put_string("loss");
        packer_t values(root);
        values.put_int32(state.loss->level);
    }
}

// An empty set writes no key, which the reader treats as nothing to insert.
void write_int_set(const char* key, const std::set<std::int32_t>& values, packer_t& root) {
    if (values.empty()) return;
    root.put_string(key);
    packer_t array(root);
    for (const std::int32_t value : values) array.put_int32(value);
}

// One 64-bit number holds the engine's state; set_engine splits it into low and high halves on
// loading.
void write_engine(const char* key, const engine64_t& engine, packer_t& root) {
    root.put_string(key);
    root.put_uint64(engine.value());
}

// The layout's saved block, written again only when the marks changed; a
// battle without a layout saves empty bytes under the key.
void write_radar(const system_t& system, packer_t& root) {
    root.put_string("radar");
    if (stratum::implement_t* layout = system.floor_holder().layout())
        root.put_binary(layout->saved_block());
    else
        root.put_binary({});
}

}  // namespace

// The type decides which load rebuild_layout repeats: 1 by rank, 2 by size. With another type
// neither rank nor size is written, and they read back as 0.
void write_stratum_source(const stratum_source_t& source, packer_t& scope) {
    scope.put_string("type");
    scope.put_int32(source.type);
    scope.put_string("ver");
    scope.put_int32(source.ver);
    scope.put_string("name");
    scope.put_string(
        std::string_view(source.name.c_str(), static_cast<std::size_t>(source.name.length())));
    if (source.type == 1) {
        scope.put_string("rank");
        scope.put_int32(source.rank);
    } else if (source.type == 2) {
        scope.put_string("x");
        scope.put_int32(source.x);
        scope.put_string("z");
        scope.put_int32(source.z);
    }
}

// Reads every key whatever the type, so those the writer left out become 0. The sizes are narrowed
// to 16 bits.
stratum_source_t read_stratum_source(const doc_node_t& object) {
    stratum_source_t source;
    source.type = doc_get_int(object.member("type")).value_or(0);
    source.ver = doc_get_int(object.member("ver")).value_or(0);
    const std::string name = doc_get_text(object.member("name")).value_or(std::string());
    source.name = basic_string_t<char>(name.c_str(), static_cast<std::int32_t>(name.size()));
    source.rank = doc_get_int(object.member("rank")).value_or(0);
    source.x = static_cast<std::int16_t>(doc_get_int(object.member("x")).value_or(0));
    source.z = static_cast<std::int16_t>(doc_get_int(object.member("z")).value_or(0));
    return source;
}

// Each key must be followed at once by its value, since both go into the same open map. The reader
// looks keys up by name, but inside the arrays the position alone tells what a value is.
bool write_record(system_t& system, packer_t& root) {
    const floor_state_t& state = system.floor_state;
    write_turn(system, root);
    write_general(system, root);
    write_floor_records(state, root);
    // These are unit ids of the battle being saved; translate_references turns them into the new
    // ids on loading.
    if (system.hi) {
        root.put_string("hi");
        packer_t values(root);
        for (const std::int32_t id : *system.hi) values.put_int32(id);
    }
    write_radar(system, root);
    root.put_string("result");
    root.put_binary(data::sections().result.bytes());
    write_int_set("lyki", system.lyki, root);
    write_int_set("lyriki", system.lyriki, root);
    if (state.darkness) {
        root.put_string("dkfh");
        packer_t values(root);
        values.put_float(state.darkness->darkness);
    }
    if (state.stw) {
        root.put_string("stw");
        packer_t values(root);
        values.put_int32(state.stw->level);
    }
    root.put_string("seeds");
    // Each word goes out lowest byte first, whatever the machine: 0x01020304 becomes 04 03 02 01.
    // read_engines accepts exactly 16 bytes, that is, four words.
    std::vector<std::uint8_t> seed_bytes;
    for (const std::uint32_t word : system.seed)
        for (int shift = 0; shift < 32; shift += 8)
            seed_bytes.push_back(static_cast<std::uint8_t>(word >> shift));
    root.put_binary(seed_bytes);
    write_engine("reloc", system.reloc, root);
    write_engine("rlocate", system.rlocate, root);
    write_engine("ritem", system.ritem, root);
    write_engine("rtrap", system.rtrap, root);
    write_engine("rbomb", system.rbomb, root);
    // Only the two engine states are saved. The reader builds the distributer anew and then puts
    // these states into it.
    if (system.renemy) {
        root.put_string("renemy");
        packer_t engines(root);
        engines.put_uint64(system.renemy->engine.value());
        engines.put_uint64(system.renemy->hit_engine.value());
    }
    {
        // The engines are told apart by position alone, so their order in racqs is part of the
        // save.
        root.put_string("racqs");
        packer_t engines(root);
        for (const engine64_t& engine : system.racqs) engines.put_uint64(engine.value());
    }
    // Without this key rebuild_layout loads nothing.
    if (system.stratum_source) {
        root.put_string("stratum");
        packer_t object(root, packer_t::root_t::map);
        write_stratum_source(*system.stratum_source, object);
    }
    // Writes through the raw writer into the still open root map, from which take_marked reads the
    // marks back.
    system.ui().implement().save_marked(root.writer());
    {
        // The scope closes the units array before "lowers" is written to the root.
        root.put_string("units");
        packer_t records(root);
        // The map key is not written here; the reader takes the old id from the "unit" value of
        // each record.
        for (const auto& [id, object] : system.units) {
            packer_t record(records, packer_t::root_t::map);
            save_object(*object, record);
        }
    }
    root.put_string("lowers");
    packer_t records(root);
    for (const auto& [cell, object] : system.lowers.entries()) {
        packer_t record(records, packer_t::root_t::map);
        save_object(*object, record);
    }
    return true;
}

}  // namespace vessik::battle
