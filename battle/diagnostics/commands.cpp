// The diagnostic commands' order of tests and the commands that end the
// battle, dump it, switch saving and add things to the floor.
#include "battle/diagnostics/commands.h"

#include <optional>
#include <string>

#include "app/shell_sound.h"
#include "battle/acts/act_builder.h"
#include "battle/acts/presentation_builders.h"
#include "battle/diagnostics/command_context.h"
#include "battle/diagnostics/command_state.h"
#include "battle/diagnostics/floor_description.h"
#include "battle/diagnostics/state_dump.h"
#include "battle/diagnostics/unit_actions.h"
#include "battle/driver/floor_exits.h"
#include "battle/system/floor_attributes.h"
#include "battle/system/initial_items.h"
#include "battle/system/reference_floors.h"
#include "battle/system/system.h"
#include "battle/units/floor_items.h"
#include "battle/units/floor_objects.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "core/input_device.h"
#include "core/key_assignment.h"
#include "core/log.h"
#include "core/skip_input.h"
#include "core/suicider.h"
#include "core/typed_word.h"
#include "data/keys/key_input.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "dungeon/grid.h"
#include "dungeon/layout.h"
#include "interface/commands/implement.h"

namespace vessik::battle::diagnostics {
namespace {

// Tests the words typed into the window against a fixed order of commands and carries out those
// that match. While the Applications key is up, only the latched level keys and the quick exit are
// tested. With it held, a command that ends the battle writes the shared result record, removes
// the driver and returns true, which must travel up to the driver's step unchanged. The other
// commands change the system or play an order list through the interface, and let the later tests
// run in the same call. One context per call carries driver, input and system to the handlers.
constexpr int kEscapeKey = 0x1B;
constexpr int kRightButtonKey = 0x02;
constexpr int kPadButton2 = 1;  // index of pad button 2
// The fruit "sweetfruit" lays at the player's feet.
constexpr std::int32_t kSweetFruit = 0x06000004;
constexpr std::uint32_t kBossFlag = 0x0200;

// The floor's exit: the result its first exit would leave.
data::result_record_t exit_result(system_t& system) {
    return floor_exit_result(system);
}

// Needs at least 1.0 HP, so a flagged unit left with a fraction such as 0.4 counts as down.
// Entries of the unit table that are not units fail the cast and are skipped.
bool boss_standing(const system_t& system) {
    for (const auto& [id, object] : system.units) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
        if (unit != nullptr && (unit->flags() & kBossFlag) != 0 && unit->hp() >= 1.0) return true;
    }
    return false;
}

bool map_revealed_by_dungeon() {
    return (data::dungeon_instance().get().floor_value & kRevealsMap) != 0;
}

// The floor objects' markers follow the floor at once.
void refresh_markers_now(system_t& system) {
    bool flag = map_revealed_by_dungeon();
    system.ui().implement().refresh_markers(flag);
}

// Steps 5 and 6 of the order: the commands that end the battle.
bool ending_commands(const command_context_t& c) {
    struct ending_t {
        const char* word;
        std::int32_t kind;
        std::int32_t value;
        const char* tag;
    };
    static constexpr ending_t kEndings[] = {
        {"lose", 3, 0, "@LOSE"},
        {"esc", 1, 0, "@ESC"},
        {"out", 2, 0, "@OUT"},
        {"next", 4, kNextFloor, "@NEXT"},
    };
    // The first row that matches wins. By then end_command has used the input, played the sound
    // and written kind and value, so only the log line and the removal remain here.
    for (const ending_t& ending : kEndings) {
        if (!end_command(c.driver, c.state, ending.word, ending.kind, ending.value)) continue;
        c.log(ending.tag);
        // Replaces the 0 that end_command stored from the table. The boss flag it recorded for
        // kind 3 stays as it is.
        if (ending.kind == 3) data::sections().result.change().value = kNextFloor;
        c.remove_driver();
        return true;
    }
    return false;
}

// "win": the floor's exit result, else every enemy defeated. True when the
// driver was removed.
bool win_command(const command_context_t& c) {
    if (!debugdraw::typed_word("win")) return false;
    // A result of -1 means that no exit offers one, and the battle's own result is then left
    // untouched.
    if (const data::result_record_t exit = exit_result(c.system); exit.result != -1) {
        data::result_record_t& result = data::sections().result.change();
        result.result = exit.result;
        result.value = exit.value;
        result.flag = exit.flag;
    }
    // battle_state_dump lets commands run only while the result is -1, so another value here comes
    // from the exit copied just above.
    if (data::result_section().result != -1) {
        c.log("@WIN");
        c.consume();
        c.play("se001");
        c.remove_driver();
        return true;
    }
    // Without an exit result the battle goes on: the driver stays, false is returned, and the
    // remaining commands of this call are still tested. An empty list means there was nothing to
    // defeat and is answered as a refusal.
    const act::act_list_t orders = logic::defeat_all_enemies(c.system);
    if (orders.empty()) {
        c.play("se003");
        return false;
    }
    c.log("@WIN massacre");
    act::play_orders(c.system.ui(), orders);
    c.play("se001");
    return false;
}

void save_command(const command_context_t& c) {
    if (!debugdraw::typed_word("save")) return;
    // Refuses before the switch is touched, so an earlier setting survives the refusal.
    if (c.system.save_disabled) {
        c.play("se003");
        return;
    }
    int& override_ = save_override();
    override_ = override_ == 0 ? 1 : 0;
    c.play(override_ == 1 ? "se001" : "se002");
    // Read after the switch, so the line tells the new state. The blank after "on" gives both tags
    // the same length.
    c.log(override_ == 1 ? "@SAVE on " : "@SAVE off");
}

void refresh_command(const command_context_t& c) {
    if (!debugdraw::typed_word("refresh")) return;
    c.log("@REFRESH");
    c.play("se001");
    // One list gathers the orders of the player and then of the units, so that they are played
    // together in a single call, or not at all when nothing changed.
    act::act_list_t orders;
    if (const auto player = active_player(c.system)) refresh_unit_passives(*player, orders);
    for (const auto& [id, object] : c.system.units)
        if (auto* unit = dynamic_cast<unit::unit_t*>(object.get()))
            refresh_unit_passives(*unit, orders);
    if (!orders.empty()) act::play_orders(c.system.ui(), orders);
}

void sweetfruit_command(const command_context_t& c) {
    if (!debugdraw::typed_word("sweetfruit")) return;
    c.log("@SWEETFRUIT");
    const auto player = active_player(c.system);
    const info::unitinf_t record = info::find_unitinf(kSweetFruit);
    if (player && record) {
        const data::item_t item = data::item_t::make(record.bytes(), 0);
        const unit::cell_t cell{player->area().x0, player->area().y0};
        // The input is used only once the item lies on the floor. A missing player, a missing
        // record or an add_item without an object all fall through to the refusal sound.
        if (add_item(c.system, record, cell, kInitialItem, item, nullptr).object) {
            refresh_markers_now(c.system);
            c.consume();
            c.play("se001");
            return;
        }
    }
    c.play("se003");
}

void floor_contents_commands(const command_context_t& c) {
    // At most one of the two acts per call: "trp" is not even tested once "itm" has matched.
    const bool items = debugdraw::typed_word("itm");
    const bool trap = !items && debugdraw::typed_word("trp");
    if (!items && !trap) return;
    if (items) {
        c.log("@ITM");
        add_initial_items(c.system, true);
    } else {
        c.log("@TRP");
        add_trap(c.system, trap_floor(c.system), 1, false, false, false, nullptr);
    }
    refresh_markers_now(c.system);
    c.consume();
    c.play("se001");
}

// "route" finds the way from the player to the pointed cell; its cells go
// to the log only.
void route_command(const command_context_t& c) {
    if (!debugdraw::typed_word("route")) return;
    const auto player = active_player(c.system);
    if (!player) return;
    c.log("@ROUTE");
    if (const stratum::implement_t* layout = c.system.floor_holder().layout()) {
        const stratum::grid_no from = stratum::grid_index({player->area().x0, player->area().y0});
        const stratum::grid_no to = stratum::grid_index(c.driver.focus.cell);
        std::string cells;
        // An index of -1 stands for no grid cell. The search is then skipped and the logged line
        // stays empty.
        if (from != -1 && to != -1) {
            for (const stratum::grid_no cell : layout->route(from, to, {})) {
                const stratum::point_t point = stratum::grid_from_index(cell);
                // Cells (3,4) and (4,4) give "(3,4), (4,4), ", with the separator kept after the
                // last one.
                cells += '(' + std::to_string(point.x) + ',' + std::to_string(point.y) + "), ";
            }
        }
        // Taken only after the route is found and its text built, so the log is not held during
        // the search.
        std::lock_guard lock(LOG::get_lock());
        LOG::get_logstream() << cells << log_endl;
    }
    c.consume();
    c.play("se001");
}

// The level-key latch is the floor state's one byte (saved with the
// battle): once "lvu" or "lvd" was used, "uu" and "nn" work without the
// Applications key for the rest of the battle.
bool level_keys_latched(const system_t& system) {
    return system.floor_state.byte_value;
}

void latch_level_keys(system_t& system) {
    system.floor_state.byte_value = true;
}

// The quick exit is allowed by the battle's start flag, the script's
// _BTL_Initialize argument.
bool quick_exit_enabled(const system_t& system) {
    return system.init_flag;
}

bool newly_pressed_quit() {
    if (data::key_pressed(kEscapeKey) || data::key_pressed(kRightButtonKey)) return true;
    // The pad button counts only while no mouse capture flag is set; the two keys above are not
    // bound by that.
    return core::pad_button_pressed(kPadButton2) && mouse_capture_flags() == 0;
}

bool quick_exit(const command_context_t& c) {
    if (!quick_exit_enabled(c.system) || !newly_pressed_quit()) return false;
    c.consume();
    c.play("se002");
    // The same result kind as "esc", but value and flag keep what they held.
    data::sections().result.change().result = 1;
    c.remove_driver();
    return true;
}

}  // namespace

