// battle::system_t: the battle, a stepping scene core that owns everything
// on the current floor (units and floor objects by shared pointers), the
// floor's description, effect, state and layout, the battle seed and its
// engines, the screen interface, and a weak reference to the battle
// driver. One exists at a time, held by the body of the static battle
// process object; script functions find it there.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "battle/logic/skill_queues.h"
#include "battle/resolver/reaction.h"
#include "battle/system/distributer.h"
#include "battle/system/floor_records.h"
#include "battle/system/miasma.h"
#include "battle/system/seeding.h"
#include "battle/units/lower_index.h"
#include "battle/units/path_log.h"
#include "battle/units/unit_object.h"
#include "battle/view/view_bookkeeping.h"
#include "core/process_owner.h"
#include "core/scene_core.h"
#include "core/script_requests.h"
#include "data/records/difficulty_record.h"
#include "dungeon/layout_holder.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/commands/interface.h"

namespace vessik::battle {

class main_t;
struct driver_requests_t;
namespace unit {
class player_unit_t;
}

// The enemy-kind distributer.
class race_distributer_t final : public hitcheck_distributer_t<std::int32_t> {};

// The companions by order key; walks are the listener walks.
struct listener_key_t {
    std::uint32_t number = 0;
    bool group = false;
    bool operator<(const listener_key_t& other) const {
        if (group != other.group) return !group;
        return number < other.number;
    }
    bool operator==(const listener_key_t&) const = default;
};
struct listener_map_t {
    std::map<listener_key_t, std::weak_ptr<unit::object_t>> entries;
    std::int32_t walk_counter = 0;
};

class system_t final : public core::stepping::core_t {
public:
    // `init_flag` is the script's _BTL_Initialize argument, `mp_raised`
    // whether the fresh start raised the party's MP.
    system_t(const std::shared_ptr<core::core_t>& self, bool init_flag, bool mp_raised);
    ~system_t() override;

    // 1.0 while the user does not always skip in battles and the driver is
    // idle (the first turn-logic holder is then released); 5.0 otherwise.
    double fast_forward_factor() const override;
    void skipping_changed(bool) override {}
    void on_leave() override {}

    // The floor load from the progress values; the layout of a rank or of a
    // fixed size; the stage through the 3D part.
    bool load_stratum(bool flag);
    bool load_stratum_by_rank(std::int32_t kind, std::int32_t rank,
                              const basic_string_t<char>& name, std::int32_t ver, bool flag);
    bool load_stratum_by_size(std::int32_t x, std::int32_t z, const basic_string_t<char>& name,
                              std::int32_t ver, bool flag);
    bool load_stage_field(const basic_string_t<char>& name, std::int32_t ver, bool flag);
    // A layout made by `builder` (a saved or drawn map), without a stage;
    // false keeps the layout held before.
    bool create_layout(const stratum::layout_builder_t& builder);

    // The floor opening every _BTL_Run plays.
    void open_floor();
    // The first floor start (BTL_Initialized): releases setup_cell.
    void floor_started();
    // Creates the driver when none lives and the party unit does.
    void create_driver(const std::weak_ptr<unit::object_t>& party_unit);
    // True while no driver lives or the driver reports itself idle.
    bool driver_idle() const;
    // Whether a live driver holds a move plan for the player's unit (a unit
    // turn then runs no phases, and the player's steps are marked).
    bool driver_has_plan() const;

    core::scene_3d_t& scene_3d() { return scene_3d_; }
    Interface::interface_t& ui() { return *interface_; }
    const stratum::layout_holder_t& floor_holder() const { return floor_holder_; }
    // True once a floor layout exists.
    bool floor_ready() const { return floor_holder_.layout() != nullptr; }

