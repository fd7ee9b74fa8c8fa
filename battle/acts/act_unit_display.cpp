/*
 * Turns the outcome of a skill action into timed display commands: HP changes, crash results,
 * no-effect pop-ups and reaction voices. Each schedule method finds how early results may show,
 * hangs a wait on the pair's second sequence at after_hit minus that lead, and lets show push its
 * displays from that node. The subject's show adds the crash results of its pileup chain and then
 * falls through to the unit's own show. The bool that comes back tells the caller whether the unit
 * reacted or was missed, and the timeline counts these for the miss voice.
 */
#include "battle/acts/act_unit_display.h"

#include <algorithm>
#include <utility>

#include "battle/acts/act_action.h"
#include "battle/acts/act_builder.h"
#include "battle/acts/hp_change_display.h"
#include "core/random_engine.h"
#include "interface/aura/effect_presentation.h"

namespace vessik::battle::act {
namespace {

// btUnit byte 0x46 bit 0x20: the unit has reaction voices.
constexpr std::uint8_t kHasVoicesBit = 0x20;
constexpr std::uint32_t kTargetVoice = 14;
// Results show at the user's rectangles (skill flag bit 8: where it stood).
constexpr unsigned kResultAtCellFlag = 8;

// Times are counted on the pair's second sequence, so displays do not lengthen the first one,
// which carries the user's motion.
driver::node_ptr at_time(timing_pair_t& pair, double t) {
    return suborder_timing_wait(pair.second, t);
}

// Nothing is handed back, so a voice hangs beside whatever else is pushed on `after` and delays
// none of it.
void push_voice(Interface::interface_t& ui, const driver::node_ptr& after, std::int32_t speaker,
                std::uint32_t category, const std::map<std::uint32_t, std::uint64_t>& state) {
    Interface::voice_follow_ups_t follow_ups;
    // Each state value packs two 32-bit numbers, low half first: 0x0000000200000005 becomes the
    // pair {5, 2}.
    for (const auto& [key, value] : state)
        follow_ups[static_cast<std::int32_t>(key)] = {static_cast<std::int32_t>(value),
                                                      static_cast<std::int32_t>(value >> 32)};
    after->push(ui.play_voices({{speaker, 0, static_cast<std::int32_t>(category)}}, follow_ups));
}

// The record's place: its home, or one cell back against the push when it
// did not move.
rect_t crash_place(const crash_record_t& record, bool back_when_still) {
    rect_t place = record.home;
    // Equal home and cell mean the unit did not move. The range test also guards the two table
    // lookups below, so a direction outside 0 to 7 leaves the place as it is.
    if (!back_when_still || !(record.home == record.cell) || record.direction < 0 ||
        record.direction > 7)
        return place;
    static constexpr std::int32_t kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static constexpr std::int32_t kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    // Both edges move by the same step, which keeps the rectangle's size. With direction 2 the
    // step is (1, 0), so a unit at x0 = 5 is shown at x0 = 4.
    place.x0 -= kDx[record.direction];
    place.x1 -= kDx[record.direction];
    place.y0 -= kDy[record.direction];
    place.y1 -= kDy[record.direction];
    return place;
}

void show_crash(Interface::interface_t& ui, const driver::node_ptr& after,
                const crash_record_t& record, const rect_t& place, double t, gameid::UNIT_ID self) {
    // A crash of the unit itself comes 0.05 s later, so it does not start together with that
    // unit's own HP change. The floor of 1/60 s only matters once t is below about -0.033.
    if (record.id == self) t = std::max(1.0 / 60.0, t + 0.05);
    const driver::node_ptr at = t > 0.0 ? after->push(ui.wait_time(t)) : after;
    const hp_ex change{record.hp_before, record.hp_after, record.reference,
                       record.total,     record.hp_flag,  record.tag};
    show_hp_change(ui, at, record.id, static_cast<std::int32_t>(record.flags), place, record.home,
                   &change, /*zero_as_loss=*/true, /*shown=*/0.0);
}

// The timing is held weakly; when its pileup is gone, the crash counts as undelayed.
double delay_of(const crash_record_t& record) {
    const std::shared_ptr<pileup_t> timing = record.timing.lock();
    return timing ? timing->delay : 0.0;
}

}  // namespace

// The flags are tested in order and the first one set wins. With hit = 0.4 and after_hit = 0.8,
// bit 29 gives 0.4, bit 30 gives 0.2 and bit 31 gives 0.1.
double result_lead(const action_t& action, const times_t& times) {
    const double span = times.after_hit - times.hit;
    if (action.skill_flag(29)) return span;
    if (action.skill_flag(30)) return span * 0.5;
    if (action.skill_flag(31)) return span * 0.25;
    return 0.0;
}

float popup_factor(std::int32_t facing) {
    switch (facing) {
        case 0:
            return 5.0f;
        case 1:
        case 7:
            return 4.0f;
        case 2:
        case 6:
            return 3.0f;
        case 3:
        case 5:
            return 2.0f;
        case 4:
            return 1.0f;
        default:
            return 3.0f;
    }
}

// Works on its own copy, so the unit's list stays as it was. The sort must come first, since both
// unique and the binary search in `has` rely on it, and erasing keeps the order. For example {17,
// 15, 16, 15} becomes {15, 16, 17} and ends as {15}.
std::vector<std::uint32_t> voice_categories(std::vector<std::uint32_t> voices) {
    std::sort(voices.begin(), voices.end());
    voices.erase(std::unique(voices.begin(), voices.end()), voices.end());
    const auto has = [&voices](std::uint32_t c) {
        return std::binary_search(voices.begin(), voices.end(), c);
    };
    const auto drop = [&voices](std::uint32_t c) {
        voices.erase(std::remove(voices.begin(), voices.end(), c), voices.end());
    };
    if (has(33) && has(34)) drop(34);
    if (has(15) && has(16)) drop(16);
    if (has(15) && has(17)) drop(17);
    if (has(16) && has(17)) drop(17);
    return voices;
}

void unit_voices(Interface::interface_t& ui, timing_pair_t& pair, const action_t& action,
                 const times_t& times, pre_unit_t& unit, double t) {
    if (unit.no_voice || !unit.info || (unit.info.flags70() & kHasVoicesBit) == 0) return;
    if (!unit.voice_pool.empty()) {
        std::vector<std::uint32_t> pool = unit.voice_pool;
        std::sort(pool.begin(), pool.end());
        // Removing duplicates keeps a repeated category from being drawn more often. Category 0
        // can then only stand at the front, so {9, 0, 9, 4} leaves {4, 9} to draw from.
        pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
        if (!pool.empty() && pool.front() == 0) pool.erase(pool.begin());
        // The emptiness test also prevents a modulo by zero. The drawn category is stored in the
        // unit's own list, so a second call for the same unit would add another draw to the first.
        if (!pool.empty()) unit.voices.push_back(pool[core::random_u32() % pool.size()]);
    }
    std::vector<std::uint32_t> voices = voice_categories(unit.voices);
    // Taking a category out as it is scheduled keeps the last loop from playing it again. Without
    // the matching timing bit it stays in the list and plays at times.end with the rest.
    const auto take = [&voices](std::uint32_t c) {
        const auto found = std::find(voices.begin(), voices.end(), c);
        if (found == voices.end()) return false;
        voices.erase(found);
        return true;
    };
    const std::map<std::uint32_t, std::uint64_t> no_state;
    if ((action.voice_timing & 1u) != 0)
        for (const std::uint32_t c : {12u, 13u})
            if (take(c)) push_voice(ui, at_time(pair, t + times.hit_end), unit.kind, c, no_state);
    if ((action.voice_timing & 2u) != 0)
        for (const std::uint32_t c : {33u, 34u})
            if (take(c)) push_voice(ui, at_time(pair, times.motion_end), unit.kind, c, no_state);
    for (const std::uint32_t c : voices)
        push_voice(ui, at_time(pair, times.end), unit.kind, c, unit.voice_state);
}

bool unit_t::schedule(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times,
                      const action_t& action) {
    const double lead = result_lead(action, times);
    // With skill flag bit 29 the lead is the whole span, so the wait falls on times.hit itself.
    driver::node_ptr wait = at_time(pair, times.after_hit - lead);
    return show(ui, wait, action, lead);
}

bool unit_t::show(Interface::interface_t& ui, driver::node_ptr& after, const action_t& action,
                  double) {
    // Returning here leaves `after` untouched. The negated comparison also turns away a NaN value.
    // Past this point hp_change may still be null, when only shown_value is positive.
    if (!hp_change && !(shown_value > 0.0)) return false;
    const pre_unit_t& owner =
        action.results_at_user ? static_cast<const pre_unit_t&>(action.user) : *this;
    const rect_t& place = action.skill_flag(kResultAtCellFlag) ? owner.cell : owner.home;
    // `after` moves to the end of a 0.4 s pause behind the HP change, so anything chained on it
    // later follows the display instead of overlapping it.
    after = show_hp_change(ui, after, id, static_cast<std::int32_t>(flags), place, place,
                           hp_change.get(), action.skill_record().is_always_kind(), shown_value)
                ->push(ui.wait_time(0.4));
    return true;
}

bool subject_t::show(Interface::interface_t& ui, driver::node_ptr& after, const action_t& action,
                     double lead) {
    // Crashes are pushed before the base show moves `after`, otherwise they would come at least
    // 0.4 s late. The node sits at after_hit - lead, so adding the lead back puts each crash at
    // after_hit plus its own delay, whatever the skill's lead is.
    if (crash_record)
        show_crash(ui, after, *crash_record, crash_place(*crash_record, true),
                   delay_of(*crash_record) + lead, id);
    for (pileup_t* p = next_pileup.get(); p != nullptr; p = p->next_pileup.get()) {
        if (p->crash_record)
            show_crash(ui, after, *p->crash_record, crash_place(*p->crash_record, true),
                       delay_of(*p->crash_record) + lead, id);
        // The second record is shown at its cell and never stepped back.
        if (p->second_record)
            show_crash(ui, after, *p->second_record, p->second_record->cell,
                       delay_of(*p->second_record) + lead, id);
    }
    return unit_t::show(ui, after, action, lead);
}

bool subject_t::schedule(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times,
                         const action_t& action) {
    const double lead = result_lead(action, times);
    const driver::node_ptr w = at_time(pair, times.after_hit - lead);
    // `w` stays fixed while show moves `after`, so the extra results and the pop-up below start
    // together with the HP change.
    driver::node_ptr after = w;
    const bool shown = show(ui, after, action, lead);
    bool popup = !shown && hit_result <= 1;
    const bool party = (flags & 1u) != 0;
    if (extra_results) {
        const auto& groups = extra_results->groups;
        const auto push = [&](Interface::command_kind_t kind, std::vector<std::int32_t> ints,
                              bool flag) {
            Interface::command_t command = Interface::actor_command(kind, id);
            command.ints = std::move(ints);
            command.flag = flag;
            ui.push(Interface::role_t::presentation, std::move(command), w);
        };
        // Group 0 passes `popup` on before clearing it, so the order of these steps matters. Any
        // group present cancels the pop-up, even for a unit outside the party, for which nothing
        // is pushed.
        if (extra_results->has(0)) {
            if (party)
                push(Interface::command_kind_t::show_mp, {groups[0][1], groups[0][2]}, popup);
            popup = false;
        }
        if (extra_results->has(1)) {
            if (party)
                push(Interface::command_kind_t::unit_display, {groups[1][1], groups[1][2], 0},
                     false);
            popup = false;
        }
        if (extra_results->has(2)) {
            if (party) push(Interface::command_kind_t::show_dp, {groups[2][1]}, false);
            return true;
        }
    }
    // Also true when nothing was displayed but hit_result is 2 or more: the unit was hit, so it
    // must not count as missed.
    if (!popup) return true;
    if (!screened) {
        const float height = ui.actor_extent(id, 0.0f).second;
        // The factor is lowered by one because only the height beyond the actor's own is asked
        // for. An actor of height 2 with factor 3 gets 4 extra, and factor 1 gets none.
        w->push(Interface::effect_700_command(
            ui, home, {.unit = id, .extra_height = height * (popup_factor(result) - 1.0f)}));
    } else if (!action.voice_always) {
        return false;
    }
    // True when exactly one of the unit and the user has a bit set in its low flag byte. Units of
    // the user's own side therefore stay silent unless voice_always is set.
    const bool one_side = ((flags & 0xffu) == 0) != ((action.user.flags & 0xffu) == 0);
    // A nonzero mark takes the place of the unit's kind as the speaker.
    if ((one_side || action.voice_always) && !no_voice)
        push_voice(ui, at_time(pair, times.hit_end), mark != 0 ? mark : kind, kTargetVoice, {});
    return false;
}

}  // namespace vessik::battle::act
