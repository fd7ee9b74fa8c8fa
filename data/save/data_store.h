// The game data store: the player's progress as 25 save sections, each kept
// as its decoded value and its last encoded bytes (cached_section_t). A save
// writes one map document of the sections in a fixed order, re-encoding
// only the sections that changed; a load copies each section's bytes and
// leaves the decoding to the first read. One process-wide store, main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/seam.h"
#include "data/records/dungeon_record.h"
#include "data/save/cached_section.h"
#include "data/save/save_record.h"
#include "data/save/save_record_status.h"
#include "vlib/doc_node.h"
#include "vlib/file_access.h"

namespace vessik::data {

struct equipment_engines_t;

struct data_sections_t {
    cached_section_t<ivalue_vector_t> ivalue;
    cached_section_t<fvalue_vector_t> fvalue;
    cached_section_t<svalue_vector_t> svalue;
    cached_section_t<pc_record_t> pc;
    cached_section_t<id_set_value_t> exist;
    cached_section_t<valet_map_t> dvalet;
    cached_section_t<id_set_value_t> avalet;
    cached_section_t<id_value_map_value_t> cvalet;
    cached_section_t<id_value_map_value_t> vyriki;
    cached_section_t<id_value_map_value_t> ryriki;
    cached_section_t<drop_rolls_t> rdrp;
    cached_section_t<item_list_value_t> items;
    cached_section_t<item_list_value_t> strage;
    cached_section_t<delivery_list_value_t> delivery;
    cached_section_t<id_set_value_t> notimport;
    cached_section_t<build_map_t> build;
    cached_section_t<shortcut_table_t> shortcut;
    cached_section_t<id_set_value_t> kill;
    cached_section_t<id_value_map_value_t> bexp;
    cached_section_t<result_record_t> result;
    // Records made on first use; absent ones are not saved.
    std::unique_ptr<cached_section_t<status_value_t>> status;
    std::unique_ptr<cached_section_t<dungeon_t>> dungeon;
    std::unique_ptr<dung2_value_t> dung2;
    // The battle system's own saved state.
    std::vector<std::uint8_t> battle;
};

data_sections_t& sections();

// Calls visit(key, section) for the cached sections written before the
// records made on first use, in writing order.
template <typename Visit>
void for_each_cached_section_before_records(data_sections_t& s, Visit&& visit) {
    visit("ivalue", s.ivalue);
    visit("fvalue", s.fvalue);
    visit("svalue", s.svalue);
    visit("pc", s.pc);
    visit("exist", s.exist);
    visit("dvalet", s.dvalet);
    visit("avalet", s.avalet);
    visit("cvalet", s.cvalet);
    visit("vyriki", s.vyriki);
    visit("ryriki", s.ryriki);
    visit("rdrp", s.rdrp);
    visit("items", s.items);
    visit("strage", s.strage);
    visit("delivery", s.delivery);
    visit("notimport", s.notimport);
    visit("build", s.build);
    visit("shortcut", s.shortcut);
    visit("kill", s.kill);
    visit("bexp", s.bexp);
}
// The same for every cached section ("result" last).
template <typename Visit>
void for_each_cached_section(data_sections_t& s, Visit&& visit) {
    for_each_cached_section_before_records(s, visit);
    visit("result", s.result);
}

// Shortcuts to the decoded values of the sections the scripts and the camp
// share.
inline ivalue_vector_t& ivalue_section() {
    return sections().ivalue.get();
}
inline fvalue_vector_t& fvalue_section() {
    return sections().fvalue.get();
}
inline svalue_vector_t& svalue_section() {
    return sections().svalue.get();
}
inline pc_record_t& pc_section() {
    return sections().pc.get();
}
inline id_set_value_t& exist_section() {
    return sections().exist.get();
}
inline valet_map_t& dvalet_section() {
    return sections().dvalet.get();
}
inline id_set_value_t& notimport_section() {
    return sections().notimport.get();
}
inline build_map_t& build_section() {
    return sections().build.get();
}
inline shortcut_table_t& shortcut_section() {
    return sections().shortcut.get();
}
inline result_record_t& result_section() {
    return sections().result.get();
}
inline drop_rolls_t& drop_roll_state() {
    return sections().rdrp.get();
}
// The store's flag byte that the choice menus read (the "result" record's
// flag byte): a new choice menu gets its game-data flag while it is set.
inline bool game_data_flag() {
    return result_section().flag != 0;
}
// The value stored under `key` in a hash registry of the store, or null.
template <typename Registry, typename Key>
auto* registry_find(Registry& registry, const Key& key) {
    const auto found = registry.find(key);
    return found == registry.end() ? nullptr : &found->second;
}
// The value stored for `id` in an ordered map by id, or null.
template <typename Map>
auto* id_map_find(Map& map, std::int32_t id) {
    return registry_find(map, id);
}
// The records made on first use.
cached_section_t<status_value_t>& status_instance();
// The expedition's record, seeded from the game seed on first use.
cached_section_t<dungeon_t>& dungeon_instance();
// Replaces the expedition's record (null: none); the old one is destroyed.
void replace_dungeon(std::unique_ptr<cached_section_t<dungeon_t>> record);
dung2_value_t& dung2_instance();

// Appends the game data document to `out`; true.
bool data_save_writer(std::vector<std::uint8_t>& out);
// Installs the "cvalet" bytes of a read save document's map into its
// section (empty bytes when the key is absent); the reader calls it.
void load_cvalet(const doc_node_t& document);
// Resets the game data, then installs the sections of the document in
// `bytes`; false when its root is not a map (the store stays reset).
bool data_save_reader(const std::uint8_t* begin, const std::uint8_t* end);

// Empties every section for a new game; every section ends decoded with
// stale bytes.
void reset_sections();
// No battle result yet (-1, 0, 0, 0), decoded and stale.
void reset_result();
// The program's start: nothing decoded, nothing stored (tests).
void clear_data_store_for_testing();

// The save writer that the file layer's save sections call.
data_save_writer_i& data_store_save_writer();

// What the store needs of the running battle, which the battle system
// registers when it exists. Idle: no battle.
class running_battle_i {
public:
    virtual ~running_battle_i() = default;
    // True when a battle object exists and its floor is set up.
    virtual bool floor_ready() = 0;
    // Writes the battle's state into the open map scope; true when written.
    virtual bool write_save(packer_t& map_scope) = 0;
    // True while a battle object exists, its floor set up or not.
    virtual bool exists() = 0;
    // Makes the player character active in the battle and in "ivalue" 0;
    // false when the battle refuses.
    virtual bool set_active_player(std::int32_t id) = 0;
    // Places the active player (coordinates already shifted; 0x80000000:
    // none); false when the set-up fails.
    virtual bool place_player(std::int32_t x, std::int32_t z, std::int32_t direction,
                              bool flag) = 0;
    // Whether some unit marked as boss has at least 1 hit point.
    virtual bool boss_alive() = 0;
    // Shows the active player's new MP.
    virtual void refresh_mp() = 0;
    // The floor's attribute flags, which the expedition record copies.
    virtual std::uint32_t floor_value() = 0;
    // The battle's two start-up steps of a new floor.
    virtual void start_floor() = 0;
    // The battle's own engine holder of equipment rolls, which the scripts'
    // re-rolls draw from while the battle exists.
    virtual equipment_engines_t& equipment_engines() = 0;
};
void set_running_battle(running_battle_i* battle);
running_battle_i* running_battle();
const core::seam_base_t& running_battle_seam();

}  // namespace vessik::data
