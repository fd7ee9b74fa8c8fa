// The sub-orders a skill action schedules inside its timeline: log lines,
// released objects, item images and fades at a moment chosen by number,
// actor changes, a unit's actor entering, markers, radar and scope, gauges,
// panels and level-ups, effects, sounds, shakes and screen effects, and the
// combining of two units. The battle logic and the emitters build them and
// append them to the action's `suborders`; each is played once.
//
// Every sub-order hangs its commands after the action's shared wait of its
// moment on the second timing sequence. The bodies live by family:
// act_suborders.cpp (the timed family), suborders_actors.cpp,
// suborder_add_actor.cpp, suborders_gauges.cpp, suborders_effects.cpp and
// suborder_combine.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/act_unit.h"
#include "battle/acts/hp_change_display.h"
#include "core/basic_string.h"
#include "interface/act_records.h"

namespace vessik::battle {
class system_t;
}

namespace vessik::battle::act {

// The delay of a timing kind in an action's timing record: 0 none, 1 hit,
// 2 release, 3 hit_end, 4 after_hit, 5 follow, 6 end, 7 motion_end, 8
// motion_end + 1/30 s; any other kind 0.0.
double timing_delay(const times_t& times, std::int32_t timing);
// The next double from `moment` toward 0.0 (0.0 for 0.0): a wait there
// starts before everything at `moment` yet is a wait of its own.
double just_below(double moment);

// --- Timed sub-orders: the moment is a timing kind ---

template <int N>
class timing_suborder_t;

template <>
class timing_suborder_t<0> : public suborder_t {
public:
    explicit timing_suborder_t(std::int32_t timing) : timing(timing) {}
    // Hangs play_at's commands after the second sequence's shared wait for
    // the timing's delay.
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    virtual void play_at(Interface::interface_t& ui, const driver::node_ptr& wait) = 0;

    std::int32_t timing;
};

// A log line at the moment.
template <int N>
class show_log_t;

template <>
class show_log_t<0> : public timing_suborder_t<0> {
public:
    // `serial` is the show-log counter now.
    show_log_t(basic_string_t<char> text, std::weak_ptr<void> owner, std::int32_t timing = 0);
    void play_at(Interface::interface_t& ui, const driver::node_ptr& wait) override;

    std::uint64_t serial = 0;
    basic_string_t<char> text;
    std::weak_ptr<void> owner;  // may be empty
    std::shared_ptr<void> payload;
};

template <int N>
class show_log_t : public show_log_t<0> {
public:
    show_log_t(basic_string_t<char> text, std::weak_ptr<void> owner)
        : show_log_t<0>(std::move(text), std::move(owner), N) {}
};

// One object held until the moment.
template <int N>
class discard_object_t;

template <>
class discard_object_t<0> : public timing_suborder_t<0> {
public:
    explicit discard_object_t(std::shared_ptr<void> object, std::int32_t timing = 0)
        : timing_suborder_t<0>(timing), object(std::move(object)) {}
    void play_at(Interface::interface_t& ui, const driver::node_ptr& wait) override;

    std::shared_ptr<void> object;
};

template <int N>
class discard_object_t : public discard_object_t<0> {
public:
    explicit discard_object_t(std::shared_ptr<void> object)
        : discard_object_t<0>(std::move(object), N) {}
};

// Objects held until the moment.
template <int N>
class discard_objects_t;

template <>
class discard_objects_t<0> : public timing_suborder_t<0> {
public:
    explicit discard_objects_t(std::vector<std::shared_ptr<void>> objects, std::int32_t timing = 0)
        : timing_suborder_t<0>(timing), objects(std::move(objects)) {}
    void play_at(Interface::interface_t& ui, const driver::node_ptr& wait) override;

    std::vector<std::shared_ptr<void>> objects;
};

template <int N>
class discard_objects_t : public discard_objects_t<0> {
public:
    explicit discard_objects_t(std::vector<std::shared_ptr<void>> objects)
        : discard_objects_t<0>(std::move(objects), N) {}
};

// An item's image popping up at a cell.
template <int N>
class burn_item_t;

template <>
class burn_item_t<0> : public timing_suborder_t<0> {
public:
    explicit burn_item_t(std::int32_t timing = 0) : timing_suborder_t<0>(timing) {}
    void play_at(Interface::interface_t& ui, const driver::node_ptr& wait) override;

    std::int32_t alt_style = 0;  // non-zero: pop-up style 2, else 1
    stratum::point_t cell;
    std::int32_t item = 0;  // the item's unit-info record id
};

template <int N>
class burn_item_t : public burn_item_t<0> {
public:
    burn_item_t() : burn_item_t<0>(N) {}
};

// Units faded in or out at the moment.
template <typename Entry>
class show_hide_so : public timing_suborder_t<0> {
public:
    explicit show_hide_so(std::int32_t timing) : timing_suborder_t<0>(timing) {}

