// Act units: the value copies of battle units that act objects carry. The
// battle logic builds one when it emits an act object; the presentation
// reads it later, while the logic has moved on. A view never points back
// into the battle: it holds the unit's id and copies of what is shown.
//
// Copying a view copies its containers and shares its HP change record and
// its knock-back chain links; moving a view moves them and leaves the
// source's containers empty. Crash and extra-result records are owned
// singly: a copy gets a copy of each.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "battle/units/unit_values.h"
#include "core/driver.h"
#include "data/records/held_record.h"
#include "data/records/passive_table.h"
#include "data/records/unit_record.h"
#include "dungeon/grid.h"
#include "interface/game_id.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::Interface {
class interface_t;
}

namespace vessik::battle::act {

class action_t;
struct times_t;
struct timing_pair_t;

// A cell rectangle, ends exclusive.
using rect_t = stratum::rect_t;

// Passive id that silences a unit's voices.
inline constexpr std::int32_t kNoVoicePassive = 0x24000005;
// The first int of an absent group of extra results, and of other unset
// values the logic hands over.
inline constexpr std::int32_t kUnsetValue = INT32_MIN;

// `fate` of a unit removed without a defeat.
inline constexpr std::int32_t kFateRemoved = INT32_MIN;

// An owned record that copies with its owner (a deep copy), so that a view
// stays a value.
template <typename T>
class owned_ptr {
public:
    owned_ptr() = default;
    explicit owned_ptr(std::unique_ptr<T> record) : record_(std::move(record)) {}
    owned_ptr(const owned_ptr& other)
        : record_(other.record_ ? std::make_unique<T>(*other.record_) : nullptr) {}
    owned_ptr(owned_ptr&&) noexcept = default;
    owned_ptr& operator=(const owned_ptr& other) {
        if (this != &other) record_ = other.record_ ? std::make_unique<T>(*other.record_) : nullptr;
        return *this;
    }
    owned_ptr& operator=(owned_ptr&&) noexcept = default;

    explicit operator bool() const { return record_ != nullptr; }
    T* get() const { return record_.get(); }
    T* operator->() const { return record_.get(); }
    T& operator*() const { return *record_; }
    void reset(std::unique_ptr<T> record = nullptr) { record_ = std::move(record); }

private:
    std::unique_ptr<T> record_;
};

// The HP change accumulator of one act unit: the HP before the first change,
// after the last one, and the sum of the changes.
struct hp_ex {
    double hp_before = 0.0;
    double hp_after = 0.0;
    double reference = 0.0;  // copied from the battle unit with every change
    double total = 0.0;
    bool flag = false;
    std::int32_t tag = 0;  // given with every change
};

namespace detail {

// The header of every view: who the unit is and whether it is seen.
class pre_unit_t {
public:
    // Every member zero.
    pre_unit_t() = default;
    explicit pre_unit_t(const unit::unit_t& unit);
    pre_unit_t(const pre_unit_t&) = default;
    pre_unit_t(pre_unit_t&&) noexcept = default;
    pre_unit_t& operator=(const pre_unit_t&) = default;
    pre_unit_t& operator=(pre_unit_t&&) noexcept = default;
    virtual ~pre_unit_t() = default;

    gameid::UNIT_ID id = 0;
    std::int32_t kind = 0;  // the id of the unit's btUnit record
    data::held_record_t<info::unitinf_t> info;
    std::uint32_t flags = 0;  // bit 0: a member of the player's party
    bool no_voice = false;
    bool concealed = false;  // never for the player unit
    bool flag_a = false;
    bool concealed_copy = false;
    bool hold_state = false;  // another unit holds this one
    bool flag_b = false;
    bool out_of_sight = false;  // hold_state or concealed
    bool flag_c = false;
};

}  // namespace detail

// Where a view stands before and after the act, and what it says.
class pre_unit_t : public detail::pre_unit_t {
public:
    pre_unit_t() = default;
    explicit pre_unit_t(const unit::unit_t& unit);
    pre_unit_t(const pre_unit_t&) = default;
    pre_unit_t(pre_unit_t&&) noexcept = default;
    pre_unit_t& operator=(const pre_unit_t&) = default;
    pre_unit_t& operator=(pre_unit_t&&) noexcept = default;
    ~pre_unit_t() override = default;

    virtual bool has_crash_record() const { return false; }

