// The tree of everything that stands on a battle floor: floor objects that
// are not units (stop markers, traps and zones, items lying on the floor)
// and the fighting units. The battle owns each object through a shared
// pointer; every other holder keeps a weak pointer or the object's id.
//
// The unit kinds (player, companions, computer units, enemies) and their
// stats, passives and conditions derive from unit_t where they are built.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/logic/condition_advance.h"
#include "battle/system/seeding.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/unit_values.h"
#include "data/items/append_conditions.h"
#include "data/items/item.h"
#include "data/records/held_record.h"
#include "data/records/table_queries.h"
#include "data/records/unit_record.h"

namespace vessik::battle {
class system_t;
}

namespace vessik::battle::unit {

struct hug_t;
struct released_hold_t;

// Object ids: the battle's serial (its low 24 bits) with 0x20000000; the
// first object of a battle is 0x20000001.
std::uint32_t object_id(std::int32_t serial);
// Takes the next serial of the battle's counter and makes its id.
std::uint32_t next_object_id(std::int32_t& serial_counter);

struct cell_t {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const cell_t&) const = default;
};

// A cell rectangle, ends exclusive.
struct area_t {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const area_t&) const = default;
};

// The construction record of every kind.
struct object_args_t {
    system_t* system = nullptr;
    std::uint32_t id = 0;
    info::unitinf_t record;
    std::shared_ptr<void> attachment;
    cell_t cell;
};

// What an object answers for a script event: its current record's id, 0,
// and the event type.
struct trigger_entry_t {
    std::int32_t record_id = 0;
    std::int32_t zero = 0;
    std::int32_t event_type = 0;
    bool operator==(const trigger_entry_t&) const = default;
};

class object_t : public std::enable_shared_from_this<object_t> {
public:
    explicit object_t(const object_args_t& args);
    object_t(const object_t&) = delete;
    object_t& operator=(const object_t&) = delete;
    virtual ~object_t();

    // The text {1, current record's id}; empty when the table has none.
    virtual std::string name_text() const;
    virtual std::string display_name() const { return name_text(); }
    // The name text, or "R(%d)" of the base record's id when it is empty.
    virtual std::string log_name() const;
    virtual bool is_present() const { return true; }
    // Whether the object answers events of this type.
    virtual bool accepts_trigger(std::int32_t /*event_type*/) const { return true; }
    // Hands the attachment to the object's screen actor, which keeps it.
    virtual void attach_to_actor() { push_to_actor(attachment_); }
    // Appends `object` to what the object's screen actor keeps alive;
    // nothing for an empty pointer or without a battle.
    void push_to_actor(const std::shared_ptr<void>& object) const;

    system_t* system() const { return system_; }
    std::uint32_t id() const { return id_; }
    const data::held_record_t<info::unitinf_t>& base_record() const { return base_record_; }
    const data::held_record_t<info::unitinf_t>& current_record() const { return current_record_; }
    const std::shared_ptr<void>& attachment() const { return attachment_; }

    // Held while the player's view hides the object; the hide orders keep
    // it weakly, so the object shows again once the token is dropped.
    std::shared_ptr<std::int32_t> hide_token;

protected:
    // The records keep the loaded tables they lie in, so that an object kept
    // past a game-data reset (which unloads the tables) still reads them.
    data::held_record_t<info::unitinf_t> current_record_;

private:
    system_t* system_;
    std::uint32_t id_;
    std::shared_ptr<void> attachment_;
    data::held_record_t<info::unitinf_t> base_record_;
};

// A floor object that is not a unit: always one cell.
class lower_t : public object_t {
public:
    explicit lower_t(const object_args_t& args) : object_t(args), cell_(args.cell) {}
    cell_t& cell() { return cell_; }
    const cell_t& cell() const { return cell_; }

private:
    cell_t cell_;
};

// "rem" of a trap without a limit.
inline constexpr std::int32_t kUnlimitedTurns = 2147483647;

// A trap or zone.
class ltrap_t : public lower_t {
public:
    ltrap_t(const object_args_t& args, std::int32_t no, bool ext, std::int32_t rem)
        : lower_t(args), ext(ext), rem(rem), no(no) {}
    // The name, followed by the remaining turns in parentheses when they
    // are limited.
    std::string display_name() const override;

    // Set while the trap is hidden from view; revealing the floor's traps
    // clears it.
    bool ext;
    std::int32_t rem;
    std::int32_t no;
};