    std::vector<Entry> entries;
    bool fade_opt_a = false;
    bool fade_opt_b = false;
    std::int32_t fade_arg = 0;  // the requests' rank
};

using show_entry_t = std::pair<gameid::UNIT_ID, std::weak_ptr<void>>;
// Unit, opacity, watched.
using hide_entry_t = std::tuple<gameid::UNIT_ID, double, std::weak_ptr<void>>;

template <int N>
class shows_so;

template <>
class shows_so<0> : public show_hide_so<show_entry_t> {
public:
    explicit shows_so(std::int32_t timing = 0) : show_hide_so(timing) {}
    void play_at(Interface::interface_t& ui, const driver::node_ptr& wait) override;
};

template <int N>
class shows_so : public shows_so<0> {
public:
    shows_so() : shows_so<0>(N) {}
};

template <int N>
class hides_so;

template <>
class hides_so<0> : public show_hide_so<hide_entry_t> {
public:
    explicit hides_so(std::int32_t timing = 0) : show_hide_so(timing) {}
    void play_at(Interface::interface_t& ui, const driver::node_ptr& wait) override;
};

template <int N>
class hides_so : public hides_so<0> {
public:
    hides_so() : hides_so<0>(N) {}
};

// --- Actor sub-orders ---

class dead_to_hide_like_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID unit = 0;
    std::int32_t kind = 0;  // the unit's btUnit record id
    bool with_token = false;
    bool vanish = false;
};

class erase_actor_t : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID unit = 0;
    double time = 0.0;  // seconds of fade-out; 0 or less = none
    bool late = false;
};

class erase_actors_t : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    std::vector<gameid::UNIT_ID> units;
    std::shared_ptr<void> object;  // may be empty
    bool late = false;
    std::int32_t smoke = 0;  // 0 = no smoke
};

class hide_actor_t : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID unit = 0;
    std::weak_ptr<void> watched;
    bool fade_opt_a = false;
    bool fade_opt_b = false;
    bool own_token = false;
};

class modify_actor_s : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    Interface::rs_volume_t volume;
    actor_shape_id shape = 0;
    float size_a = 0.0f;
    float size_b = 0.0f;
    bool shape_flag = false;
    bool skip_show = false;
    Interface::marker marker{};
    footer_value_t footer;
    double hp_after = 0.0;
    double hp_max = 0.0;
    std::int32_t footer_arg = 0;
    bool immediate = false;
};

class ignite_actor_t : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID unit = 0;
    bool fade_in = false;
    bool with_sound = false;
};

// Plain parts of a dash: where to run and where to face.
class move_actor_t {};
class turn_actor_t {};

class dash_actor_t : public suborder_t, public move_actor_t, public turn_actor_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID unit = 0;  // not read by play
    std::int32_t facing = 0;   // 0 to 7
    stratum::point_t cell;
    bool follow = false;         // the camera follows (party members)
    gameid::UNIT_ID target = 0;  // the unit moved
};

class begin_hug_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID unit = 0;
    gameid::UNIT_ID partner = 0;
    bool hug_flag = false;
};

class end_hug_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID unit = 0;
    stratum::point_t cell;
    std::int32_t facing = 0;  // 0 to 7
};

class actor_condition_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID unit = 0;
    bool late = false;
    bool last = false;
    std::vector<std::int32_t> old_conditions;
    std::vector<condition_effect_t> new_conditions;
};

class change_aura_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID unit = 0;
    std::int32_t aura_kind = 0;
    std::int32_t aura_a = 0;
    std::int32_t aura_b = 0;
    bool set_values = false;
};

class footer_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID unit = 0;
    footer_value_t footer;
};

struct drop_entry_t {
    gameid::UNIT_ID unit = 0;    // the dropped item's actor
    std::weak_ptr<void> flight;  // the driver node of its flight, or empty
};

class drop_items_t : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    std::vector<drop_entry_t> entries;
    std::shared_ptr<void> object;  // may be empty
};

// A unit's actor entering the field during the action.
class add_actor_t : public suborder_t, public base_add_unit_actor_t {
public:
    add_actor_t() = default;
    explicit add_actor_t(const std::weak_ptr<unit::unit_t>& unit) : base_add_unit_actor_t(unit) {}
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID target = 0;
    double hp_after = 0.0;
    double hp_max = 0.0;
    std::vector<std::int32_t> old_conditions;
    std::vector<condition_effect_t> new_conditions;
    // 1 drop in, 2 btSingly 35 then the actor, 3 btSingly 32 then the actor,
    // 4 held hidden for 1.0 s, 5 the "ENTRY" motion; others as 4 unfaded.
    std::int32_t entry = 0;
    std::shared_ptr<void> keep;
    std::vector<std::shared_ptr<void>> objects;
    std::weak_ptr<void> watched;
};

// --- Markers, radar and scope ---

class scope_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID unit = 0;
    std::weak_ptr<void> watched;
    bool on = false;
};

