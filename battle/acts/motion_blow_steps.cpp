// The timed steps that carry units out of the scene and back and knock them
// back: warp_t lifts the struck subjects off or drops them in, rise_t and
// fall_t do the same for the user, and blow_t pushes subjects (with their
// chains of units crashed into one another) and lengthens the action by the
// time the pushes take.
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_builder.h"
#include "battle/acts/act_helpers.h"
#include "battle/acts/motion_commands.h"
#include "battle/acts/motion_parts.h"
#include "battle/acts/motion_table.h"
#include "battle/acts/order_attach.h"
#include "interface/actions/steps.h"

namespace vessik::battle::act {
namespace {

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
// The lift-off and landing presentations of btSingly.
constexpr std::int32_t kLiftSingly = 41;
constexpr std::int32_t kLandSingly = 40;
// Where a falling user starts.
constexpr float kFallHeight = 60.0f;
constexpr double kLandPause = 0.05;
constexpr const char* kCrashSound = "sb005";
// The hold of a concealed unit's show after its blow.
constexpr double kShowHold = 0.5;

bool party(const detail::pre_unit_t& unit) {
    return (unit.flags & 1u) != 0;
}

stratum::point_t corner(const rect_t& rect) {
    return {rect.x0, rect.y0};
}

std::vector<std::pair<gameid::UNIT_ID, rect_t>> one(gameid::UNIT_ID unit, const rect_t& rect) {
    return {{unit, rect}};
}

// A rectangle's centre with none read as NaN.
stratum::float_point_t centre(const rect_t& rect) {
    const auto axis = [](std::int32_t a, std::int32_t b) {
        if (a == stratum::grid_none || b == stratum::grid_none)
            return std::numeric_limits<float>::quiet_NaN();
        return static_cast<float>(a + (b - a) * 0.5);
    };
    return {axis(rect.x0, rect.x1), axis(rect.y0, rect.y1)};
}

double squared(stratum::point_t a, stratum::point_t b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The length of a push direction's unit vector: 1 for 0 to 7, else 0.
double push_length(std::int32_t dir) {
    return dir >= 0 && dir <= 7 ? 1.0 : 0.0;
}

// The part of the push from a to b done before the crash into the unit at p.
double crash_share(stratum::point_t a, stratum::point_t b, stratum::point_t p) {
    const double to_a = squared(a, p);
    const double sum = to_a + squared(b, p);
    return sum == 0.0 ? 1.0 : to_a / sum;
}

// The seconds of one push from a to b.
double travel(const blow_t& step, stratum::point_t a, stratum::point_t b) {
    double length = std::sqrt(squared(a, b));
    if (step.cube_root) length = std::cbrt(length);
    return length * step.speed;
}

// How long a subject without a chain takes: nothing without a crash; up to
// the crash when it slides into a unit that gives way; the whole push and a
// bump against a unit that holds (or without moving).
double push_time(const blow_t& step, stratum::point_t a, stratum::point_t b,
                 const crash_record_t* record, std::int32_t push_dir) {
    if (record == nullptr) return 0.0;
    if (!record->pinned && !(a == b))
        return crash_share(a, b, corner(record->cell)) * travel(step, a, b) + step.tail;
    return travel(step, a, b) + step.bump * push_length(push_dir) * 0.05 + step.tail;
}

// A short lunge against the push direction's neighbour and back. The
// actor's step takes the bump's length and its two times; it has no place
// for the hop the original bump asks for.
Interface::step_args_t bump_args(const rect_t& home, std::int32_t push_dir, double time,
                                 double back, float factor) {
    Interface::step_args_t args;
    args.centre = stratum::grid_rect_center(home);
    args.yaw = Interface::direction_yaw(push_dir);
    if (std::isnan(args.yaw)) args.yaw = 0.0f;
    args.has_home = true;
    args.home = corner(home);
    args.heights[0] = args.heights[1] = kNaNf;
    args.times[0] = time;
    args.times[1] = back;
    args.distance = static_cast<float>(push_length(push_dir)) * 0.1f * factor;
    return args;
}

// The blow of one unit after `after`: its show when it was concealed, then
// its move home, or its bump against a unit that held. Returns its last
// node.
driver::node_ptr blow_unit(const blow_t& step, Interface::interface_t& ui,
                           const driver::node_ptr& after, const pre_unit_t& unit,
                           const pre_subject_t& hit, const std::shared_ptr<int>& token,
                           std::int32_t push_dir) {
    driver::node_ptr chain = after;
    if (token) chain = attach_show(ui, chain, unit.id, token, false, false, 0);
    const stratum::point_t a = corner(unit.cell);
    const stratum::point_t b = corner(unit.home);
    const bool moved = !(a == b);
    if (moved) push_dir = dir8_from_offset(b.x - a.x, b.y - a.y);
    const double time = travel(step, a, b) + push_length(push_dir) * step.bump * 0.05;
    const crash_record_t* record = hit.crash_record.get();
    if (record == nullptr || (!record->pinned && moved))
        return chain->push(ui.move2(unit.id, b, step.turn ? hit.result : -1, time, false, 0.0f));
    if (step.turn) chain = chain->push(ui.orient_actor(unit.id, hit.result, false, false));
    return chain->push(ui.step(unit.id, bump_args(unit.home, push_dir, time, time + step.tail,
                                                  static_cast<float>(step.bump))));
}

}  // namespace

// ---- warp_t ----

void warp_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                  times_t&, const motion_t&, bool) {
    if (kind != 1 && kind != 2) return;
    Interface::interface_t& ui = *builder.ui;
    for (subject_t* s : action.struck) {
        if (kind == 1) {
            for (const auto& [unit, place] : s->placements)
                waits.first->push(ui.place_actor(unit, place.from));
            const driver::node_ptr placed =
                waits.first->push(ui.place_actor(s->id, corner(s->cell)));
            singly_targets(ui, placed, kLiftSingly, s->cell, one(s->id, s->cell))
                ->push(ui.launch(s->id, 1.0));
            continue;
        }
        driver::node_ptr start = waits.first;
        if (party(*s)) start = look_at_rect(ui, start, s->id, s->home, kNaNf);
        for (const auto& [unit, place] : s->placements) start->push(ui.place_actor(unit, place.to));
        const driver::node_ptr landed = push_wait(
            ui, push_subside(ui, start->push(ui.place_actor(s->id, corner(s->home))), s->id, 1.0),
            kLandPause);
        const driver::node_ptr lift =
            singly_targets(ui, landed, kLiftSingly, s->home, one(s->id, s->home));
        singly_targets(ui, lift, kLandSingly, s->home, one(s->id, s->home));
    }
}

// ---- rise_t and fall_t ----

void rise_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                  times_t&, const motion_t&, bool) {
    Interface::interface_t& ui = *builder.ui;
    const user_t& user = action.user;
    for (const auto& [unit, place] : user.placements)
        waits.second->push(ui.place_actor(unit, place.from));
    singly_targets(ui, waits.second, kLiftSingly, user.cell, one(user.id, user.cell))
        ->push(ui.launch(user.id, duration));
}

