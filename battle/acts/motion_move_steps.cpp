// The timed steps that move figures during a skill action: the user's lunge
// with the subjects' flinch (step_t), the user's travel from its old area to
// its new one behind a "READY" lead (user_move_t), the trip to a point and
// back (recipro_t) and the toss (toss_t). All but the toss stay still when
// the action throws an object.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "battle/acts/act_action.h"
#include "battle/acts/act_builder.h"
#include "battle/acts/act_helpers.h"
#include "battle/acts/motion_commands.h"
#include "battle/acts/motion_parts.h"
#include "interface/actions/steps.h"
#include "interface/commands/implement.h"

namespace vessik::battle::act {
namespace {

// As the height given to look_at_rect, this keeps the height of the looked-at point.
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
// The diagonal of a cell.
constexpr float kDiagonal = 1.4142135f;
// The pause after the user's own lunge.
constexpr double kUserStepPause = 0.1;
constexpr const char* kLeadMotion = "READY";
constexpr std::int32_t kLeadMode = 3;

// Flag bit 0. In user_move_t it decides whether the camera follows the user and settles on its new
// place.
bool party(const detail::pre_unit_t& unit) {
    return (unit.flags & 1u) != 0;
}

// A unit without info counts as size 1, so unit_step does not enlarge its lunge for size.
std::int32_t size_of(const detail::pre_unit_t& unit) {
    return unit.info ? unit.info.size() : 1;
}

bool diagonal(std::int32_t dir) {
    return dir == 1 || dir == 3 || dir == 5 || dir == 7;
}

// One lunge as the actor action takes it: out from the centre of the home
// along the direction (or toward a point), a hold, and back to the home.
Interface::step_args_t lunge(const pre_unit_t& unit, std::int32_t direction,
                             const unit_step_t& shape, double out_time, double stay,
                             double back_time, const std::shared_ptr<Interface::warp_t>& warp,
                             const stratum::float_point_t* target) {
    Interface::step_args_t args;
    args.centre = stratum::grid_rect_center(unit.home);
    args.yaw = Interface::direction_yaw(direction);
    // A NaN yaw is replaced so that it cannot spread into the computed position.
    if (std::isnan(args.yaw)) args.yaw = 0.0f;
    args.has_home = true;
    args.home = {unit.home.x0, unit.home.y0};
    args.heights[0] = args.heights[1] = shape.height;
    args.times[0] = out_time;
    args.times[1] = back_time;
    args.warp = warp;
    args.hold = stay;
    // With a target the reach is not applied here, because step_t::push has already used it to
    // place the point.
    if (target != nullptr) {
        args.has_target = true;
        args.target = *target;
        args.distance = shape.distance;
    } else {
        // The lunge covers the reach's share of its length, a diagonal
        // facing that share of the diagonal.
        args.distance = shape.distance * shape.reach * (diagonal(direction) ? kDiagonal : 1.0f);
        // Distance 0.5 with reach 0.8 gives 0.4 facing direction 0 and about 0.57 facing direction
        // 1. Without a valid facing the lunge covers no distance.
        if (direction < 0 || direction > 7) args.distance = 0.0f;
    }
    return args;
}

}  // namespace

// Bit 21 picks the user, bit 22 the subjects, and bits 26 and 16 add marked and struck ones only
// together with bit 22. Without bit 22 the user is always picked, so flags of 0 mean the user
// alone.
unit_selection_t step_selection(std::uint32_t flags) {
    const bool other = (flags >> 22 & 1u) != 0;
    return {.user = (flags >> 21 & 1u) != 0 || !other,
            .other = other,
            .marked = other && (flags >> 26 & 1u) != 0,
            .struck = other && (flags >> 16 & 1u) != 0};
}

unit_selection_t look_selection(std::uint32_t flags) {
    const bool other = (flags >> 22 & 1u) != 0;
    unit_selection_t selection{.user = (flags >> 21 & 1u) != 0,
                               .other = other,
                               .marked = other && (flags >> 26 & 1u) != 0,
                               .struck = other && (flags >> 16 & 1u) != 0};
    // Here an empty choice means everyone, where step_selection falls back to the user alone.
    if (!selection.user && !selection.any_subject()) selection = {true, true, true, true};
    return selection;
}

// The order of the tests matters: a subject that is struck and also marked follows `struck` alone.
// An exempt subject skips the first test whatever its hit result and is judged by its mark.
bool selects(const unit_selection_t& selection, const subject_t& subject) {
    if (!subject.exempt && subject.hit_result >= 2) return selection.struck;
    if (subject.mark != 0) return selection.marked;
    return selection.other;
}

double step_anchor(const times_t& times, std::int32_t anchor) {
    switch (anchor) {
        case 1:
            return times.follow_span + times.hit_end;
        case 2:
            return times.after_hit;
        case 3:
            return times.follow;
        default:
            return times.motion_end;
    }
}

// The stay runs from `at` to the anchor plus the lead, but not past the motion's end and never
// below 0. With an anchor time of 1.2, lead 0.3, motion end 1.4 and `at` 0.5 it is min(1.5, 1.4) -
// 0.5 = 0.9.
double step_stay(const times_t& times, std::int32_t anchor, double lead, double at) {
    return std::max(0.0, std::min(step_anchor(times, anchor) + lead, times.motion_end) - at);
}

unit_step_t unit_step(float distance, float height, float reach, std::int32_t size,
                      std::uint32_t unit_flags, bool fixed_reach, bool has_target,
                      std::int32_t user_dir) {
    unit_step_t step{distance, height, reach};
    // Size 4 doubles distance and height. The flag bits below count only for units of size 1 or
    // less, so the two enlargements never add up.
    if (size > 1) {
        const float factor = std::sqrt(static_cast<float>(size));
        step.distance *= factor;
        step.height *= factor;
    } else if ((unit_flags & (1u << 2 | 1u << 3 | 1u << 10)) != 0) {
        step.distance *= std::numbers::sqrt2_v<float>;
        step.height *= std::numbers::sqrt2_v<float>;
    }
    if (!has_target && size > 1 && !fixed_reach) {
        // The size is added to the magnitude and the sign kept: at size 3 a reach of 1 becomes 2.5
        // and -1 becomes -2.5.
        step.reach = std::copysign(std::fabs(reach) + static_cast<float>(size) - 1.5f, reach);
        // An odd facing stretches the reach by about 1.26, so 2.5 becomes 3.15. A facing of -1 is
        // left out, since -1 % 2 is -1 in C++.
        if (user_dir % 2 == 1) step.reach *= std::cbrt(2.0f);
    }
    return step;
}

// ---- step_t ----

void step_t::prepare(act_builder_t&, action_t&, double, times_t& times) {
    times.hold_pose = true;
}

void step_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
                  times_t& times, const motion_t&, bool has_throw) {
    if (has_throw) return;
    Interface::interface_t& ui = *builder.ui;
    const double stay = step_stay(times, anchor, lead, at);
    const unit_selection_t selection = step_selection(flags);
    const bool fixed_reach = (flags >> 27 & 1u) != 0;
    const user_t& user = action.user;
    const std::int32_t user_size = size_of(user);

    if (selection.user) {
        const unit_step_t shape = unit_step(distance, height, reach, user_size, user.flags,
                                            fixed_reach, false, user.user_dir);
        // The pause hangs behind the lunge and its node is dropped; the subjects' lunges below
        // start from `waits.first` and do not wait for it.
        push_wait(ui,
                  waits.first->push(ui.step(user.id, lunge(user, user.user_dir, shape, out_time,
                                                           stay, back_time, action.warp, nullptr))),
                  kUserStepPause);
    }
    if (!selection.any_subject()) return;
    const bool toward_user = (flags >> 23 & 1u) != 0;
    // The subjects' direction is opposite to the user's facing: 6 becomes (6 + 4) % 8 = 2. An
    // invalid facing becomes -1, for which lunge gives no distance.
    const std::int32_t direction =
        user.user_dir >= 0 && user.user_dir <= 7 ? (user.user_dir + 4) % 8 : -1;
    const stratum::float_point_t user_centre = stratum::grid_rect_center(user.home);
    for (const subject_t& s : action.subjects) {
        if (!selects(selection, s)) continue;
        const std::int32_t size = size_of(s);
        const unit_step_t shape = unit_step(distance, height, reach, size, s.flags, fixed_reach,
                                            toward_user, user.user_dir);
        if (!toward_user) {
            waits.first->push(ui.step(
                s.id, lunge(s, direction, shape, out_time, stay, back_time, nullptr, nullptr)));
            continue;
        }
        stratum::float_point_t target = user_centre;
        // A size difference moves the aim point by half of it on both axes: a subject of size 3
        // against a user of size 1 shifts it by -1, the reverse by +1.
        if (size != user_size) {
            const float shift = -static_cast<float>(size - user_size) * 0.5f;
            target.x += shift;
            target.y += shift;
        }
        const stratum::float_point_t c = stratum::grid_rect_center(s.home);
        // The raw reach is the share of the way from the subject to the aim point: from x = 2
        // toward 6, a reach of 0.25 gives 3. A negative reach points away from the user.
        const stratum::float_point_t q{c.x + reach * (target.x - c.x),
                                       c.y + reach * (target.y - c.y)};
        waits.first->push(
            ui.step(s.id, lunge(s, direction, shape, out_time, stay, back_time, nullptr, &q)));
    }
}

