// The concrete orders of an act list: actors appearing, fading and going,
// presentation objects released, HP, TP, DP, level, condition, aura, footer
// and shape changes, speech, log lines and screen effects, defeats and item
// pop-ups, markers, and unit moves. The emitters of the battle logic build
// each in place and fill its members; the act list owns it.
//
// The bodies live beside this file, one file per family: visibility and
// actors, status changes, speech and screen effects, defeats and items,
// markers, movement. A body attaches its commands after `after` and
// returns `after` (later orders of the same units run alongside) or its
// last node (they wait for it).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "battle/acts/act_hp_change.h"
#include "battle/acts/act_order.h"
#include "battle/acts/act_unit.h"
#include "core/basic_string.h"
#include "interface/act_records.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::act {

using text_t = basic_string_t<char>;
using body_after_t = std::shared_ptr<driver::has_push_t>;

// Orientation of the last lead step of a unit's move: +1 diagonal, -1
// straight, 0 none recorded. A turn end may reset it.
extern std::int32_t g_lead_step;

// One speech entry as the turn logic makes it.
struct speech_entry_t {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::int32_t kind = 0;
};
using speech_list_t = std::vector<speech_entry_t>;

// The footer an actor shows under its unit: a name (empty for the unit's
// own), HP, maximum HP and the unit's flag query. Present when it has a
// name.
struct footer_value_t {
    text_t name;
    double hp = 0.0;
    double hp_max = 0.0;
    std::int32_t flag = 0;
    bool present() const { return !name.empty(); }
};

// An actor's shape as the actor layer numbers it.
using actor_shape_id = std::uint32_t;

// Why a unit leaves the field: 0 or less defeated; 1 to 5 kinds of seizure
// (3 without the "DEAD" motion; 4 and 5 with btSingly 31; 1 and 4 report a
// positive result to the script).
using dead_reason = std::int32_t;

// Where an actor is created from: the battle unit as it stood when the act
// object was emitted.
class base_add_unit_actor_t {
public:
    base_add_unit_actor_t() = default;
    // The unit's first corner and direction now; all 0 when it has gone.
    explicit base_add_unit_actor_t(const std::weak_ptr<unit::unit_t>& unit);

    // Runs `present` with the battle unit placed at (cell_x, cell_y) facing
    // `facing`, then puts its area and direction back, also when `present`
    // throws (the exception is logged with the unit's id and goes no
    // further). Nothing when the unit has gone.
    void with_unit_placed(const std::function<void(unit::unit_t&)>& present) const;

    std::weak_ptr<unit::unit_t> unit;
    std::int32_t cell_x = 0;
    std::int32_t cell_y = 0;
    std::int32_t facing = 0;
};

// --- Visibility and actors ---

class scope_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    gameid::UNIT_ID unit = 0;  // the unit the spotlight centres (the player)
    std::weak_ptr<void> watched;
    bool on = false;
};

class show_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::weak_ptr<void> watched;
    gameid::UNIT_ID unit = 0;
    std::int32_t fade_arg = 0;  // the request's rank
    bool fade_opt_a = false;
    bool fade_opt_b = false;
};

class hide_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::weak_ptr<void> watched;
    double opacity = 0.0;  // 0.0 to 1.0
    gameid::UNIT_ID unit = 0;
    std::int32_t fade_arg = 0;
    bool fade_opt_a = false;
    bool fade_opt_b = false;
};

struct hide_entry {
    std::weak_ptr<void> watched;
    double opacity = 0.0;
    gameid::UNIT_ID unit = 0;
};

class hides_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::vector<hide_entry> entries;
    bool fade_opt_a = false;
};

// Keeps presentation objects alive until the chain reaches it.
class discard_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    bool is_playable() const override { return !objects.empty(); }
    std::vector<std::shared_ptr<void>> objects;
};

class waited_discard_t : public discard_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    double delay = 0.0;  // seconds
};

class add_unit_actor_t : public toppable_t, public base_add_unit_actor_t {
public:
    add_unit_actor_t() = default;
    explicit add_unit_actor_t(const std::weak_ptr<unit::unit_t>& unit)
        : base_add_unit_actor_t(unit) {}
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    // Creates the actor of `unit` (placed as the order saw it) after
    // `after`, dropping it in from above when `mode` is 1.
    void present(Interface::interface_t& ui, const body_after_t& after, unit::unit_t& unit) const;
    std::int32_t mode = 0;  // 1 = drop in from above
};

class del_unit_actor_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    double time = 0.0;  // seconds; 0 or less = remove at once
};

class on_enemy_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
};

// The end of a turn's list.
class turnend_t : public base_t {
public:
    // Resets g_lead_step when `reset_step_rhythm` is set; adds no command.
    void play(act_builder_t& builder) override;
    bool flag = false;  // written by the emitter, not read by play
    bool reset_step_rhythm = false;
};

// --- Status changes ---

class change_hp_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    hp_change_t hp;
    std::int32_t footer_arg = 0;
    rect_t pop_rect;
    bool party_gauge = false;
    bool valet_panel = false;
    bool pop = false;
    double delay = 0.0;
};

class pop_hp_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    hp_change_t hp;
    rect_t pop_rect;
    bool zero_as_loss = false;
    double delay = 0.0;
};

class change_tp_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::int32_t tp = 0;
    std::int32_t tp_max = 0;
    bool restart_pose = false;
};

