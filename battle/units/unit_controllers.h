// The turn controllers a unit holds: the plain log of any unit, the player's
// controller and the AI controller of every computer unit (companions and
// enemies). They keep what the turn logic remembers about the unit between
// turns: its trail of cells, its per-round marks, the counters and engines
// of the computer's decisions and the player's last command. The player's
// and the AI controller are saved with the unit as the arrays "pc" and "ai"
// (controller_records.cpp); the plain log is never saved.
//
// A controller never points back to its unit: every rule that needs the
// unit takes it as an argument. Main thread only.
//
// The AI controller's round record of chance outcomes, its boss roll
// history and its step strategies are never saved.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "battle/ai/step_strategies.h"
#include "battle/system/boss_outcome_roll.h"
#include "battle/system/seeding.h"
#include "battle/view/view_bookkeeping.h"
#include "data/records/skill_record.h"
#include "data/save/save_packer.h"
#include "dungeon/grid.h"
#include "vlib/doc_node.h"

namespace vessik::stratum {
class implement_t;
}

namespace vessik::battle::logic {

class warping_t;

// The state every loaded engine falls back to when its saved value is
// missing, unreadable or 0 (an engine of state 0 would stay 0 for ever).
inline constexpr std::uint64_t kMissingEngineState = std::uint64_t{kDefaultEngineHigh} << 32;

// An engine holding the 64-bit state.
inline engine64_t engine_of(std::uint64_t state) {
    engine64_t engine;
    engine.low = static_cast<std::uint32_t>(state);
    engine.high = static_cast<std::uint32_t>(state >> 32);
    return engine;
}

// The object an AI unit carries: its own engine, then the unit-table id of
// the carried object (0: nothing).
struct held_item_t {
    engine64_t engine;
    std::int32_t id = 0;
};

class log_t {
public:
    log_t() = default;
    log_t(const log_t&) = delete;
    log_t& operator=(const log_t&) = delete;
    virtual ~log_t() = default;

    // Clears the per-round state: the log's dirty flag.
    virtual void reset() { dirty = false; }

    // The recent-cells rule of the trail (cap 8) and of the visited exits
    // (cap 5); `list` is newest first. An empty list takes any cell, -1
    // too; otherwise a cell already in front or -1 changes nothing, a -1 in
    // front is dropped, the cell moves (or comes) to the front and the list
    // is cut to `cap`. The callers set the dirty flag themselves.
    static void push_trail(std::deque<std::int32_t>& list, std::int32_t cell, std::size_t cap);

    // Set when the trail changes; cleared by reset.
    bool dirty = false;
    // Set at every valet and player turn end.
    bool turn_end_mark = false;
    // Alternates between 0 and the unit's speed state at its turn ends.
    std::int32_t turn_toggle = 0;
    // Turn-counter value at which the next move empties the trail; -1 none.
    std::int32_t trail_reset_turn = -1;
    // Turn-counter value at which the trail was last emptied.
    std::int32_t trail_restart_turn = -32768;
    // Grid indices the unit last stood on, newest first.
    std::deque<std::int32_t> trail;
    // Source of the generator states of the random target ranges; made on
    // the first random-range use.
    std::shared_ptr<engine64_t> range_engine;
    // 0 undecided, +1 on, -1 off.
    std::int32_t floor_under = 0;
};

class pc_t : public log_t {
public:
    pc_t() = default;
    // Rebuilt from a saved "pc" array (any array: short, long or mistyped
    // ones load what they can). The floor-under state is not read back.
    explicit pc_t(const doc_node_t& saved);

    // Appends the 11 saved values to the open array `array`.
    void save(data::packer_t& array) const;

    // The current view scope: the sight radius it was made for. Empty while
    // the player stands sighted in a lit room; the scope orders hold it
    // weakly, so dropping it ends the scope on screen.
    std::shared_ptr<std::uint32_t> view_scope;
    // Flipped at the player's turn end while the alternate speed state is
    // not 0.
    bool extra_turn_toggle = false;
    // The marker mode (0 not yet sent, 1 blind, 2 sighted) and the ids
    // whose markers were last sent.
    scope_state_t markers;
    // The cell through which the player last left a room.
    std::int32_t exit_cell = -1;
    // The player's command of this turn: written by the skill resolver and
    // cleared with the command record, which is a view of the skill.
    bool command_flag = false;
    info::skillinf_t command_record;
    std::uint32_t command_kind = 0;
    // Objects the room scan treats as visible once; made by the first
    // insertion.
    std::unique_ptr<std::set<std::int32_t>> pending_visible;
};

class ai_t : public log_t {
public:
    // Every field at its initial value and every engine in the missing
    // state, as a load finds it before reading (the loading constructor's
    // start).
    ai_t();
    // The normal construction for a unit of this seed and these side
    // flags: the four engines are the seed advanced 0 to 3 steps, and a
    // valet's floor marks are the floor-state change counters minus 1.
    ai_t(const engine64_t& unit_seed, std::uint32_t side_flags);
    // Rebuilt from a saved "ai" array, then the engines are stirred by the
    // elapsed clock; a version other than 1 loads initial values only.
    explicit ai_t(const doc_node_t& saved);

    // Clears the per-round bytes (skill-used, moved, third round, done,
    // extra-action) and the dirty flag.
    void reset() override;
    // Appends the 49 saved values to the open array `array`.
    void save(data::packer_t& array) const;

