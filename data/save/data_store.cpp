// The game data store: its sections, the save writer and the save reader.
#include "data/save/data_store.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "data/items/item_ops.h"
#include "data/items/item_selection.h"
#include "data/items/storage_settings.h"
#include "data/rules/config.h"
#include "data/rules/game_style.h"
#include "data/rules/keyed_engines.h"
#include "data/rules/unit_passives.h"
#include "data/save/game_data_reset.h"
#include "data/save/script_vars.h"
#include "vlib/doc_reader.h"

namespace vessik::data {
namespace {

// Holds every section by value except the three records made on first use, whose null pointers
// mean that there is nothing to save.
data_sections_t g_sections;

class idle_battle_t final : public running_battle_i {
public:
    // False here makes data_save_writer leave out the "battle" key.
    bool floor_ready() override { return false; }
    bool write_save(packer_t&) override { return false; }
    bool exists() override { return false; }
    bool set_active_player(std::int32_t) override { return false; }
    bool place_player(std::int32_t, std::int32_t, std::int32_t, bool) override { return false; }
    bool boss_alive() override { return false; }
    void refresh_mp() override {}
    std::uint32_t floor_value() override { return 0; }
    void start_floor() override {}
    // Never asked: no battle exists.
    equipment_engines_t& equipment_engines() override { return auto_roll_engines(); }
};
idle_battle_t g_idle_battle;
// Starts on the idle battle, so the writer can call through the pointer without a null check
// before a battle is registered.
core::seam_t<running_battle_i> g_battle{"data running battle", &g_idle_battle};

// Each section is a finished document of its own, stored as one binary value. That is why an
// unchanged section can be copied into the save without encoding it again.
void put_section_bytes(packer_t& map, std::string_view key,
                       const std::vector<std::uint8_t>& bytes) {
    map.put_string(key);
    map.put_binary(bytes);
}

// The values have no keys: decode_inf reads them back by position, 0 to 4, so their order is part
// of the save format.
void encode_inf(packer_t& map) {
    const game_style_t& style = game_style();
    map.put_string("inf");
    packer_t inf(map);
    inf.put_bool(style.maze_rank > 0);
    inf.put_int32(style.maze_param);
    inf.put_int32(style.maze_rank);
    inf.put_int32(style.game_style);
    inf.put_bool(style.maze_flag != 0);
}

// Each element may be missing and then falls back to 0 or false, so a shorter array still loads.
void decode_inf(const doc_node_t& inf) {
    const std::int32_t style = doc_get_int(inf.at(3)).value_or(0);
    // The integer at 2 wins; the flag at 0 counts only when that integer is missing. An array
    // holding just true gives rank 1, while true with a stored rank of 3 gives 3.
    const std::int32_t rank =
        doc_get_int(inf.at(2)).value_or(doc_get_bool(inf.at(0)).value_or(false) ? 1 : 0);
    const std::int32_t param = doc_get_int(inf.at(1)).value_or(0);
    const bool flag = doc_get_bool(inf.at(4)).value_or(false);
    set_game_style(style, rank, param, flag);
}

// A loaded section's bytes: those under `key`, empty when it is absent.
template <typename Value>
void install_section(const doc_node_t& root, std::string_view key,
                     cached_section_t<Value>& section) {
    // An absent key still marks the section's bytes as valid, only empty. The first read then
    // starts from the section's start value, and a save before any change writes the empty bytes
    // back.
    const std::span<const std::uint8_t> bytes = doc_get_bytes(root, key);
    section.set_stored_bytes(bytes.data(), bytes.data() + bytes.size());
}

// Lets the file layer reach the free function data_save_writer through its interface.
class store_writer_t final : public data_save_writer_i {
public:
    bool write_save_record(std::vector<std::uint8_t>& buffer) override {
        return data_save_writer(buffer);
    }
};
store_writer_t g_writer;

}  // namespace

data_sections_t& sections() {
    return g_sections;
}

cached_section_t<status_value_t>& status_instance() {
    // Merely asking for the record creates it, and from then on it is saved. Code that only wants
    // to know whether it exists must test the pointer in sections() instead.
    if (!g_sections.status)
        g_sections.status = std::make_unique<cached_section_t<status_value_t>>();
    return *g_sections.status;
}

cached_section_t<dungeon_t>& dungeon_instance() {
    if (!g_sections.dungeon) g_sections.dungeon = std::make_unique<cached_section_t<dungeon_t>>();
    return *g_sections.dungeon;
}

void replace_dungeon(std::unique_ptr<cached_section_t<dungeon_t>> record) {
    // References obtained from dungeon_instance() before this call dangle afterwards.
    g_sections.dungeon = std::move(record);
}

dung2_value_t& dung2_instance() {
    if (!g_sections.dung2) g_sections.dung2 = std::make_unique<dung2_value_t>();
    return *g_sections.dung2;
}

// Calling bytes() on a section encodes it only when stale, so a save costs little when few
// sections changed. The document is added after whatever `out` already holds.
bool data_save_writer(std::vector<std::uint8_t>& out) {
    data_sections_t& s = g_sections;
    packer_t map(packer_t::root_t::map);
    encode_inf(map);
    for_each_cached_section_before_records(s, [&](std::string_view key, auto& section) {
        put_section_bytes(map, key, section.bytes());
    });
    if (s.status) put_section_bytes(map, "status", s.status->bytes());
    if (s.dungeon) {
        // A stale identification map makes the record's bytes stale too.
        if (s.dungeon->decoded() && s.dungeon->get().identify.stale()) s.dungeon->mark_changed();
        put_section_bytes(map, "dungeon", s.dungeon->bytes());
    }
    // This record has no cached bytes, so it is encoded straight into a nested scope on each save.
    if (s.dung2) {
        map.put_string("dung2");
        packer_t dung2(map);
        encode_dung2(*s.dung2, dung2);
    }
    put_section_bytes(map, "result", s.result.bytes());
    running_battle_i* battle = g_battle.get();
    if (battle->floor_ready()) {
        // The battle writes into a map of its own, so when write_save returns false no
        // half-written "battle" entry reaches the document.
        packer_t battle_map(packer_t::root_t::map);
        if (battle->write_save(battle_map)) put_section_bytes(map, "battle", battle_map.finish());
    }
    map.finish_append(out);
    return true;
}

bool data_save_reader(const std::uint8_t* begin, const std::uint8_t* end) {
    // The reset comes before the document is opened, so a failed load leaves a reset store and not
    // the previous player's data.
    reset_game_data();
    const std::uint8_t* pos = begin;
    const doc_node_t root = doc_open(pos, end, false);
    if (!root.is_object()) return false;
    data_sections_t& s = g_sections;
    // Unlike the cached sections, "inf" and "dung2" are decoded right away; without an "inf" the
    // game style stays as the reset left it.
    const doc_node_t inf = doc_get_container(root, "inf");
    if (!inf.empty()) decode_inf(inf);
    for_each_cached_section_before_records(s, [&](std::string_view key, auto& section) {
        if (key == "cvalet")
            load_cvalet(root);
        else
            install_section(root, key, section);
    });
    // The records are made only for stored bytes; absent or empty ones
    // stay absent.
    if (const auto status = doc_get_bytes(root, "status"); !status.empty())
        status_instance().set_stored_bytes(status.data(), status.data() + status.size());
    if (const auto dungeon = doc_get_bytes(root, "dungeon"); !dungeon.empty())
        dungeon_instance().set_stored_bytes(dungeon.data(), dungeon.data() + dungeon.size());
    const doc_node_t dung2 = doc_get_container(root, "dung2");
    if (!dung2.empty()) decode_dung2(dung2, dung2_instance());
    install_section(root, "result", s.result);
    const auto battle = doc_get_bytes(root, "battle");
    // Kept undecoded; assigning also drops the bytes of an earlier load when the key is absent.
    s.battle.assign(battle.begin(), battle.end());
    return true;
}

void load_cvalet(const doc_node_t& document) {
    install_section(document, "cvalet", g_sections.cvalet);
}

void reset_sections() {
    data_sections_t& s = g_sections;
    // Each reset leaves a decoded value with stale bytes, so the next save encodes all of these
    // sections.
    s.ivalue.reset();
    s.fvalue.reset();
    s.svalue.reset();
    keyed_engines().clear();
    // The bag starts without a count limit until a script sets one
    // (DAT_SetItemLimit): entry 15 of the battle configuration is the trade
    // rate of the items that are not equipment, not a count. Storage takes
    // the base size of the storage settings the scripts gave (the bag's
    // while they gave none); the delivery box has none.
    const std::uint32_t bag_limit = kNoItemLimit;
    // The settings are asked of the scripts here when they are due (the
    // start, and after every game data reset).
    const storage_settings_t storage = storage_settings();
    s.items.reset(item_list_value_t{{}, bag_limit});
    // A valid base of 50 gives a limit of 50, and a negative base gives 0 instead of wrapping to a
    // huge unsigned number.
    s.strage.reset(item_list_value_t{
        {}, storage.valid ? static_cast<std::uint32_t>(std::max(storage.base, 0)) : bag_limit});
    s.delivery.reset(delivery_list_value_t{});
    s.notimport.reset();
    s.build.reset();
    item_selection().clear();
    s.shortcut.reset();
    s.bexp.reset();
    s.kill.reset();
    s.dvalet.reset();
    s.avalet.reset();
    s.cvalet.reset();
    s.vyriki.reset();
    s.ryriki.reset();
    s.exist.reset();
    s.pc.reset();
    invalidate_items();
    release_passive_caches();
    // The rolls are started by hand because reset() marks the value as decoded, and get() calls
    // start_section only for a value that is not.
    drop_rolls_t rolls;
    start_section(rolls);
    s.rdrp.reset(rolls);
    s.result.reset();
    // These starting values must be set after the "ivalue" reset above, which would wipe them.
    set_ivalue(13, 1);
    set_ivalue(5, 2);
    set_ivalue(14, battle_config().get_int(2, 1));
}

void reset_result() {
    g_sections.result.reset();
    invalidate_items();
}

void clear_data_store_for_testing() {
    // Assigning a fresh struct also drops the records made on first use, which reset_sections
    // leaves alone. The registered battle is not touched.
    g_sections = data_sections_t{};
    release_passive_caches();
    reset_game_style();
    item_selection().clear();
}

data_save_writer_i& data_store_save_writer() {
    return g_writer;
}

// Only the pointer is handed over, so the battle must stay alive for as long as it is registered.
void set_running_battle(running_battle_i* battle) {
    g_battle.set(battle);
}

running_battle_i* running_battle() {
    return g_battle.get();
}

const core::seam_base_t& running_battle_seam() {
    return g_battle;
}

}  // namespace vessik::data