// An item lying on the floor.
class litem_t : public lower_t {
public:
    litem_t(const object_args_t& args, const data::item_t& item) : lower_t(args), item(item) {}

    data::item_t item;
};

// The reseed of any 64-bit state; shares the counter with has_seeds_t.
void reseed_state(engine64_t& state);
// Puts the process-wide reseed counter back (tests).
void set_reseed_counter_for_testing(std::uint32_t value);

// Seeds of a unit: its own 64-bit state and the reseed that stirs it by
// the millisecond clock.
class has_seeds_t {
public:
    virtual ~has_seeds_t() = default;
    // Advances the state by (counter + t / 55) mod 13 steps, t the
    // millisecond clock and counter a process-wide count of reseeds.
    virtual void reseed() { reseed_state(seeds); }

    engine64_t seeds;
};

// The construction record of a unit.
struct unit_args_t : object_args_t {
    std::int32_t direction = 4;
    engine64_t seeds;
    std::uint32_t flags = 0;
    unit_controllers_t controllers;
    std::int32_t general = 0;
    // The hold the unit makes: its predecessor's, or one read back.
    std::shared_ptr<hug_t> hug;
};

// A fighting unit; its kinds supply the rest.
class unit_t : public object_t, public has_seeds_t {
public:
    explicit unit_t(const unit_args_t& args);

    // The args of a new unit: the next id of the counter; seed high =
    // rotl(w[(id / 7) % 4], (id / 7) % 32), low = rotl(w[id % 4], id % 31);
    // both 0 give the engine's default state.
    static unit_args_t args_new(system_t* system, std::int32_t& serial_counter,
                                const info::unitinf_t& record, cell_t cell, std::int32_t direction,
                                const seed_t& seed, std::uint32_t flags);

    // The raw HP as the kind stores it.
    virtual double hp() const = 0;
    // Stores a new raw HP. `raise_only` and `max` are the enemies': with
    // `raise_only` a value above the HP only raises it, to at most `max`.
    // The party kinds ignore both and answer false.
    virtual bool set_hp(double value, bool raise_only, double max) = 0;
    // set_hp against the unit's own maximum.
    virtual bool set_hp_direct(double value, bool raise_only) = 0;
    virtual sight_t sight_radius() const = 0;
    // Field 4 of the current record.
    virtual std::uint32_t figure_id() const { return current_record_.figure_id(); }
    // The figure the unit is shown with.
    virtual std::uint32_t display_figure_id() const { return figure_id(); }
    virtual std::int32_t level() const { return 1; }
    // The level the learnt skills are chosen by.
    virtual std::int32_t skill_level() const { return level(); }
    virtual std::int32_t alt_level() const { return skill_level(); }
    // A value the kind keeps for its base record (a companion's youriki
    // rank); 0 for the others.
    virtual std::int32_t base_record_value() const { return 0; }
    virtual std::int32_t level_cap() const = 0;
    // Levels and experience live where the kind keeps them (the party
    // records, a companion's valet record, an enemy's status record); each
    // answers what the level record did.
    virtual data::level_t::change_t set_level(std::int32_t level) = 0;
    virtual data::level_t::change_t gain_exp(std::int32_t amount) = 0;
    // Clamps the experience into the level's band (after setting it to 0
    // when `reset` is 1) and raises the best level to the level.
    virtual void normalise_exp(std::int32_t reset) = 0;
    // Drops the derived data (basic attack, appended conditions); the base
    // stats rebuild themselves by level and flags.
    virtual void invalidate_caches();
    // A form change: stores the record in force and the form flag, and drops
    // the derived data when either moved (the base stats keep to the base
    // record). The party kinds and enemies keep `flag_a` in a flag bit of
    // their own; `extra` is unused.
    virtual bool set_form(const info::unitinf_t& record, bool flag_a, bool form_flag,
                          std::int32_t extra);
    bool form_flag() const { return form_flag_; }
    // Bit 0x02 of the current record's byte 70: an object-like unit.
    virtual bool has_record_flag() const;
    virtual bool has_marked_condition() const { return false; }
    // has_record_flag, unless the base record is exempt (byte 69 bit 0x40).
    virtual bool has_record_flag_unexempt() const;
    // Types 16 and 17 are asked even of a fallen unit; every other type
    // needs HP of at least 1.0, and then type 22 is accepted at once while
    // the others are refused under condition 0x24000005.
    bool accepts_trigger(std::int32_t event_type) const override;
    // Whether the turn logic has hidden the unit from the player.
    virtual bool controller_flag() const { return false; }
    // The turn toggle of the unit's controller (unit_log_get). A toggle left
    // from a kind-28 passive that has ended is cleared by this read.
    std::int32_t turn_toggle();
    // The player controller's extra-turn toggle; one left from a kind-27
    // passive that has ended is cleared by this read.
    bool extra_turn_toggle();
    // Whether the unit naps (the relation test reads it); only enemies do.
    virtual bool has_harmless_condition() const { return false; }
    unit_controllers_t& controllers() { return controllers_; }
    const unit_controllers_t& controllers() const { return controllers_; }