    rect_t cell;  // where the unit stands when the act starts
    rect_t home;  // where it stands afterwards
    // A buffer the emitters may fill; empty after construction.
    std::vector<std::uint8_t> extra;
    std::vector<std::uint32_t> voices;  // voice categories to play
    std::map<std::uint32_t, std::uint64_t> voice_state;
    // Categories of which one is drawn when `voices` is empty.
    std::vector<std::uint32_t> voice_pool;
    stratum::float_point_t centre;  // cached centre of `cell`
    bool centre_valid = false;
};

// Where a view stood and stands, keyed by unit id (the warp, rise and fall
// steps read them).
struct placement_t {
    stratum::point_t from;
    stratum::point_t to;
};

class unit_t : public pre_unit_t {
public:
    // An empty view: ids zero, `reaction_offset` NaN.
    unit_t() = default;
    explicit unit_t(const unit::unit_t& unit);
    unit_t(const unit_t&) = default;
    unit_t(unit_t&&) noexcept = default;
    unit_t& operator=(const unit_t&) = default;
    unit_t& operator=(unit_t&&) noexcept = default;
    ~unit_t() override = default;

    // The unit's result display in an action's timeline, at after_hit less
    // the skill's lead (battle/acts/act_unit_display.cpp); false when it has
    // nothing to show.
    virtual bool schedule(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times,
                          const action_t& action);
    // The HP change display after `after`, which moves on past it.
    virtual bool show(Interface::interface_t& ui, driver::node_ptr& after, const action_t& action,
                      double lead);

    // 0 none, 1 defeated, kFateRemoved removed without a defeat.
    std::int32_t fate = 0;
    std::int32_t fate2 = 0;
    // Seconds of the reaction after the motion's end; NaN = none.
    double reaction_offset = std::numeric_limits<double>::quiet_NaN();
    // Greater than 0 when the unit leaves the field another way.
    std::int32_t carry = 0;
    std::shared_ptr<hp_ex> hp_change;
    // A positive value also asks for the HP display.
    double shown_value = 0.0;
    std::map<gameid::UNIT_ID, placement_t> placements;
    bool no_reaction = false;
    // Cues of the conditions the unit gained, for the presentation; its
    // reaction cues go with its voices.
    std::vector<std::int32_t> condition_cues;
};

// Adds one HP change to a view: creates the record (total = the change) or
// keeps its `hp_before` (unless NaN), overwrites `hp_after`, `reference` and
// `tag` and adds the change to `total`.
void add_hp_change(unit_t& view, double hp_before, double hp_after, double reference, double change,
                   std::int32_t tag);

// A condition effect as the condition display takes it: a parameter and the
// unit's two actor factors.
using condition_effect_t = unit::effect_mark_t;

// The view of the unit that uses a skill.
class user_t : public unit_t {
public:
    user_t() = default;
    user_t(const unit::unit_t& unit, bool settle_after_face, bool conditions_dirty);
    user_t(const user_t&) = default;
    user_t(user_t&&) noexcept = default;
    user_t& operator=(const user_t&) = default;
    user_t& operator=(user_t&&) noexcept = default;
    ~user_t() override = default;

    // The battle object keeps no such word; nothing in the act layer reads
    // it, so it stays 0.
    std::int32_t object_word = 0;
    std::int32_t user_dir = 0;  // 0 to 7
    // A computer unit's AI state word; 0 for every other unit. The AI record
    // keeps no state word yet, so it is 0 for all.
    std::int32_t begin_key = 0;
    bool settle_after_face = false;
    // The unit's passive records of kind 86 with their counts.
    data::unordered_multimap_ex::sums_t passive_totals;
    bool conditions_dirty = false;
    std::vector<std::int32_t> condition_marks;
    std::vector<condition_effect_t> condition_effects;
    // The view header of the unit that defeated the user, shared by copies.
    std::shared_ptr<detail::pre_unit_t> defeater;
};

class pileup_t;

// A unit hurt when a pushed unit crashed into it.
struct crash_record_t {
    double hp_before = 0.0;
    double hp_after = 0.0;
    double reference = 0.0;
    double total = 0.0;
    bool hp_flag = false;
    std::int32_t tag = 0;
    // The link whose crash delay decides when the record is shown.
    std::weak_ptr<pileup_t> timing;
    gameid::UNIT_ID id = 0;
    std::int32_t kind = 0;
    data::held_record_t<info::unitinf_t> info;
    std::uint32_t flags = 0;
    rect_t cell;
    rect_t home;
    std::int32_t direction = 0;  // of the push, 0 to 7 clockwise from north
    std::int32_t fate = 0;
    std::int32_t fate2 = 0;
    bool given = false;
    bool not_given = true;
    bool pinned = false;  // the unit crashed into did not give way
};

// The part of a target that the hit gives it.
class pre_subject_t {
public:
    pre_subject_t() = default;
    pre_subject_t(const pre_subject_t&) = default;
    pre_subject_t(pre_subject_t&&) noexcept = default;
    pre_subject_t& operator=(const pre_subject_t&) = default;
    pre_subject_t& operator=(pre_subject_t&&) noexcept = default;
    virtual ~pre_subject_t() = default;