    info::difficultyinf_t difficulty;
    seed_t seed;
    floor_state_t floor_state;
    std::int32_t serial_counter = 1;
    std::unique_ptr<stratum_source_t> stratum_source;
    std::uint8_t renew_enemies = 0;
    listener_map_t listeners;
    // Companions: object id -> order key; by object id; by companion id.
    std::map<std::uint32_t, listener_key_t> listener_keys;
    std::map<std::uint32_t, std::weak_ptr<unit::object_t>> by_object_id;
    std::map<std::int32_t, std::weak_ptr<unit::object_t>> by_unit_id;
    floor_desc_t floor_desc;
    floor_effect_t floor_effect;
    std::weak_ptr<main_t> driver;
    engine64_t rlocate;
    engine64_t rtrap;
    engine64_t reloc;
    std::unique_ptr<race_distributer_t> renemy;
    std::shared_ptr<int> setup_cell = std::make_shared<int>(0);
    std::shared_ptr<int> opening_cell = std::make_shared<int>(0);
    bool entry_pending;
    bool mp_regenerated;
    std::array<std::uint8_t, 2> started{};
    // The four reference floors, unresolved until asked for.
    std::array<bool, 4> floor_lookups_resolved{};
    std::map<std::uint32_t, std::shared_ptr<unit::object_t>> units;
    // Moves whenever a unit enters or leaves the unit map or changes cell;
    // the turn logic's snapshots compare it. Not saved.
    std::uint32_t unit_map_changes = 0;
    // The units created during the current step, for the turn logic's
    // moved-unit comparison (which empties it). Not saved.
    std::vector<std::weak_ptr<unit::unit_t>> added_units;
    // The reactions the skill resolver queued; the unit turn runs or drops
    // them. Not saved.
    std::deque<std::unique_ptr<logic::reaction_t>> reaction_queue;
    // The ids of units a moving computer unit came to overlap; they take a
    // step of their own before the next phase pass, which empties it. Not
    // saved.
    std::unique_ptr<std::deque<std::uint32_t>> trigger_queue;
    // Whether the valets (0) and the enemies (1) still owe the announcement
    // of their next round; kept across turns. Not saved.
    std::array<bool, 2> extra_pending{true, true};
    // The player's cell when the floor under it was last checked (-1 none):
    // a party step onto a trap elsewhere stops the phases. Not saved.
    std::int32_t last_checked_cell = -1;
    // An object held for the presentation until the next use that acts: the
    // effect resolution moves it into that use's act order as a discard
    // sub-order and clears it (logic::hand_over_pending_discard). Nothing in
    // the battle puts an object here yet. Not saved.
    std::shared_ptr<void> pending_discard;
    engine64_t ritem;
    std::array<engine64_t, 4> racqs;
    engine64_t rbomb;
    bool zako_reserved = false;
    std::int32_t mutant_reserved = 0;
    bool init_flag;
    // Set by the scripts (BTL_DisableSave): the battle's saves do nothing.
    bool save_disabled = false;
    miasma_state_t miasma;
    // Held by the turn logic's first shared working holder; released by
    // the fast-forward factor when the driver is idle.
    mutable std::shared_ptr<void> turn_holder;
    // The last active player found; only a live one answers.
    std::weak_ptr<unit::player_unit_t> active_player_cache;
    // The player's cell number in the turn record; -1 for none.
    std::int32_t player_cell = -1;
    // Sorted cell numbers (compared unsigned) of the object-like units and
    // of the stops that block; absent until first asked for.
    std::optional<std::vector<stratum::grid_no>> object_cells_cache;
    std::optional<std::vector<stratum::grid_no>> stop_cells_cache;
    // Owner of every floor object that is not a unit, by cell.
    lower_index_t lowers;

