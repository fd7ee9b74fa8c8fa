// The knock-back action (see the header).
#include "battle/actions/knockback_action.h"

#include <algorithm>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/ai/target_relations.h"
#include "battle/ai/targeting.h"
#include "battle/damage/attack_reading.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_upkeep_entries.h"
#include "battle/system/system.h"
#include "battle/units/object_names.h"
#include "battle/units/player_unit.h"
#include "battle/units/registry_visits.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_object.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {
namespace {

// Throws the targets of a use and turns the outcome into act records and log lines.
// global_after_compute finds each target's last act record and hands it to knock_back, where
// push_units moves the units and fills a push_book_t with origins, involved units and blockers.
// knock_back reads that book to write pile-up links, collision records and texts. Those records
// also steer later throws, since crashed_before searches them, so target order matters.
// knockback_evaluate runs the same push_units as a trial and undoes it from the book's origins.
constexpr info::passive kUnpushable = 136;
constexpr std::int32_t kPartyThrownText = 199;
constexpr std::int32_t kOtherThrownText = 200;
constexpr std::int32_t kCrashText = 201;
constexpr std::int32_t kWallText = 202;
constexpr std::int32_t kPileupText = 203;
constexpr std::uint32_t kPileupVoice = 12;
constexpr std::uint8_t kReactsBit = 0x20;  // btUnit byte 70
constexpr std::uint32_t kCompanionSide = 0x02;
constexpr std::uint8_t kAlarmBit = 0x80;  // condition byte 51

// The last act record of the unit in the act.
act::subject_t* last_subject_of(act::action_t& act, const unit::unit_t& unit) {
    // Searched from the back, because a unit may have several records in one act and the newest is
    // wanted.
    for (auto it = act.subjects.rbegin(); it != act.subjects.rend(); ++it)
        if (it->id == unit.id()) return &*it;
    return nullptr;
}

bool owns(const act::owned_ptr<act::crash_record_t>& record, const unit::unit_t& unit) {
    return record && record->id == unit.id();
}

// Whether the unit already took collision damage in this act: a record of
// a target or of a pile-up in a chain names it.
bool crashed_before(const act::action_t& act, const unit::unit_t& unit) {
    // Looks at each target's own record and at both records of each link in its pile-up chain, so
    // a target that was already hurt as another's obstacle is found too.
    for (const act::subject_t& subject : act.subjects) {
        if (owns(subject.crash_record, unit)) return true;
        for (const act::pileup_t* link = subject.next_pileup.get(); link != nullptr;
             link = link->next_pileup.get())
            if (owns(link->crash_record, unit) || owns(link->second_record, unit)) return true;
    }
    return false;
}

void log_about(act::action_t& act, std::int32_t text, const unit::unit_t& named) {
    data::text_builder_t line = data::text_table().plain(text);
    unit::append_colored_name(line, named);
    push_show_log<6>(act, line.to_text());
}

// The root is left out because only the order of distances matters: centres 3 and 4 apart on the
// two axes give 25.
float squared_distance(const stratum::rect_t& a, const stratum::rect_t& b) {
    const stratum::float_point_t p = stratum::grid_rect_center(a);
    const stratum::float_point_t q = stratum::grid_rect_center(b);
    return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
}

}  // namespace

bool knockback_t::global_after_compute(target_list_t& targets, std::int32_t /*reach_state*/) {
    if (act == nullptr) return false;
    // Collected before the first throw, so collision damage dealt in the loop below does not
    // change who counts as defeated by the blow.
    defeated_set_t defeated;
    for (const auto& target : targets)
        if (target->unit->hp() < 1.0) defeated.insert(target->unit_ref);
    std::vector<std::shared_ptr<unit::unit_t>> thrown;
    for (const auto& target : targets) {
        act::subject_t* subject = last_subject_of(*act, *target->unit);
        if (subject == nullptr) continue;
        thrown.push_back(target->unit_ref);
        knock_back(*subject, *target, defeated);
    }
    // The turn waits until all throws are done, because a later throw can still set the facing of
    // a unit it runs into. Direction 6 becomes (6 + 4) % 8 = 2, and the act record gets the same
    // value as the unit.
    if (effect.param(2) != 0) {
        for (const auto& unit : thrown) {
            const std::int32_t turned = (unit->direction() + 4) % 8;
            unit->place(unit->area(), turned);
            if (act::subject_t* subject = last_subject_of(*act, *unit)) subject->result = turned;
        }
    }
    return true;
}