void command_context_t::log(const char* tag) const {
    floor_info_text(system, tag);
}

void command_context_t::play(const char* name) {
    app::shell_sound().play_system_sound(name);
}

void command_context_t::remove_driver() const {
    node_suicide(&driver);
}

bool end_command(main_t& driver, const inputter::state_t& state, const char* word,
                 std::int32_t kind, std::int32_t value) {
    if (!debugdraw::typed_word(word)) return false;
    state.consume();
    command_context_t::play("se001");
    data::result_record_t& result = data::sections().result.change();
    result.result = kind;
    result.value = value;
    // The flag is written for a defeat only; for other kinds it keeps its former value.
    if (kind == 3) result.flag = boss_standing(driver.system()) ? 1 : 0;
    return true;
}

bool battle_state_dump(main_t& driver, const inputter::state_t& state) {
    // A result other than -1 means the battle's end is already decided, so no later command can
    // overwrite it.
    if (!driver.player_phase() || !state.available() || data::result_section().result != -1)
        return false;
    const command_context_t c{driver, state, driver.system()};

    if (!debugdraw::applications_key_held()) {
        if (level_keys_latched(c.system)) {
            // One level step per call at most, since "nn" is tested only when "uu" did not match.
            if (debugdraw::typed_word("uu"))
                change_level(c, 1, "@UU");
            else if (debugdraw::typed_word("nn"))
                change_level(c, -1, "@NN");
        }
        return quick_exit(c);
    }

    // Empty means no jump was typed and the tests go on. A refused jump holds false and still ends
    // the call here, so neither the later words nor the quick exit are tested.
    if (const std::optional<bool> jumped = floor_jump(c)) return *jumped;
    if (debugdraw::typed_word("log")) {
        dump_battle_state(c.system);
        return false;
    }
    if (ending_commands(c)) return true;
    if (win_command(c)) return true;
    save_command(c);
    reveal_switches(c);
    refresh_command(c);

    // Only noted here and carried out near the end, after raise_levels and the level steps below,
    // so that the party is refilled at the levels it has then reached.
    bool restore = false;
    if (debugdraw::typed_word("cure")) {
        c.log("@CURE");
        restore = true;
    } else if (debugdraw::typed_word("full")) {
        c.log("@FULL");
        raise_levels(c);
        restore = true;
    }
    party_value_commands(c);
    sweetfruit_command(c);
    floor_contents_commands(c);
    route_command(c);

    if (debugdraw::typed_word("lvu")) {
        // Latched before the level is moved, so "uu" and "nn" become available even where the
        // dungeon fixes the level.
        latch_level_keys(c.system);
        change_level(c, 1, "@LVU");
    } else if (debugdraw::typed_word("lvd")) {
        latch_level_keys(c.system);
        change_level(c, -1, "@LVD");
    }
    if (restore) restore_party(c);
    return quick_exit(c);
}

}  // namespace vessik::battle::diagnostics