    // Floor contents. The bosses made on this system, in creation order;
    // the longest "DEAD" motion among them (NaN until the first boss).
    std::vector<std::weak_ptr<unit::unit_t>> bosses;
    double boss_death_time = std::numeric_limits<double>::quiet_NaN();
    // The stop weighting factor of type 1014, NaN until first computed.
    double stop_factor = std::numeric_limits<double>::quiet_NaN();
    // The reference floors (item, trap, third, fourth), fixed once resolved.
    std::array<info::floorinf_t, 4> floor_lookups{};
    // Gates of the defeat checks: kotodama, youkon, youriki, each for
    // normal then special enemies; the script cancellers clear them.
    std::array<std::uint8_t, 6> defeat_gates{1, 1, 1, 1, 1, 1};
    // The reward level index of the configured rewards; -1 for none.
    std::int32_t reward_level_index = -1;
    // Groups already counted as the last of their family: the reward path,
    // then the youriki path.
    std::set<std::int32_t> counted_groups;
    std::set<std::int32_t> youriki_groups;
    // The battle's flags: bit 10 (kKeepItemsAtFloorStart) keeps the party's
    // items as they are at floor start. Not saved.
    std::uint32_t battle_flags = 0;
    // A unit other than a boss fell during the battle. Not saved.
    bool unit_fell = false;
    // The loot candidates (weight, btUnit id) of the last loot object's
    // drop, with their total weight; the next loot object's defeat releases
    // them before it draws. Null before the first. Not saved.
    struct loot_list_t {
        std::vector<std::pair<double, std::int32_t>> entries;
        double total = 0.0;
    };
    std::unique_ptr<loot_list_t> loot_list;
    // Saved state of the turn logic: the turn record; the queue of object
    // ids the view logic fills (absent until made); the two sets of race
    // family keys of the last-of-family checks.
    turn_record_t turn;
    // The player's turn ends on this floor, and those of them spent while
    // the world stood still; the periodic traps are scheduled by the first.
    // Not saved.
    std::int32_t player_turn_ends = 0;
    std::int32_t stopped_world_turns = 0;
    std::unique_ptr<std::deque<std::int32_t>> hi;
    std::set<std::int32_t> lyki;
    std::set<std::int32_t> lyriki;
    // The units that carry a screen marker; null until a restore makes it.
    std::shared_ptr<std::set<std::uint32_t>> marked_units;
    // The player's view between scans: deferred visibility decisions and
    // the encounter bookkeeping. Not saved.
    view_bookkeeping_t view;
    // The companion roster counter the shared unlock table was last checked
    // at; none before the first check.
    std::optional<std::uint32_t> valet_unlock_stamp;
    // Kept while a look's focus effect lasts; the camera was moved by a
    // long look and the field's angles are due back.
    std::shared_ptr<std::int32_t> look_token;
    bool camera_moved = false;
    // The ids of the downable units a lethal hit left down at 1 HP; null
    // until the first. Not saved.
    std::unique_ptr<std::set<std::uint32_t>> downed_units;
    // The skills uses hand on to the turn logic: follow-ups in the order
    // queued, and scheduled skills in a min-heap by priority. They go with
    // the system. Not saved (the driver works them off before it takes the
    // next input, battle/logic/queued_uses.h).
    follow_up_queue_t follow_up_queue;
    scheduled_skills_t scheduled_skills;
    // The log a dash writes the cells it runs over to, owned by whoever
    // follows the run; nothing is written while it is expired. Not saved.
    std::weak_ptr<path_log_t> path_log;
    // Kept for the battle's life, so that the model figures of its actors
    // share one model reader.
    std::vector<std::shared_ptr<void>> load_accelerators;

private:
    friend driver_requests_t& driver_requests(const system_t& system);

    core::scene_3d_t scene_3d_;
    // The scenario-event queue, the battle's part as a scene with script
    // requests; the interface's event wait watches it.
    core::script_requests_t events_;
    stratum::layout_holder_t floor_holder_;
    std::shared_ptr<Interface::interface_t> interface_;
    // The driver's queues, flags and timers (battle/system/driver_requests.h),
    // made with the system; after the event queue, which it points to.
    std::unique_ptr<driver_requests_t> driver_requests_;
};

// The static battle process object and its current system.
process::stepping::process_t<system_t>& battle_process();
// The current system, or null without a body or a system.
system_t* current_system();

}  // namespace vessik::battle