// ---- user_move_t ----

void user_move_t::prepare(act_builder_t&, action_t& action, double, times_t& times) {
    const double d = user_move_time(action);
    // Written this way the test also stops on NaN, not just on zero and negative times.
    if (!(d > 0.0)) return;
    times.flight = d;
    // Has to come before the shift: with a hit at 0.5 and a travel of 0.4, the release stays at
    // 0.5 while the hit moves to 0.9.
    times.release = times.hit;
    times.hit += d;
    times.hit_end += d;
    times.follow += d;
    times.end += d;
    times.motion_end += d;
    auto lead = std::make_shared<lead_motion_t>();
    lead->lead_time = d;
    // The motion's end is already shifted, so taking the travel off again gives its length without
    // the lead.
    lead->main_end = times.motion_end - d;
    lead->lead_name = kLeadMotion;
    lead->lead_mode = kLeadMode;
    times.lead = std::move(lead);
}

void user_move_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double at,
                       times_t& times, const motion_t&, bool has_throw) {
    if (has_throw) return;
    Interface::interface_t& ui = *builder.ui;
    // The end of the motion is the anchor for any mode outside 0 to 4.
    double anchor = times.motion_end;
    switch (mode) {
        case 0:
            anchor = 0.0;
            break;
        case 1:
            anchor = times.hit;
            break;
        case 2:
            anchor = times.hit_end;
            break;
        case 3:
            anchor = times.after_hit;
            break;
        case 4:
            anchor = times.follow;
            break;
        default:
            break;
    }
    // In mode 1 with a hit at 0.9, duration 0.5, motion end 1.2 and `at` 0.3, the stay is min(1.4,
    // 1.2) - 0.3 = 0.9.
    const double stay = std::max(0.0, std::min(anchor + duration, times.motion_end) - at);
    const user_t& user = action.user;
    if (party(user))
        waits.first->push(
            ui.callback([&implement = ui.implement(), id = user.id] { implement.follow(id); }));
    // Co-movers get the user's stay so that they travel with it, but not its `back` and
    // `distance`.
    for (const auto& [key, view] : action.co_movers)
        waits.first->push(ui.move2(view.id, {view.home.x0, view.home.y0}, -1, stay, false, 0.0f));
    const driver::node_ptr moved = waits.first->push(
        ui.move2(user.id, {user.home.x0, user.home.y0}, -1, stay, back, distance));
    // Chained behind the user's move, because look_at_rect first stops the camera and would
    // otherwise cut the follow short.
    if (party(user)) look_at_rect(ui, moved, user.id, user.home, kNaNf);
}