    std::int32_t size() const { return size_; }
    const area_t& area() const { return area_; }
    std::int32_t direction() const { return direction_; }
    // Stands the unit on `area` facing `direction`, as the act layer does for
    // a moment to create an actor where the unit stood earlier. A change of
    // cell moves the battle's unit-map change counter.
    void place(const area_t& area, std::int32_t direction);
    std::uint32_t flags() const { return flags_; }
    std::int32_t general() const { return general_; }
    void set_general(std::int32_t value) { general_ = value; }

    // HP and stats (unit_stats.cpp). HP below 1.0 counts as 0.
    double current_hp() const;
    virtual double max_hp() const;
    virtual double max_hp_shown() const { return max_hp(); }
    // x, at most the raw HP; 0 while the HP is below 1.0.
    double clamp_to_hp(double x) const;
    // HP below 1.0, or at most the danger share (btConfig 26) of the maximum.
    virtual bool is_in_danger() const;
    unit_stats_t computed_stats() const;
    // The base stats of the base record at the unit's level, cached while
    // the level and the flags stay.
    const unit_stats_t& refresh_base_stats() const;
    virtual unit_stats_t passive_stat_bonus(const unit_stats_t& base) const;
    virtual void adjust_stats(unit_stats_t& /*result*/, const unit_stats_t& /*base*/) const {}
    const basic_attack_t& basic_attack() const;
    virtual attack_profile_t attack_profile_ex(std::uint32_t& second_range_id) const;
    attack_profile_t attack_profile() const;
    virtual bool special_attack_flag() const { return false; }
    // Whole units of btConfig 114 taken out of the general accumulator,
    // signed; the remainder stays.
    std::int32_t take_whole_units();

    // Passive effects and conditions (unit_passives.cpp). Each query asks
    // the static table S, the condition table K and the appended conditions
    // A; tables a kind lacks are null.
    virtual const data::unordered_multimap_ex* static_passives() const { return nullptr; }
    virtual const data::timed_passives_t* conditions() const { return nullptr; }
    virtual data::timed_passives_t* conditions_mutable() { return nullptr; }
    // A kind in S or K, else in A. No allocation.
    bool has_passive(info::passive kind) const;
    // Every effect of the kind (S, K entries with a record, A), counted per
    // table entry, ordered by the record's place in the passive table.
    data::unordered_multimap_ex::sums_t collect_passives(info::passive kind) const;
    // Calls `visit` per effect of the kind (S, K, A) until it answers true.
    template <typename Visit>
    bool visit_passives(info::passive kind, Visit&& visit) const;
    bool has_passive_id(std::int32_t id) const;
    std::vector<info::passive> passive_kinds() const;
    std::shared_ptr<const data::append_conditions_t> append_conditions() const;
    std::int32_t speed_state() const;
    std::int32_t alt_speed_state() const;
    virtual void collect_marks(std::vector<std::int32_t>& marks) const;
    std::vector<std::int32_t> condition_marks() const;
    std::pair<float, float> actor_factors() const;
    std::vector<effect_mark_t> effect_marks() const;

    // Whether the unit can act (skill_usability.cpp). The reason it cannot:
    // 0 it can; 1 an inert object; 2 to 5 dormant (passive kind 54) without
    // either entry, with 0x24000004 only, with 0x24000002 only, with both;
    // 6 time stands still and the unit is on the enemy side. Object first,
    // then the stopped world, then the dormant cases.
    std::int32_t inactive_reason() const;
    // False for an object, an inactive unit, seal bit 0x02, or a hold.
    bool can_act() const;
    // Whether some skill is left after the seal masks (bits 0x02 and 0x80
    // take no part).
    bool can_use_any_skill() const;
    bool may_use_kind1_skills() const;

