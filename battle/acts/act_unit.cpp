/*
 * Takes value snapshots of battle units for the presentation and keeps those snapshots sound as
 * they are copied and moved. Construction runs from the header base outward: identity and
 * visibility first, then the cells, then what a user, a target or a knock-back link adds. HP
 * changes are merged into one record per view afterwards. Targets and links also carry a `self`
 * pointer into their own object, so each of their constructors and assignments ends by aiming it
 * at the new owner.
 */
#include "battle/acts/act_unit.h"

#include <cmath>

#include "battle/units/unit_object.h"

namespace vessik::battle::act {

namespace {

constexpr info::passive kPassiveTotalsKind = 86;

// The hold byte of a battle unit: a live hold holds it.
bool is_held(const unit::unit_t& unit) {
    // Only state 1 counts; a unit in any other non-zero hug state is not reported as held.
    return unit.hug_state() == 1;
}

// The concealment query: a computer unit the turn logic hid; never the
// player unit.
bool is_concealed(const unit::unit_t& unit) {
    return (unit.flags() & 1u) == 0 && unit.controller_flag();
}

}  // namespace

rect_t rect_of(const unit::unit_t& unit) {
    const unit::area_t& area = unit.area();
    return {area.x0, area.y0, area.x1, area.y1};
}

namespace detail {

// The last initialisers read members set earlier in the list, so `concealed` and `hold_state` must
// stay declared before the members derived from them.
pre_unit_t::pre_unit_t(const unit::unit_t& unit)
    : id(unit.id()),
      kind(unit.current_record().id()),
      info(unit.current_record()),
      flags(unit.flags()),
      no_voice(unit.has_passive_id(kNoVoicePassive)),
      concealed(is_concealed(unit)),
      concealed_copy(concealed),
      hold_state(is_held(unit)),
      out_of_sight(hold_state || concealed) {}

}  // namespace detail

// `home` starts equal to `cell`, which must therefore be declared first; a unit that does not move
// needs no further setup.
pre_unit_t::pre_unit_t(const unit::unit_t& unit)
    : detail::pre_unit_t(unit), cell(rect_of(unit)), home(cell) {}

unit_t::unit_t(const unit::unit_t& unit) : pre_unit_t(unit) {}

// Changes of -30 (100 to 70) and then -20 (70 to 50) leave `hp_before` 100, `hp_after` 50 and
// `total` -50. Copies of a view share the record, so a change added through one copy shows in all
// of them.
void add_hp_change(unit_t& view, double hp_before, double hp_after, double reference, double change,
                   std::int32_t tag) {
    if (!view.hp_change) {
        view.hp_change =
            std::make_shared<hp_ex>(hp_ex{hp_before, hp_after, reference, change, false, tag});
        return;
    }
    hp_ex& record = *view.hp_change;
    if (std::isnan(record.hp_before)) record.hp_before = hp_before;
    record.hp_after = hp_after;
    record.reference = reference;
    record.tag = tag;
    record.total += change;
}

user_t::user_t(const unit::unit_t& unit, bool settle_after_face, bool conditions_dirty)
    : unit_t(unit),
      user_dir(unit.direction()),
      settle_after_face(settle_after_face),
      passive_totals(unit.collect_passives(kPassiveTotalsKind)),
      conditions_dirty(conditions_dirty) {
    // When the flag is false both lists stay empty, which says nothing about the conditions the
    // unit really has.
    if (conditions_dirty) {
        condition_marks = unit.condition_marks();
        condition_effects = unit.effect_marks();
    }
}

// A defaulted copy would leave `self` pointing into `other`, dangling once that is destroyed.
// Written by hand, the list must name every field: one added to the class has to be added here and
// in the three functions below.
subject_t::subject_t(const subject_t& other)
    : unit_t(other),
      pre_subject_t(other),
      extra_results(other.extra_results),
      special_hit(other.special_hit),
      exempt(other.exempt),
      screened(other.screened),
      hit_result(other.hit_result),
      mark(other.mark),
      reserved(other.reserved),
      no_effect_shown(other.no_effect_shown) {
    self = this;
}

// Each base takes only its own part of `other`, so moving from it twice is sound.
subject_t::subject_t(subject_t&& other) noexcept
    : unit_t(std::move(other)),
      pre_subject_t(std::move(other)),
      extra_results(std::move(other.extra_results)),
      special_hit(other.special_hit),
      exempt(other.exempt),
      screened(other.screened),
      hit_result(other.hit_result),
      mark(other.mark),
      reserved(other.reserved),
      no_effect_shown(other.no_effect_shown) {
    self = this;
}

subject_t& subject_t::operator=(const subject_t& other) {
    if (this == &other) return *this;
    unit_t::operator=(other);
    // This also copies the other object's `self`, so the pointer is wrong until it is reset below.
    pre_subject_t::operator=(other);
    extra_results = other.extra_results;
    special_hit = other.special_hit;
    exempt = other.exempt;
    screened = other.screened;
    hit_result = other.hit_result;
    mark = other.mark;
    reserved = other.reserved;
    no_effect_shown = other.no_effect_shown;
    self = this;
    return *this;
}

subject_t& subject_t::operator=(subject_t&& other) noexcept {
    // Without this check a self-move could empty the view's own containers.
    if (this == &other) return *this;
    unit_t::operator=(std::move(other));
    pre_subject_t::operator=(std::move(other));
    extra_results = std::move(other.extra_results);
    special_hit = other.special_hit;
    exempt = other.exempt;
    screened = other.screened;
    hit_result = other.hit_result;
    mark = other.mark;
    reserved = other.reserved;
    no_effect_shown = other.no_effect_shown;
    self = this;
    return *this;
}

pileup_t::pileup_t(const unit::unit_t& unit, const rect_t& cell, const rect_t& home,
                   std::uint32_t voice)
    : pre_unit_t(unit) {
    // The base constructor has set both rectangles from the unit's present area; the caller's
    // cells before and after the push replace them.
    this->cell = cell;
    this->home = home;
    if (voice != 0) voices.push_back(voice);
    self = this;
}

std::shared_ptr<pileup_t> pileup_t::make(const unit::unit_t& unit, const rect_t& cell,
                                         const rect_t& home, std::uint32_t voice) {
    return std::make_shared<pileup_t>(unit, cell, home, voice);
}

// The copy shares the next link with the original, so the rest of the chain is not duplicated,
// while both crash records are.
pileup_t::pileup_t(const pileup_t& other)
    : pre_unit_t(other), pre_subject_t(other), crash_timing_t(other) {
    self = this;
}

pileup_t::pileup_t(pileup_t&& other) noexcept
    : pre_unit_t(std::move(other)),
      pre_subject_t(std::move(other)),
      crash_timing_t(std::move(other)) {
    self = this;
}

}  // namespace vessik::battle::act