class change_dp_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::int32_t dp = 0;
};

class change_valet_turn_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
};

class change_lv_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::int32_t level = 0;
    double hp_after = 0.0;
    double hp_max = 0.0;
    std::int32_t gained = 0;
    rect_t focus_rect;
    std::int32_t footer_arg = 0;
    bool is_pc = false;
    bool is_valet = false;
    bool with_sound = false;
    // 0 = no camera work; 0xFFFFFFFF (-1) = camera work without following.
    gameid::UNIT_ID camera_unit = 0;
};

class flash_unit_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
};

class actor_condition_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::vector<std::int32_t> old_conditions;
    std::vector<condition_effect_t> new_conditions;
};

class change_aura_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::int32_t aura_kind = 0;  // 1 to 21
    std::int32_t aura_a = 0;
    std::int32_t aura_b = 0;
    bool set_values = false;
};

class footer_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    footer_value_t footer;
};

// The unit acted on is the first member of `volume`.
class modify_actor_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    Interface::rs_volume_t volume;
    bool force_show = false;
    actor_shape_id shape = 0;
    float size_a = 0.0f;
    float size_b = 0.0f;
    bool shape_flag = false;
    bool skip_show = false;
    bool fast = false;
    Interface::marker marker{};
    footer_value_t footer;
    double hp_after = 0.0;
    double hp_max = 0.0;
    std::int32_t footer_arg = 0;
};

class end_hug_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    stratum::point_t cell;
    std::int32_t facing = 0;  // 0 to 7
};

// --- Speech, log and screen effects ---

class speak_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::shared_ptr<speech_list_t> speech;
};

class se_speak_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    text_t sound;  // a sound name; may be empty
    speech_list_t speech;
};

// A log line, stamped when made with the show-log counter: its low word as
// `depth`, its high word as `sequence`.
class log_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::int32_t depth = 0;
    std::int32_t sequence = 0;
    text_t text;
    std::weak_ptr<void> watched;
    double delay = 0.0;
};

class singly_od : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::int32_t singly_id = 0;  // a btSingly record id
    Interface::rs_volume_t from;
    Interface::rs_volume_t to;
    double delay = 0.0;
    // 1.0 for a display about one unit, 0.0 for one about a unit pair.
    double scale = 1.0;
};

class show_alert_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    bool on = false;
};

class show_anacoustic_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    bool on = false;
};

class show_loss_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    bool on = false;
};

class show_dark_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    float level = 0.0f;
    std::int32_t source = 0;  // a darkness source id
};

class restore_the_world_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
};

// Only the cell rectangle of `volume` is read.
class mirror_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    Interface::rs_volume_t volume;
};

// --- Defeats and items ---

class dead_anime_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    double delay = 0.0;
};

class dead_to_hide_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::int32_t kind = 0;  // the unit's btUnit record id
    rect_t rect;
    bool no_event = false;
    bool event_result = false;
    bool quick = false;
    dead_reason reason = 0;
};

class dead_to_hide_like_t : public toppable_t, public has_target_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::int32_t kind = 0;
    bool unread = false;
    bool quick = false;
    double delay = 0.0;
};

class pop_item_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::int32_t kind = 0;  // the item's btUnit record id
    stratum::point_t cell;
    bool style_2 = false;
};

// --- Markers ---

class marker_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::set<gameid::UNIT_ID> marked;
};

class marker_blind_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    bool blind = false;
};

class upd_marker_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    bool set_mode = false;
    std::int32_t mode_value = 0;
    bool force = false;
};

// --- Movement ---

// One grid step of a unit.
class move_t : public busiable_t {
public:
    void play(act_builder_t& builder) override;
    gameid::UNIT_ID unit = 0;
    std::int32_t to_x = 0;
    std::int32_t to_y = 0;
    std::int32_t facing = 0;                                      // after the step; odd = diagonal
    double step_time = std::numeric_limits<double>::quiet_NaN();  // NaN: default pace
    bool lead = false;                                            // a party member
    bool flag2 = false;
    bool block_skip = false;     // the skip input does not fast-forward the step
    std::int32_t speed = 0;      // 0 normal, 1 fast, 2 fastest
    gameid::UNIT_ID follow = 0;  // the camera follows this unit; 0 = leave it
};

// A unit running on the spot.
class still_t : public busiable_t {
public:
    void play(act_builder_t& builder) override;
    gameid::UNIT_ID unit = 0;
    std::int32_t facing = -1;  // -1 = keep
};

class imm_move_t : public toppable_t {
public:
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    gameid::UNIT_ID unit = 0;
    std::int32_t to_x = 0;
    std::int32_t to_y = 0;
    std::int32_t facing = 0;
};

// --- Party panels ---

// A record the party member's unit gives its panel.
struct panel_value_t {
    std::int32_t value = 0;
    bool flag = false;
};

class add_valet_cockpit_t : public toppable_t {
public:
    // The panel after `after`; later orders of the unit do not wait for it.
    driver::node_ptr body(Interface::interface_t& ui, const body_after_t& after) override;
    std::int32_t kind = 0;    // the member's btUnit record id
    std::int32_t status = 0;  // the member's status record id
    double hp = 0.0;
    double hp_max = 0.0;
    gameid::UNIT_ID unit = 0;
    panel_value_t panel;
};

}  // namespace vessik::battle::act