// ---- recipro_t ----

stratum::float_point_t recipro_t::point(const action_t& action) const {
    const rect_t& home = action.user.home;
    // Mode 1 aims at the middle of the action's area; other modes start from the first corner of
    // the user's home.
    stratum::float_point_t p = mode == 1 ? stratum::grid_rect_center(action.area_rect)
                                         : stratum::grid_to_float({home.x0, home.y0});
    // A NaN offset means none is given, and each axis is tested on its own.
    if (!std::isnan(offset_x)) p.x += offset_x;
    if (!std::isnan(offset_y)) p.y += offset_y;
    return p;
}

void recipro_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                     times_t&, const motion_t&, bool has_throw) {
    if (has_throw) return;
    const user_t& user = action.user;
    waits.first->push(builder.ui->recipro(user.id, {user.home.x0, user.home.y0}, point(action),
                                          time_a, time_b, time_c));
}

// ---- toss_t ----

// The actor's toss takes its arc and its cut; where it starts and how far
// it drops afterwards are the figure's own.
void toss_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                  times_t&, const motion_t&, bool) {
    // Hangs on `waits.second`, while the other moves in this file hang on `waits.first`.
    waits.second->push(builder.ui->toss(action.user.id, arc, duration, end_value));
}

}  // namespace vessik::battle::act