bool knockback_t::knock_back(act::subject_t& subject, participant_t& target,
                             const defeated_set_t& defeated) {
    unit::unit_t& u = *target.unit;
    if (subject.hit_result < 2 || u.has_record_flag() || u.hug_state() == -1 ||
        u.has_passive(kUnpushable))
        return false;
    // Checked before the hold is released and anything is moved, so a refused target leaves the
    // act and the units as they were.
    if (crashed_before(*act, u)) return false;
    if (const std::shared_ptr<unit::unit_t> holder = u.hugged_by())
        report_hold_release_so(*act, *holder);

    push_book_t book;
    const unit::unit_t& user_unit = *user->unit;
    const std::int32_t direction = push_units(u, effect, user_unit, book, defeated, nullptr);
    // The opposite of the push, so units face back toward where it came from: a push in direction
    // 1 gives facing 5.
    const std::int32_t facing = (direction + 4) % 8;
    log_about(*act, (u.flags() & 0xFFu) != 0 ? kPartyThrownText : kOtherThrownText, u);
    // Read after push_units, so this is the area where the unit ended up.
    subject.home = area_rect(u);
    subject.result = facing;

    // A unit without an entry in the book's origins is taken to have started where it stands now.
    const auto origin_of = [&book](unit::unit_t* unit) {
        const auto found = book.origins.find(unit);
        return found != book.origins.end() ? found->second : area_rect(*unit);
    };
    // The thrown unit must leave the set first, or the loop below would make it collide with
    // itself.
    book.involved.erase(&u);
    std::vector<unit::unit_t*> others(book.involved.begin(), book.involved.end());
    const stratum::rect_t u_rect = area_rect(u);
    // Pile-ups are handled from the nearest to the thrown unit's final area outward, and this
    // order also decides which record ends up as last_record.
    std::stable_sort(others.begin(), others.end(), [&u_rect](unit::unit_t* a, unit::unit_t* b) {
        return squared_distance(area_rect(*a), u_rect) < squared_distance(area_rect(*b), u_rect);
    });
    // The unit record the wall line's colour is read from: the target's, or
    // the last pile-up's.
    const act::owned_ptr<act::crash_record_t>* last_record = &subject.crash_record;
    for (unit::unit_t* v : others) {
        v->place(v->area(), facing);
        const std::uint32_t voice =
            (v->current_record().flags70() & kReactsBit) != 0 ? kPileupVoice : 0;
        auto pileup = act::pileup_t::make(*v, origin_of(v), area_rect(*v), voice);
        subject.next_pileup = pileup;
        log_about(*act, kCrashText, *v);
        // Both sides share the link and the push direction, but each has its own origin. The fifth
        // value tells the thrown unit (true) from the one it ran into (false).
        collision_t thrown_side{pileup.get(), pileup, origin_of(&u), direction, true, false};
        subject.crash_record.reset(collision_damage(*act, user_unit, u, thrown_side));
        collision_t pushed_side{pileup.get(), pileup, origin_of(v), direction, false, false};
        pileup->crash_record.reset(collision_damage(*act, user_unit, *v, pushed_side));
        // The pointer outlives the loop's local because subject.next_pileup still holds this link.
        last_record = &pileup->crash_record;
        log_about(*act, kPileupText, *v);
    }

    const auto blocked = book.blocked.find(&u);
    if (blocked != book.blocked.end()) {
        // A null blocker means that no unit stopped the throw, which gets the wall text; otherwise
        // the blocker is named.
        if (blocked->second == nullptr) {
            // Must be read before subject.crash_record is reset below, since last_record may point
            // at it. An empty record gives the second colour.
            const bool flagged = *last_record && (*last_record)->given;
            data::text_builder_t line = data::text_table().plain(kWallText);
            line.set_colour(flagged ? L"[ff8000]" : L"[80ffff]");
            push_show_log<6>(*act, line.to_text());
        } else {
            log_about(*act, kCrashText, *blocked->second);
        }
        collision_t stop{nullptr, {}, origin_of(&u), direction, true, true};
        subject.crash_record.reset(collision_damage(*act, user_unit, u, stop));
    }
    return true;
}

std::int32_t knockback_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                                const info::skillinf_t& effect, std::int32_t /*prior*/) {
    system_t* system = user.system();
    if ((side_flags(user) & kCompanionSide) == 0 || system == nullptr) return 0;
    push_book_t book;
    bool moved = false;
    // This really moves the units, so no return may come between here and the loop that puts them
    // back.
    push_units(candidate, effect, user, book, {}, &moved);
    std::int32_t verdict = 0;
    const auto player = active_player(*system);
    if (moved && player) {
        const data::timed_passives_t* table = player->conditions();
        const bool alarmed =
            table != nullptr && std::any_of(table->begin(), table->end(), [](const auto& entry) {
                return entry.second.condition && (entry.second.condition.flags() & kAlarmBit) != 0;
            });
        const bool on_guard = alarmed || darkness_kept(*system, false) || any_flagged_unit(*system);
        // Compares present areas with the origins, so it has to run before the units are restored.
        // Units that did not move are ignored.
        const bool escapes =
            std::any_of(book.origins.begin(), book.origins.end(), [&player](const auto& origin) {
                return area_rect(*origin.first) != origin.second &&
                       !can_hit_with_basic_attack(*player, *origin.first);
            });
        const bool armed = static_cast<bool>(player->basic_attack().skill);
        if (on_guard && armed && escapes) verdict = 1;
    }
    // Runs whatever the verdict, and restores only the area; the direction passed is the one the
    // unit has now.
    for (const auto& [unit, start] : book.origins)
        unit->place({start.x0, start.y0, start.x1, start.y1}, unit->direction());
    return verdict;
}

}  // namespace vessik::battle::logic
