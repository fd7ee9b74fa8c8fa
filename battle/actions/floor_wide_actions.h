// The actions that change the state of the whole floor rather than of one
// target: its darkness level, a stopped time, a loss count, an alert that
// stirs the floor's enemies and an anacoustic (silencing) field, and the
// two actions that lift the alert and the field again. Each does all its
// work once per resolution in its before-hook: it writes a slot of the
// battle's floor state, appends the sub-order that shows the change and,
// for most, a log line. The turn logic reads the slots and counts their
// turns down. Main thread only.
#pragma once

#include <memory>

#include "battle/resolver/logic_action.h"

namespace vessik::battle {
struct indicator_record_t;
}

namespace vessik::battle::logic {

// Darkness level: float parameter 1 becomes the floor's darkness, shown
// scaled by the terrain's factor. Refuses any use with a forcing object.
class dark_kfh_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;
};

// The shown darkness of a stored level on a terrain whose factor is
// `scale`: a factor of exactly 1 leaves the level, 0 gives 0, any other
// maps a level of 0..1 onto 0..scale.
float shown_darkness(float level, float scale);

// Stopped time for integer parameter 1 turns; a second use never shortens
// it. Refuses any use with a forcing object.
class the_world_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;
};

// The floor-wide states an enemy puts on the floor.
class global_bad_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;

protected:
    // A use with a forcing object whose count is 0 does nothing.
    bool refused() const;
    // A forced use by a party unit appends the forced cue to the act
    // order's user record.
    void push_party_code();
};

// The loss count: integer parameter 1 turns, never shortened.
class loss_t final : public global_bad_t {
public:
    using global_bad_t::global_bad_t;
    bool global_before_compute(target_list_t& targets) override;
};

// What tells the alert and the anacoustic field apart: their effect kinds,
// their texts, their floor-state slot and their indicator sub-order. One
// static object of each kind lives for the whole program.
class alert_like_traits_t {
public:
    virtual ~alert_like_traits_t() = default;
    virtual std::int32_t set_kind() const = 0;
    virtual std::int32_t clear_kind() const = 0;
    // Logged when the state is created, when it already existed, and a third
    // text nothing logs.
    virtual std::int32_t started_text() const = 0;
    virtual std::int32_t extended_text() const = 0;
    virtual std::int32_t other_text() const = 0;
    // The floor-state slot of `system` that holds the state; null while the
    // state is not in force.
    virtual std::shared_ptr<const indicator_record_t>& state_slot(system_t& system) const = 0;
    // Appends the indicator sub-order with `shown` to the act order.
    virtual void push_mark(act::action_t& act, bool shown) const = 0;
};

class alert_traits_t final : public alert_like_traits_t {
public:
    std::int32_t set_kind() const override { return 31; }
    std::int32_t clear_kind() const override { return 52; }
    std::int32_t started_text() const override { return 143; }
    std::int32_t extended_text() const override { return 142; }
    std::int32_t other_text() const override { return 144; }
    std::shared_ptr<const indicator_record_t>& state_slot(system_t& system) const override;
    void push_mark(act::action_t& act, bool shown) const override;
    static const alert_traits_t& instance();
};

class anacoustic_traits_t final : public alert_like_traits_t {
public:
    std::int32_t set_kind() const override { return 81; }
    std::int32_t clear_kind() const override { return 82; }
    std::int32_t started_text() const override { return 258; }
    std::int32_t extended_text() const override { return 257; }
    std::int32_t other_text() const override { return 259; }
    std::shared_ptr<const indicator_record_t>& state_slot(system_t& system) const override;
    void push_mark(act::action_t& act, bool shown) const override;
    static const anacoustic_traits_t& instance();
};

// Raises the state of `traits`: turns integer parameter 1 (never
// shortened), rate float parameter 1, value integer parameter 2; logs
// integer parameter 3 when set, else the started or extended text.
class alert_like_t : public global_bad_t {
public:
    alert_like_t(act::action_t* act, participant_t* user, identified_items_t* identified_items,
                 use_context_t* use, info::skillinf_t effect, info::skillinf_t skill,
                 const alert_like_traits_t& traits)
        : global_bad_t(act, user, identified_items, use, effect, skill), traits(&traits) {}
    bool global_before_compute(target_list_t& targets) override;

    const alert_like_traits_t* traits;  // not owned
};

class alert_t final : public alert_like_t {
public:
    alert_t(act::action_t* act, participant_t* user, identified_items_t* identified_items,
            use_context_t* use, info::skillinf_t effect, info::skillinf_t skill)
        : alert_like_t(act, user, identified_items, use, effect, skill,
                       alert_traits_t::instance()) {}
};

// The alert-like hook, then the refresh of every unit's condition marks.
class anacoustic_t final : public alert_like_t {
public:
    anacoustic_t(act::action_t* act, participant_t* user, identified_items_t* identified_items,
                 use_context_t* use, info::skillinf_t effect, info::skillinf_t skill)
        : alert_like_t(act, user, identified_items, use, effect, skill,
                       anacoustic_traits_t::instance()) {}
    bool global_before_compute(target_list_t& targets) override;
};

// Lifts the state of `traits`: false, with nothing appended, while it is
// not in force.
class dealert_like_t : public action_t, public has_global_before_compute_t {
public:
    dealert_like_t(act::action_t* act, participant_t* user, identified_items_t* identified_items,
                   use_context_t* use, info::skillinf_t effect, info::skillinf_t skill,
                   const alert_like_traits_t& traits)
        : action_t(act, user, identified_items, use, effect, skill), traits(&traits) {}
    bool global_before_compute(target_list_t& targets) override;

    const alert_like_traits_t* traits;  // not owned
};

class dealert_t final : public dealert_like_t {
public:
    dealert_t(act::action_t* act, participant_t* user, identified_items_t* identified_items,
              use_context_t* use, info::skillinf_t effect, info::skillinf_t skill)
        : dealert_like_t(act, user, identified_items, use, effect, skill,
                         alert_traits_t::instance()) {}
};

// Refreshes every unit's condition marks whether or not a field was lifted.
class deanacoustic_t final : public dealert_like_t {
public:
    deanacoustic_t(act::action_t* act, participant_t* user, identified_items_t* identified_items,
                   use_context_t* use, info::skillinf_t effect, info::skillinf_t skill)
        : dealert_like_t(act, user, identified_items, use, effect, skill,
                         anacoustic_traits_t::instance()) {}
    bool global_before_compute(target_list_t& targets) override;
};

}  // namespace vessik::battle::logic