class marker_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    std::set<gameid::UNIT_ID> units;
    bool early = false;
};

class marker_blind_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    bool blind = false;
};

class reset_marker_t : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    bool set_mode = false;
    std::int32_t mode = 0;
    std::set<gameid::UNIT_ID> units;
};

class update_marker_t : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    bool set_mode = false;
    std::int32_t mode = 0;
    bool refresh_flag = false;
    double extra = std::numeric_limits<double>::quiet_NaN();  // seconds; NaN = none
};

// Sets the marker mode just before `hit_end`, on a wait of its own.
class update_detect_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    std::int32_t mode = 0;
};

class touch_ladar_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    std::vector<stratum::grid_no> cells;  // -1 = none
};

class hide_marker_t : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID unit = 0;
    std::weak_ptr<void> watched;
};

// --- Gauges, panels and levels ---

// The act unit part is default-constructed and not read by play.
class show_hp_t : public suborder_t, public unit_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    std::int32_t side = 0;
    gameid::UNIT_ID unit = 0;
    double hp_after = 0.0;
    double hp_max = 0.0;
    std::int32_t footer_arg = 0;
    bool immediate = false;
};

class show_dp_t : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    std::int32_t dp = 0;
};

class show_tp_t : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID unit = 0;
    std::int32_t tp = 0;
    std::int32_t tp_max = 0;
    bool restart_pose = false;
};

class show_valet_turn_t : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
};

// The costs of a use: each value absent while NaN (hp, dp) or kUnsetValue
// (mp, tp); as emitted every value but hp starts absent.
class show_consumed_t : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID unit = 0;
    double hp = 0.0;
    std::int32_t mp = kUnsetValue;
    std::int32_t tp = kUnsetValue;
    float dp = std::numeric_limits<float>::quiet_NaN();
    double hp_max = 0.0;
    std::int32_t mp_max = kUnsetValue;
    std::int32_t tp_max = kUnsetValue;
    float dp_max = std::numeric_limits<float>::quiet_NaN();
    std::shared_ptr<speech_list_t> speech;  // may be empty
};

class show_levelup_t : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    std::int32_t side = 0;
    gameid::UNIT_ID unit = 0;
    rect_t rect;
    std::int32_t level = 0;
    double hp_after = 0.0;
    double hp_max = 0.0;
    std::int32_t footer_arg = 0;
    std::int32_t gained = 0;  // levels gained
    bool with_sound = false;
};

class add_valet_cockpit_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    std::int32_t kind = 0;
    std::int32_t status = 0;
    double hp = 0.0;
    double hp_max = 0.0;
    gameid::UNIT_ID unit = 0;
    panel_value_t panel;
};

// --- Effects, sounds, shakes and screen effects ---

class effect_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    std::int32_t effect = 0;
    std::int32_t kind = 0;  // unit-info record id of the effect's unit
    std::int32_t direction = 0;
    rect_t area;
    double offset = 0.0;  // seconds
    bool late = false;
};

class sound_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    basic_string_t<char> sound;
    float volume = 1.0f;
    bool late = false;
};

class shake_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    double amplitude = 0.0;
    double duration = 0.0;  // seconds
    bool late = false;
    double lead = 0.0;  // the part of `duration` before the moment
};

class singly_so : public suborder_t {
public:
    singly_so() = default;
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    std::int32_t singly_id = 0;  // a "btSingly" record id
    Interface::rs_volume_t from;
    Interface::rs_volume_t to;
    double offset = 0.0;
    bool late = false;
};

// btSingly 25 from the unit to itself, at the moment.
class flash_unit_so : public singly_so {
public:
    flash_unit_so(gameid::UNIT_ID unit, const rect_t& rect);
};

class show_alert_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    bool on = false;
};

class show_anacoustic_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    bool on = false;
};

class show_loss_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    bool on = false;
};

class show_dark_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    float level = 0.0f;
    std::int32_t source = 0;
};

// The start of a time stop at the action's end. The stop's handle goes to
// the battle's time-stop holder when the command runs; the command keeps
// only a weak reference to the battle, so a battle gone by then (released,
// or left for another floor) lets the handle drop.
class the_world_so : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    system_t* system = nullptr;  // read only while the action plays
};

// --- Combining two units ---

// Where both units end up.
struct combine_result_t {
    stratum::point_t unit_cell;
    std::int32_t unit_facing = 0;
    stratum::point_t partner_cell;
    std::int32_t partner_facing = 0;
};

class combine_t : public suborder_t {
public:
    void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) override;
    gameid::UNIT_ID unit = 0;
    std::int32_t unit_value = 0;
    std::int32_t face_first = 0;
    std::int32_t face_second = 0;
    gameid::UNIT_ID partner = 0;
    std::int32_t unread = 0;
    std::int32_t move_value = 0;
    std::shared_ptr<void> payload;  // released at the hit end
    std::unique_ptr<combine_result_t> result;
};

}  // namespace vessik::battle::act