    // The direction faced after the hit, 0 to 7; -1 = unchanged.
    std::int32_t result = -1;
    owned_ptr<crash_record_t> crash_record;
    // The head or next link of a chain of units pushed into one another.
    std::shared_ptr<pileup_t> next_pileup;
    bool shown = false;
    // The whole view this part belongs to; kept right by copies and moves.
    pre_unit_t* self = nullptr;
};

// Results beside HP: three groups of four ints, each absent while its
// first int is kUnsetValue. Group 0 an MP change, 1 a change of the HUD
// state, 2 a DP change.
struct extra_results_t {
    using group_t = std::array<std::int32_t, 4>;
    std::array<group_t, 3> groups = {group_t{kUnsetValue, kUnsetValue, 0, 0},
                                     group_t{kUnsetValue, kUnsetValue, 0, 0},
                                     group_t{kUnsetValue, kUnsetValue, 0, 0}};
    bool has(std::size_t group) const { return groups[group][0] != kUnsetValue; }
};

// The view of one target of a skill action.
class subject_t : public unit_t, public pre_subject_t {
public:
    subject_t() { self = this; }
    explicit subject_t(const unit::unit_t& unit) : unit_t(unit) { self = this; }
    subject_t(const subject_t& other);
    subject_t(subject_t&& other) noexcept;
    subject_t& operator=(const subject_t& other);
    subject_t& operator=(subject_t&& other) noexcept;
    ~subject_t() override = default;

    bool has_crash_record() const override { return static_cast<bool>(crash_record); }
    // The crash damage it caused, its HP change, its MP, HUD and DP changes,
    // a no-effect pop-up and its reaction voice.
    bool schedule(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times,
                  const action_t& action) override;
    bool show(Interface::interface_t& ui, driver::node_ptr& after, const action_t& action,
              double lead) override;
    bool is_hit() const { return hit_result >= 2; }
    bool is_strong_hit() const { return hit_result >= 3; }

    owned_ptr<extra_results_t> extra_results;
    bool special_hit = false;
    bool exempt = false;
    bool screened = false;        // reached by force: no no-effect pop-up
    std::int32_t hit_result = 0;  // 1 missed, 2 hit, 3 or more a strong hit
    std::int32_t mark = 0;
    std::int32_t reserved = 0;
    // The conditions put on the unit showed no effect (it reflected them).
    bool no_effect_shown = false;
};

// When a knock-back link's push and crash show.
class crash_timing_t {
public:
    double travel = 0.0;  // seconds of this link's own push
    double share = 1.0;   // the part of the push done before the crash
    double delay = 0.0;   // seconds after the hit at which the crash shows
    double crash = 0.0;   // the time of the crash sound
    owned_ptr<crash_record_t> second_record;
};

// One link of a knock-back chain: a unit pushed by another, with its cell
// before and after the push.
class pileup_t : public pre_unit_t, public pre_subject_t, public crash_timing_t {
public:
    // `voice` is appended to the voices when not 0.
    pileup_t(const unit::unit_t& unit, const rect_t& cell, const rect_t& home, std::uint32_t voice);
    static std::shared_ptr<pileup_t> make(const unit::unit_t& unit, const rect_t& cell,
                                          const rect_t& home, std::uint32_t voice);
    pileup_t(const pileup_t& other);
    pileup_t(pileup_t&& other) noexcept;
    pileup_t& operator=(const pileup_t&) = delete;
    pileup_t& operator=(pileup_t&&) = delete;
    ~pileup_t() override = default;

    bool has_crash_record() const override { return static_cast<bool>(crash_record); }
};

// A cell rectangle of a battle unit's area.
rect_t rect_of(const unit::unit_t& unit);

}  // namespace vessik::battle::act