void fall_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                  times_t&, const motion_t&, bool) {
    Interface::interface_t& ui = *builder.ui;
    const user_t& user = action.user;
    stratum::float_point_t home = centre(user.home);
    stratum::float_point_t landing = centre(action.area_rect);
    if (user.info) {
        const float half = static_cast<float>(user.info.size()) * 0.5f;
        home.x -= half, home.y -= half, landing.x -= half, landing.y -= half;
    }
    for (const auto& [unit, place] : user.placements)
        waits.second->push(ui.place_actor(unit, place.from));
    const driver::node_ptr dropped =
        waits.second->push(ui.place_actor_between(user.id, landing.x, landing.y, kFallHeight));
    const driver::node_ptr landed =
        push_wait(ui, push_subside(ui, dropped, user.id, duration), kLandPause);
    const driver::node_ptr lift =
        singly_targets(ui, landed, kLiftSingly, action.area_rect, one(user.id, action.area_rect));
    const driver::node_ptr landed_shown =
        singly_targets(ui, lift, kLandSingly, action.area_rect, one(user.id, action.area_rect));
    const driver::node_ptr back = push_wait(ui, landed_shown, delay)
                                      ->push(ui.stepback(user.id, stratum::float_to_grid(home),
                                                         user.user_dir, scale, bounce));
    singly_targets(ui, back, kLiftSingly, user.home, one(user.id, user.home));
}

// ---- blow_t ----

void blow_t::prepare(act_builder_t&, action_t& action, double, times_t& times) {
    double total = 0.0;
    for (subject_t& s : action.subjects) {
        stratum::point_t a = corner(s.cell);
        stratum::point_t b = corner(s.home);
        if (!s.next_pileup) {
            total += push_time(*this, a, b, s.crash_record.get(), action.user.user_dir);
            continue;
        }
        const crash_record_t* record = s.crash_record.get();
        double delay = 0.0;
        for (pileup_t* p = s.next_pileup.get(); p != nullptr; p = p->next_pileup.get()) {
            const bool slides = record != nullptr && !record->pinned && !(a == b);
            p->share = slides ? crash_share(a, b, corner(record->cell)) : 1.0;
            p->travel = travel(*this, a, b);
            delay += p->travel * p->share;
            p->delay = delay;
            p->crash = delay + tail - p->travel * 0.05;
            a = corner(p->cell);
            b = corner(p->home);
            record = p->crash_record.get();
        }
        total += delay + tail;
    }
    times.motion_end += total;
    times.end += total;
}

void blow_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                  times_t&, const motion_t& motion, bool) {
    Interface::interface_t& ui = *builder.ui;
    for (const subject_t& s : action.subjects) {
        std::shared_ptr<int> token;
        if ((s.concealed || s.concealed_copy) && (motion.param & 1u) == 0) token = make_token();
        driver::node_ptr last;
        if (!s.has_crash_record() && corner(s.cell) == corner(s.home))
            last = waits.first->push(ui.orient_actor(s.id, s.result, false, false));
        else
            last = blow_unit(*this, ui, waits.first, s, s, token, action.user.user_dir);
        if (s.next_pileup) {
            std::vector<std::weak_ptr<const void>> ends{last};
            for (const pileup_t* p = s.next_pileup.get(); p != nullptr; p = p->next_pileup.get()) {
                driver::node_ptr from = waits.first;
                if (p->crash > DBL_EPSILON)
                    from = play_sound(ui, push_wait(ui, waits.first, p->crash), kCrashSound, 1.0f);
                ends.push_back(blow_unit(*this, ui, from, *p, *p, token, action.user.user_dir));
            }
            last = waits.second->push(ui.waits_watch(std::move(ends)));
        }
        if (last && token) push_wait(ui, last, kShowHold)->push(release_command(ui, token));
    }
}

}  // namespace vessik::battle::act
