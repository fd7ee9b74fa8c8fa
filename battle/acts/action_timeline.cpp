/*
 * Turns one skill action into commands on two parallel sequences: the first carries the user's
 * motion and the waits for its end, the second the camera, effects, voices and results. The steps
 * depend on their order: subjects are sorted first, then the motion's key times become the timing
 * record, and the later steps hang their commands on those times. Reactions are scheduled before
 * the miss voice, which needs their count. At the end the builder is left with stoppers for the
 * next order and perhaps a camera focus still to be shown. The warp and motion serials are
 * counters shared by successive actions.
 */
#include "battle/acts/action_timeline.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battle/acts/act_defeat.h"
#include "battle/acts/act_helpers.h"
#include "battle/acts/act_unit_display.h"
#include "battle/acts/action_objects.h"
#include "battle/acts/motion_commands.h"
#include "battle/acts/motion_table.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "dungeon/grid.h"

namespace vessik::battle::act {
namespace {

using Interface::command_kind_t;

constexpr std::int32_t kStrikeMotion = 0x23000001;
constexpr std::int32_t kThrowMotion = 0x23000003;
constexpr std::int32_t kTrailThrowMotion = 0x23000008;
constexpr const char* kDefaultMotion = "ATTACK0";
// The fallen party member's line and its name colour.
constexpr std::int32_t kTextPartyFallen = 105;
// The camera's pause after it turned to the user.
constexpr double kCameraPause = 0.3;
constexpr double kChargePause = 0.75;

// Any bit of the low flag byte counts here, while the falling step and the subject's extra results
// test bit 1 alone.
bool party(const detail::pre_unit_t& unit) {
    return (unit.flags & 0xffu) != 0;
}

// Bit 1 of the second flag byte.
bool kept_by_skill(const detail::pre_unit_t& unit) {
    return (unit.flags & 0x200u) != 0;
}

// A unit without a record reads as 0, so its bits all count as clear. Offsets other than 0x45 and
// 0x46 read the third byte, so callers may only ask for 0x47 besides those two.
std::uint8_t record_byte(const detail::pre_unit_t& unit, std::int32_t offset) {
    if (!unit.info) return 0;
    switch (offset) {
        case 0x45:
            return unit.info.flags69();
        case 0x46:
            return unit.info.flags70();
        default:
            return unit.info.flags71();
    }
}

// Text 105 with the unit kind's name in the lead units' colour.
basic_string_t<char> party_fallen_line(std::int32_t kind) {
    return data::text_table()
        .plain(kTextPartyFallen)
        .set_unit(kind, data::kColourLeadUnit)
        .to_text();
}

// Step 4: the units that fall or leave, those pushed into others last.
void collect_fallen(action_t& action) {
    // Subjects keep their order, crash records follow, and the user comes last. `late` does not
    // move an entry; it only decides later which log chain its line joins. Entries made from units
    // point back at them, so the subjects must stay where they are while the list is in use.
    action.fallen.clear();
    action.fallen.reserve(action.subjects.size() + 1);
    std::set<gameid::UNIT_ID> fallen_ids;
    // Entering the user's id now keeps a crash record of the user from being listed; the user's
    // own entry is added at the end.
    if (action.user.fate != 0) fallen_ids.insert(action.user.id);
    std::set<gameid::UNIT_ID> pushed_ids;
    for (const subject_t& s : action.subjects) {
        if (s.crash_record) pushed_ids.insert(s.crash_record->id);
        for (const pileup_t* p = s.next_pileup.get(); p != nullptr; p = p->next_pileup.get()) {
            if (p->crash_record) pushed_ids.insert(p->crash_record->id);
            if (p->second_record) pushed_ids.insert(p->second_record->id);
        }
    }
    const auto entry = [](const unit_t& u, bool late) {
        return fallen_t{&u, u.id, u.kind, u.info, u.cell, u.flags, u.fate, u.fate2, u.carry, late};
    };
    for (const subject_t& s : action.subjects) {
        // A subject with no fate is still listed when it has a positive carry.
        if (s.fate == 0 && s.carry <= 0) continue;
        // Late covers both sides of a crash: units that were pushed into, and subjects that have a
        // crash record or pileups of their own.
        const bool late = pushed_ids.contains(s.id) || s.next_pileup || s.crash_record;
        action.fallen.push_back(entry(s, late));
        fallen_ids.insert(s.id);
    }
    const auto from_record = [&](const crash_record_t* r) {
        // The id is inserted only after the fate test, so a record without a fate does not block a
        // later record of the same unit that has one.
        if (r == nullptr || r->fate == 0 || !fallen_ids.insert(r->id).second) return;
        action.fallen.push_back(fallen_t{nullptr, r->id, r->kind, r->info, r->cell, r->flags,
                                         r->fate, r->fate2, 0, true});
    };
    // A second pass is needed: once every falling subject is entered, its fuller entry wins over a
    // crash record of the same unit, whichever comes first.
    for (const subject_t& s : action.subjects) {
        from_record(s.crash_record.get());
        for (const pileup_t* p = s.next_pileup.get(); p != nullptr; p = p->next_pileup.get()) {
            from_record(p->crash_record.get());
            from_record(p->second_record.get());
        }
    }
    if (action.user.fate != 0) action.fallen.push_back(entry(action.user, false));
}

}  // namespace

// The first cell costs nothing beyond the fixed 0.17 s. At distance 9 and speed 0.1 the result is
// 8^(2/3) x 0.1 + 0.17 = 0.57 s. The max keeps the base from going negative, for which pow would
// give NaN.
double throw_flight_time(float distance, float speed) {
    return std::pow(std::max(0.0, double{distance} - 1.0), 2.0 / 3.0) * speed + 0.17;
}

// Changes its action as it goes: struck, marked and fallen are rebuilt, the motion serial is set
// and the user's dirty mark is cleared. The builder's ui and the action's focus_rect_ref are
// dereferenced without a test, so both must be set.
driver::node_ptr build_action_timeline(action_t& action, act_builder_t& builder) {
    Interface::interface_t& ui = *builder.ui;
    user_t& user = action.user;
    const bool party_user = party(user);

    // 1. Consecutive warping actions number their warps 0, 1, 2 ...
    if (action.warp)
        action.warp->serial = g_warp_serial++;
    else
        g_warp_serial = 0;

    // 2. The first sequence starts where the builder lets the action begin,
    // the second once that node has finished.
    const std::int32_t key = (record_byte(user, 0x45) & 0x40) != 0 ? user.begin_key : 0;
    const driver::node_ptr x =
        builder.begin_action(user.id, action.subjects, key, static_cast<bool>(action.warp));
    // The second head is empty until the block below fills it, so nothing may be pushed on that
    // sequence before then.
    timing_pair_t pair{{{}, &ui, x}, {{}, &ui, nullptr}};
    {
        // The block's scope drops the local hold on `fork`, leaving its end to the release command
        // pushed on `x`.
        auto fork = make_token();
        x->push(release_command(ui, fork));
        pair.second.head = ui.driver_b().push(ui.wait_watch(fork));
    }
    auto token = make_token();

    // 3.
    action.struck.clear();
    // A subject lands in at most one list: struck when it is not exempt and its hit_result is 2 or
    // more, otherwise marked if it has a mark. Both hold pointers into the subjects.
    action.marked.clear();
    for (subject_t& s : action.subjects) {
        if (!s.exempt && s.hit_result >= 2)
            action.struck.push_back(&s);
        else if (s.mark != 0)
            action.marked.push_back(&s);
    }
    // 4.
    collect_fallen(action);

    // 5. The camera ends on the last party member of the action.
    const motion_t* row1 = find_motion(action.motion_id, user.kind);
    gameid::UNIT_ID focus_unit = action.default_focus_unit;
    rect_t focus_area = *action.focus_rect_ref;
    if (party_user) {
        focus_unit = user.id;
        focus_area = user.home;
    } else {
        // Each party member overwrites the one before, so the last one wins. Subjects come after
        // the bystanders and therefore take precedence over them.
        for (const auto& [key_, unit] : action.bystanders)
            if (party(unit)) focus_unit = unit.id, focus_area = unit.home;
        for (const subject_t& s : action.subjects)
            if (party(s)) focus_unit = s.id, focus_area = s.home;
    }
    // The focus is only noted in the builder here; the camera does not move until a pending focus
    // is flushed, as the next step may do for a later action.
    const auto store_focus = [&] {
        builder.focus_unit = focus_unit;
        builder.focus_area = focus_area;
        builder.focus_pending = true;
    };

    // 6.
    if (user.concealed) pair.second.head->push(ui.show_actors(user.id, token, false, false, 0));
    if (user.conditions_dirty) {
        Interface::command_t conditions =
            Interface::actor_command(command_kind_t::actor_condition, user.id);
        // The marks go into the integers and the effects into the reals in threes, so two effects
        // add six numbers: id, factor1, factor2, then the same again.
        conditions.ints = user.condition_marks;
        for (const condition_effect_t& mark : user.condition_effects)
            conditions.reals.insert(conditions.reals.end(),
                                    {double(mark.id), double(mark.factor1), double(mark.factor2)});
        ui.push(Interface::role_t::presentation, std::move(conditions), pair.second.head);
        // Cleared so that another action of this user does not send the same conditions again.
        user.conditions_dirty = false;
    }

    // 7. The camera before the action. Framing several units at once waits
    // for the bounding-sphere camera of the screen interface: those skills
    // look at the user.
    const bool skill_kept = party_user || kept_by_skill(user);
    // Cleared only where this step aims or releases the camera for flag 49 or flag 10. The look at
    // a party user leaves it true, so flag 59 can still release the camera in step 16.
    bool camera_untouched = true;
    if (party_user) {
        look_at_rect(ui, pair.second.head, user.id, user.cell, std::nanf(""));
        // The camera has just turned to the user, so a focus left over from an earlier action is
        // dropped.
        builder.focus_pending = false;
    } else if (kept_by_skill(user) && action.skill_flag(49)) {
        if (!action.camera_moves)
            release_camera(ui, pair.second.head)->push(ui.wait_time(0.0));
        else
            look_at_rect(ui, pair.second.head, user.id, user.cell,
                         ui.actor_extent(user.id, 0.0f).second * 0.5f);
        pair.advance(kCameraPause);
        store_focus();
        camera_untouched = false;
    } else if (builder.flush_focus(pair.second.head)) {
        // Reached when flush_focus returned true. That call is the condition of this branch, so it
        // runs only after the two branches above were passed over; moving it up would flush a
        // focus they drop or replace.
        pair.advance(kCameraPause);
    } else if (skill_kept) {
        const auto first_party = std::find_if(action.subjects.begin(), action.subjects.end(),
                                              [](const subject_t& s) { return party(s); });
        // The user is outside the party here, since party users took the first branch. When any of
        // the three conditions fails, flag 18 still gets its turn.
        if (action.skill_flag(10) && (record_byte(user, 0x47) & 0x10) != 0 &&
            first_party != action.subjects.end()) {
            look_at_rect(ui, pair.second.head, first_party->id, first_party->cell, std::nanf(""));
            store_focus();
            camera_untouched = false;
        } else if (action.skill_flag(18)) {
            release_camera(ui, pair.second.head);
            builder.focus_pending = false;
        }
    }

    // 8.
    if (action.warp) builder.push_warp(pair.second.head, user.id, action.warp);

    // 9.
    if (action.motion_id != kNoMotionId) {
        pair.second.head->push(ui.orient_actor(user.id, user.user_dir, !party_user, false));
        // The pause lets the turn finish before the action goes on; the unit has to ask for it and
        // its record has to allow it.
        if (user.settle_after_face && (record_byte(user, 0x46) & 0x08) != 0)
            pair.advance(kCameraPause);
    }

    // 10. The charge-up.
    if (!action.throw_rec && (row1 == nullptr || !row1->has_valets_flash) &&
        !action.skill_flag(51) && !builder.warp_token) {
        // Flags 42 and 32 come first, and flag 41 cancels only the second choice: flags 40 and 41
        // together give nothing, while 42 and 41 give 10. The voice belongs to 11 alone, and the
        // pause is spent only when an effect was pushed.
        std::int32_t singly = 0;
        if (action.skill_flag(42) || action.skill_flag(32))
            singly = 10;
        else if ((action.skill_flag(40) || action.skill_flag(12)) && !action.skill_flag(41))
            singly = 11;
        if (singly == 11 && action.skill_flag(7) && !user.no_voice)
            pair.second.head->push(ui.play_voice(user.kind, 8, {}));
        if (singly != 0) {
            pair.second.head->push(ui.singly(singly, user.cell, user.id, user.cell));
            pair.advance(kChargePause);
        }
    }

    // 11. The motion.
    const motion_t* row2 = nullptr;
    // From here on a non-null row2 stands for a throw with its own timing. It is only looked up
    // when throw_rec exists, so later code may read throw_rec once row2 is set.
    if (action.throw_rec) {
        const std::int32_t id = action.motion_id == kNoMotionId ? kNoMotionId
                                : action.throw_rec->trail       ? kTrailThrowMotion
                                                                : kThrowMotion;
        row2 = find_motion(id, user.kind);
    }
    const std::string name = row2 != nullptr   ? row2->anime
                             : row1 != nullptr ? row1->anime
                                               : std::string(kDefaultMotion);
    if (row1 != nullptr || row2 != nullptr) {
        // Zero is skipped when the counter wraps round, so an action that was given a serial never
        // has 0.
        if (++g_motion_serial == 0) g_motion_serial = 1;
        action.motion_serial = g_motion_serial;
    }

    // 12. The timing record.
    const std::array<double, 5> k = action.motion_id == kNoMotionId
                                        ? std::array<double, 5>{}
                                        : motion_key_times(ui, user.id, name);
    // An action without a motion starts with all five values at zero.
    times_t times(k[0], k[1], k[2], k[3], static_cast<std::uint64_t>(k[4]));
    if (row2 != nullptr) {
        const double d = throw_flight_time(action.throw_rec->distance, action.throw_rec->speed);
        times.flight = d;
        times.release = k[0];
        // A throw hits when the object arrives. With k[0] = 0.3 and a flight of 0.57 s, these
        // times all become 0.87, and end and motion_end are pushed out to at least that.
        times.hit = times.hit_end = times.follow = times.after_hit = times.settle = k[0] + d;
        times.end = std::max(k[0] + d + DBL_EPSILON, k[3]);
        times.motion_end = std::max(times.motion_end, times.end);
    }
    // A thrown object with landing 0 comes to rest on the floor, so the parts of the action's own
    // motion are skipped for it.
    const bool run_parts = row1 != nullptr && (row2 == nullptr || action.throw_rec->landing != 0);
    // Unless the action asks for voices at motion_end, follow is held back to the end.
    if ((action.voice_timing & 2u) == 0) times.follow = std::min(times.follow, times.end);
    // Must stay between the cap above and the floor below, so that the final times are worked out
    // from what it leaves behind.
    if (run_parts) prepare_parts(*row1, builder, action, times);
    // Moves follow past hit_end by at least the smallest step a double can take. A throw has set
    // both to the same value, so this is what separates them.
    times.follow = std::max(times.follow, std::nextafter(times.hit_end, DBL_MAX));
    // Follow already lies past hit_end, so after_hit takes the value of follow.
    times.after_hit = std::max(times.follow, times.hit_end);
    // For a throw, settle counts from the release and leaves out the flight: with release 0.3 and
    // follow only just past hit_end it is about 0.3 and not 0.87. Step 26 can thus let the next
    // order begin while the object is still in the air.
    times.settle = row2 != nullptr ? times.follow - times.hit_end + times.release : times.follow;

    // 13.
    if (!action.chained.empty()) {
        driver::node_ptr at = suborder_timing_wait(pair.second, times.hit_end);
        // Each effect is chained on the one before, so they run one after another and the sound
        // comes after the last.
        for (const Interface::rs_volume_t& volume : action.chained)
            at = at->push(ui.singly(80, user.cell, volume.unit,
                                    {volume.x0, volume.y0, volume.x1, volume.y1}));
        play_sound(ui, at, "ef228", 1.0f);
    }
    if (action.motion_id == kNoMotionId)
        play_sound(ui, suborder_timing_wait(pair.second, times.release), "ef014", 1.0f);

    // 14. The user's motion.
    if (!name.empty()) {
        // A held pose is played with a time of 0.0 in place of its end, with or without a lead
        // motion.
        if (!times.lead) {
            pair.first.head->push(
                play_motion_named(ui, user.id, name, times.hold_pose ? 0.0 : times.motion_end));
        } else {
            const lead_motion_t& lead = *times.lead;
            if (!lead.lead_name.empty())
                pair.first.head->push(
                    play_motion_named(ui, user.id, lead.lead_name, lead.lead_time));
            // The wait hangs beside the lead motion, not behind it, so the main motion starts at
            // lead_time even when there is no lead name.
            pair.first.head->push(ui.wait_time(lead.lead_time))
                ->push(play_motion_named(ui, user.id, name, times.hold_pose ? 0.0 : lead.main_end));
        }
    }

    // 15.
    if (run_parts) push_parts(*row1, pair, builder, action, times, row2 != nullptr);

    // 16. The camera at the hit.
    if (skill_kept) {
        if (action.skill_flag(50)) {
            // The camera turns 0.2 s before the hit ends. The max keeps the wait from going
            // negative: a hit_end of 0.1 gives 0.0.
            const driver::node_ptr w =
                suborder_timing_wait(pair.second, std::max(0.0, times.hit_end - 0.2));
            if (!action.camera_moves)
                release_camera(ui, w)->push(ui.wait_time(0.0));
            else
                look_at_rect(ui, w, 0, action.area_rect, std::nanf(""));
            store_focus();
        } else if (action.skill_flag(59) && camera_untouched) {
            release_camera(ui, pair.second.head);
            store_focus();
        }
    }

    // 17. The item voice.
    if (!user.no_voice && (row2 != nullptr || action.motion_id == kStrikeMotion))
        suborder_timing_wait(pair.second, times.release)->push(ui.play_voice(user.kind, 5, {}));

    // 18. Reaction voices.
    for (subject_t& s : action.subjects) {
        // A pileup speaks with its own delay, since it is hit later than the subject that started
        // the chain.
        unit_voices(ui, pair, action, times, s, 0.0);
        for (pileup_t* p = s.next_pileup.get(); p != nullptr; p = p->next_pileup.get())
            unit_voices(ui, pair, action, times, *p, p->delay);
    }
    unit_voices(ui, pair, action, times, user, 0.0);

    // 19. Thrown, scattered and popped-up objects.
    if (action.throw_rec) build_throw(*action.throw_rec, ui, pair, times, action.log_serial);
    if (action.scatter_rec) build_scatter(*action.scatter_rec, ui, pair, times, action.log_serial);
    if (action.popups) build_popups(*action.popups, ui, pair, user.cell, action.skill_flag(43));

    // 20. Reactions.
    int shown = 0, silent = 0;
    // A true result means the subject showed something or was at least hit. The results of the
    // user and the bystanders are not counted, so they cannot suppress the miss voice.
    for (subject_t& s : action.subjects) (s.schedule(ui, pair, times, action) ? shown : silent)++;
    user.schedule(ui, pair, times, action);
    for (auto& [key_, unit] : action.bystanders) unit.schedule(ui, pair, times, action);

    // 21. The miss voice.
    const bool missed_visibly =
        std::any_of(action.subjects.begin(), action.subjects.end(),
                    [](const subject_t& s) { return s.hit_result <= 1 && !s.screened; });
    // Needs at least one silent subject, no reacting one, and a miss that was not screened. With
    // three subjects of which one was hit, the user says nothing.
    if (silent > 0 && shown == 0 && (record_byte(user, 0x46) & 0x20) != 0 && missed_visibly &&
        !user.no_voice)
        suborder_timing_wait(pair.second, times.end)->push(ui.play_voices({{user.kind, 0, 3}}, {}));

    // 22.
    for (const auto& suborder : action.suborders)
        if (suborder) suborder->play(ui, pair, times);

    // 23. Fallen units: party members fall one after another; the others
    // leave through the unit-kill presentation.
    if (!action.fallen.empty()) {
        // The latest of the three times, so a party member does not fall while the motion or a
        // result is still running.
        const double t_fall = std::max(times.motion_end, std::max(times.end, times.after_hit));
        // Two log chains: ordinary lines start at after_hit, and lines of units caught in a crash
        // wait until motion_end.
        driver::node_ptr l1 = suborder_timing_wait(pair.second, times.after_hit);
        driver::node_ptr l2 = suborder_timing_wait(pair.second, times.motion_end);
        driver::node_ptr f = suborder_timing_wait(pair.first, t_fall);
        bool victory = false;
        for (const fallen_t& entry : action.fallen) {
            // Taken by reference, so each pushed line moves the shared chain on and the next line
            // of that chain follows it.
            driver::node_ptr& log_chain = entry.late ? l2 : l1;
            if ((entry.flags & 1u) != 0) {
                log_chain = push_log(ui, log_chain, party_fallen_line(entry.kind).c_str());
                auto fell = make_token();
                // The 6 is the motion held by the falling unit. `f` moves on to the end of its
                // hiding, which is why the next party member waits for this one.
                f = hide_actor(ui, hold_motion(ui, f, entry.id, 6, fell, false), entry.id,
                               std::move(fell));
                continue;
            }
            // Counts only fate 1 on a unit with some bit set in the second flag byte.
            if (entry.fate == 1 && (entry.flags & 0xff00u) != 0) victory = true;
            // Copied before this entry's own line is pushed, so the departure starts beside that
            // line but after earlier lines of this chain. Late entries use this anchor too,
            // although their line goes on the other chain.
            driver::node_ptr anchor = l1;
            bool quick = false;
            // The first matching case wins. A carried unit leaves on the first sequence and a
            // removed one leaves quickly, both without a log line; for the others, record bit 0x40
            // suppresses the line, and a missing record counts as clear.
            if (entry.carry != 0) {
                anchor = suborder_timing_wait(pair.first, times.after_hit);
            } else if (entry.fate == kFateRemoved) {
                quick = true;
            } else if ((entry.info ? entry.info.flags69() & 0x40 : 0) == 0) {
                const basic_string_t<char> line = (entry.flags & 0xffu) != 0
                                                      ? party_fallen_line(entry.kind)
                                                      : defeat_text(entry, action);
                log_chain = push_log(ui, log_chain, line.c_str());
            }
            const defeat_waits_t waits = defeat_waits(entry.kind);
            // A carried unit does not wait for its motion, whatever its kind asks for.
            play_unit_kill(ui, anchor, entry.id, entry.kind, entry.cell,
                           /*no_event=*/(entry.flags & 0xffu) != 0,
                           /*event_result=*/(entry.flags & 0x0400u) != 0, quick, make_token(),
                           entry.carry, waits.wait_motion && entry.carry == 0, waits.short_wait);
        }
        // Spoken once after the loop, however many such units fell, and only by a party user whose
        // record has voices.
        if (victory && party_user && (record_byte(user, 0x46) & 0x20) != 0 && !user.no_voice)
            suborder_timing_wait(pair.second, times.motion_end)
                ->push(ui.play_voices({{user.kind, 0, 2}}, {}));
    }

    // 24.
    if (builder.warp_token)
        builder.flush_warps(suborder_timing_wait(pair.second, times.motion_end));

    // 25. The skip block waits for the screen interface's skip blocker.

    // 26. What the next order waits for.
    auto pending = make_empty_stopper();
    // The next order waits for the user and every subject, all tied to `token`, which is released
    // at motion_end just below.
    pending->waits.push_back(pair.first.head->push(ui.unit_wait(user.id, token)));
    for (const subject_t& s : action.subjects)
        pending->waits.push_back(pair.first.head->push(ui.unit_wait(s.id, token)));
    const driver::node_ptr ended =
        suborder_timing_wait(pair.first, times.motion_end)->push(release_command(ui, token));
    pending->waits.push_back(ended);
    builder.pending_a = pending;
    builder.pending_b.reset();
    // Only a party user gets this second stopper. With settle 0.9 and motion_end 1.1 it opens at
    // 1.3, or at 0.905 when the action warps.
    if (party_user && !name.empty()) {
        auto second = make_empty_stopper();
        const double t =
            action.warp ? times.settle + 0.005 : std::max(times.settle + 0.4, times.motion_end);
        second->waits.push_back(suborder_timing_wait(pair.first, t)->push(ui.callback(nullptr)));
        builder.pending_b = second;
    }
    // Drops this function's own hold, so that only the pushed commands decide how long the token
    // lives.
    token.reset();

    // 28. Late follow.
    if (!action.struck.empty() && times.follow > times.motion_end) {
        // When follow comes after motion_end, the first token ends too early for the struck units,
        // so a second one holds them until follow. The waits added here still reach pending_a,
        // since it refers to the same stopper.
        auto hold = make_token();
        for (const subject_t* s : action.struck)
            pending->waits.push_back(pair.first.head->push(ui.unit_wait(s->id, hold)));
        pending->waits.push_back(
            suborder_timing_wait(pair.first, times.follow)->push(release_command(ui, hold)));
    }
    // 29. Linger.
    if (action.linger > 0.0) {
        // Hung on the first sequence but released from the second, `linger` seconds after
        // motion_end.
        auto hold = make_token();
        pair.first.head->push(ui.odd(hold));
        suborder_timing_wait(pair.second, times.motion_end + action.linger)
            ->push(release_command(ui, hold));
    }
    // 30. Warp end.
    if (action.warp) {
        // The watch goes on driver_a itself and not on either sequence. With follow 0.9 and
        // motion_end 2.0 it ends at 1.5; a short motion still keeps it until 0.1 s past follow.
        auto hold = make_token();
        ui.driver_a().push(ui.wait_watch(hold));
        suborder_timing_wait(pair.second, std::max(times.follow + 0.1, times.motion_end - 0.5))
            ->push(release_command(ui, hold));
    }
    return pair.first.head;
}

// The returned node is not needed here, since the builder already holds the stoppers for the next
// order.
void action_t::play(act_builder_t& builder) {
    build_action_timeline(*this, builder);
}

}  // namespace vessik::battle::act