    // After the unit is reversed: the trail becomes the in-grid neighbours
    // of `position` (the unit's top-left cell; -1 for each neighbour outside
    // the grid) that the old trail lacked, in direction order from north;
    // the visited exits become every room exit of the floor the old list
    // lacked, by room and exit order; the waypoint is dropped.
    void reverse_memory(const stratum::implement_t& floor, stratum::point_t position);

    // Room exits the unit has used or need not use, newest first (cap 5).
    std::deque<std::int32_t> visited_exits;
    // Exit cell the unit heads for; -1 none.
    std::int32_t waypoint = -1;
    // Every random draw of the unit's movement and turn.
    engine64_t ai_engine;
    // Draws of the skill evaluation.
    engine64_t second_engine;
    // The skill choice draws from copies of these two; the round upkeep
    // advances the third one step.
    engine64_t third_engine;
    engine64_t fourth_engine;
    // Made on first use by the condition actions.
    std::unique_ptr<engine64_t> condition_engine;
    // Per-round bytes, cleared by reset (the third round byte survives the
    // extra-action grant, which resets the others itself).
    bool skill_used = false;
    bool moved = false;
    bool third_round = false;
    bool done = false;
    // Set for every enemy when the player moves.
    bool player_moved = false;
    // The stealing action took an item.
    bool stolen_item = false;
    // Set when the unit begins a hug; cleared after its reactions.
    bool extra_action = false;
    // Made by a summoning or capturing action: its defeat takes no capture
    // step and no second drops.
    bool summoned = false;
    std::int32_t engaged_count = 0;
    std::int32_t last_used_skill = 0;
    std::int32_t patrol_count = 0;
    std::int32_t alert_count = 0;
    std::int32_t wander_count = 0;
    std::int32_t withdraw_count = 0;
    // Damaging hits taken, up to 2147483647.
    std::int32_t hit_count = 0;
    // Set when a lethal hit left the unit down at 1 HP instead (a downable
    // unit): 1, or one more than the down counter of the npc that hit it.
    // While not 0 other units' attacks pass the unit by. Never saved.
    std::int32_t down_counter = 0;
    // The object the unit carries; made once for an initial enemy.
    std::unique_ptr<held_item_t> held_item;
    std::int32_t nap_countdown = 0;
    // A valet's cell of the unit it follows.
    std::int32_t anchor_cell = 0;
    // Raised once per npc-turn counter value by combining; -1 ended.
    std::int32_t combine_count = 0;
    std::uint32_t combine_turn = 0;
    // The floor-state change counters a valet last acted on.
    std::int32_t first_floor_mark = 0;
    std::int32_t second_floor_mark = 0;
    // Indices of the next weighted trap and summon picks.
    std::uint32_t trap_draw_count = 0;
    std::uint32_t summon_draw_count = 0;
    std::uint32_t last_near_turn = 0;
    // The unit is hidden from the player.
    bool hidden = false;
    // Cells the skill resolver keeps for a valet's turn, front first.
    std::deque<std::int32_t> target_cells;
    // While set, the skills the unit uses are recorded in used_skills.
    bool tracking_used_skills = false;
    std::set<std::int32_t> used_skills;
    // Side flags of the units whose attacks or conditions hit the unit since
    // its last step.
    std::uint32_t struck_by = 0;
    // The chance outcomes of the skill restrictions by skill id, kept for
    // the round: the round upkeep empties it. Never saved.
    std::map<std::int32_t, bool> round_outcomes;
    // The warp relocations made for the unit as an observer, oldest first;
    // dead entries at the end go before a new one is appended. Never saved.
    std::vector<std::weak_ptr<warping_t>> warp_locators;
    // A boss's roll history, made by its first roll. Never saved.
    std::unique_ptr<roll_history_t> roll_history;
    // The battle's last valet skill use {npc-turn counter, valet id}, copied
    // when this unit was that valet.
    struct valet_skill_t {
        std::uint32_t turn = 0;
        std::int32_t unit = 0;
    } own_last_valet_skill;
    std::uint32_t back_step_turn = 0;
    // The npc-turn counter value for which remembered_target holds.
    std::uint32_t remembered_turn = 0xFFFFFFFEu;
    // A direction (0 to 7; -1 none) forced on the skill choice.
    std::int32_t remembered_target = -1;
    // The step strategies; dirty and without data until the unit's first
    // step, never saved.
    side_step_t side_step;
    back_step_t back_step;
    // The units that used a skill on this one lately, newest first, at most
    // kRecentUsers of them; one entry per user and skill. Never saved.
    struct recent_use_t {
        std::uint32_t user = 0;
        std::int32_t skill = 0;
        bool operator==(const recent_use_t&) const = default;
    };
    static constexpr std::size_t kRecentUsers = 4;
    std::deque<recent_use_t> recent_users;
    void remember_user(std::uint32_t user, std::int32_t skill);
    // The marks that some conditions leave on the controller (never saved):
    // condition_marks.cpp starts the counter on the unit that gives
    // 0x24000012, clears the value on the unit that takes 0x24000008 and
    // raises the flag on the unit that takes 0x24000009 from its own side.
    // Nothing in the battle reads them.
    std::int32_t condition_counter = 0;
    std::int32_t condition_value = 0;
    bool condition_flag = false;
    // While set, the conditions a companion gains last one turn less.
    bool shortened_conditions = false;
};

}  // namespace vessik::battle::logic

namespace vessik::battle::unit {

// A unit's controller slots, each filled on first request or on load.
struct unit_controllers_t {
    std::shared_ptr<logic::log_t> log;
    std::shared_ptr<logic::ai_t> ai;
    std::shared_ptr<logic::pc_t> pc;
};

}  // namespace vessik::battle::unit