    // Holds (unit_hold.cpp). A unit makes at most one hold and is held by
    // at most one; it may do both at once.
    // The unit this one holds; empty when none or when it has gone.
    std::shared_ptr<unit_t> hug_target() const;
    // The holder of the live hold on this unit, or empty.
    std::shared_ptr<unit_t> hugged_by() const;
    std::shared_ptr<hug_t> holding_hug() const { return hugged_by_.lock(); }
    // The hold this unit makes, whether or not its held unit lives.
    const std::shared_ptr<hug_t>& own_hug() const { return hug_; }
    bool in_hug() const;
    // 1 while a live hold holds the unit; else -1 while it makes a hold;
    // else 0.
    std::int32_t hug_state() const;
    // The area moved to the last live position override (expired ones are
    // dropped on the way); the area itself without one.
    area_t effective_rect() const;
    void push_position_override(std::weak_ptr<const cell_t> cell);
    void reset_hug_link();
    // After a restore or a change of player: translates the ids of the hold
    // this unit makes and binds it anew to its held unit in the battle's
    // unit map, keeping its geometry; a hold whose held unit is missing is
    // dropped. False as well for a unit that makes no hold or is held.
    bool relink_hug(const std::map<std::uint32_t, std::uint32_t>& new_ids);
    // A holder that already holds moves its hold to `held` unchanged in
    // geometry; else a new hold starts.
    static void hold(unit_t& holder, unit_t& held);
    static released_hold_t release_hold(unit_t& holder);

    // The turn-end advance of the unit's conditions (condition_advance.cpp):
    // durations wear off by one turn and the controller's turn toggle moves
    // on. The player's kind answers the extended record.
    virtual std::unique_ptr<advance_conditions_result_t> advance_conditions();
    // The common body: fills the base fields of `result` and moves the turn
    // toggle (s = speed_state: 0 clears it, else it alternates s and 0).
    void advance_conditions(advance_conditions_result_t& result);

    added_passive_t add_passive(const info::conditioninf_t& condition, std::int32_t duration);
    passive_change_t remove_condition(std::int32_t id);
    passive_change_t remove_flagged_conditions();
    passive_change_t tick_countdown_condition();
    passive_change_t clear_conditions();
    copied_conditions_t copy_conditions_from(const unit_t& other, bool allow_20, bool allow_40);
    void assign_conditions_from(const unit_t& other);

protected:
    // The kinds keep their passive-driven flag bits here.
    void set_flags(std::uint32_t flags) { flags_ = flags; }

private:
    friend struct hug_t;

    struct base_cache_t {
        std::uint32_t flags = 0;
        std::int32_t level = 0;
        unit_stats_t stats{};
    };

    std::int32_t size_;
    area_t area_;
    std::int32_t direction_;
    std::uint32_t flags_;
    unit_controllers_t controllers_;
    std::int32_t general_;
    bool form_flag_ = false;
    mutable std::optional<base_cache_t> base_cache_;
    mutable std::optional<basic_attack_t> attack_cache_;
    mutable bool attack_cache_flag_ = false;
    mutable std::shared_ptr<const data::append_conditions_t> append_conditions_;
    // Released in reverse: the overrides, the held link, then the own hold.
    std::shared_ptr<hug_t> hug_;
    std::weak_ptr<hug_t> hugged_by_;
    mutable std::vector<std::weak_ptr<const cell_t>> position_overrides_;
};

// Drops the process-wide cache of appended conditions (the floor state
// changed); units keep theirs until their caches are invalidated.
void append_conditions_reset();

template <typename Visit>
bool unit_t::visit_passives(info::passive kind, Visit&& visit) const {
    if (const auto* table = static_passives()) {
        for (auto [at, end] = table->equal_range(kind); at != end; ++at)
            if (visit(at->second.first.record)) return true;
    }
    if (const auto* table = conditions()) {
        for (auto [at, end] = table->equal_range(kind); at != end; ++at)
            if (at->second.record && visit(at->second.record)) return true;
    }
    const auto appended = append_conditions();
    for (auto [at, end] = appended->equal_range(kind); at != end; ++at)
        if (visit(at->second)) return true;
    return false;
}

}  // namespace vessik::battle::unit
