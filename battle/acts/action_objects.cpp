/*
 * Builds the flights of thrown and scattered objects and the row of images popping up over the
 * user, as commands on the action's second sequence. A flying object's token is attached to its
 * actor and shared with the commands that shape the flight, then released where the flight ends.
 * Throws read the release and flight times, so the timing record must be filled before they are
 * built. Scatters draw their own flight times and arcs while the commands are built, not while
 * they play.
 */
#include "battle/acts/action_objects.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>

#include "battle/acts/act_helpers.h"
#include "battle/acts/act_random.h"
#include "battle/acts/motion_commands.h"
#include "interface/actors/actor.h"

namespace vessik::battle::act {
namespace {

using Interface::command_kind_t;

constexpr float kThrowHeight = 3.0f;
constexpr float kScatterHeight = 5.0f;
constexpr double kFall = 1.0;
// An arc at or below this counts as flat: the object gets neither a toss nor a height scale.
constexpr float kNoArc = 0.01f;
// A thrown object whose bounce is at least this needs no separate fall at the end of its toss.
constexpr double kStillBounce = 0.99;
constexpr const char* kLandSound = "ef093";
constexpr const char* kScatterSound = "sc033";
constexpr float kScatterVolume = 0.75f;
constexpr double kPopupStart = 0.2;
constexpr double kLatePopupStart = 0.35;
constexpr double kPopupGap = 0.5;

// The optional lets the reset drop the engine, so that the next use makes a fresh one.
std::optional<xorshift32_seeded>& scatter_engine_slot() {
    static std::optional<xorshift32_seeded> engine;
    return engine;
}

// The object's actor counts as moving while `token` lives. It does not own
// the token: the flight's last callback does, so the commands that watch the
// token (the height scale) end when the object has come down, and an object
// left lying on the floor does not keep them running.
driver::node_ptr attach_token(Interface::interface_t& ui, gameid::UNIT_ID object,
                              const std::shared_ptr<int>& token) {
    return ui.actor_callback(
        object, [token](Interface::actor_t& actor) { actor.add_movement_token(token); });
}

}  // namespace

// Only the steepness of the path counts, not its length or sign. A path of (3, 0) gives 1.125, (2,
// 2) gives 1.3125 and (0, 3) gives 1.5; equal points have angle 0 and give 1.125.
float flight_scale(stratum::float_point_t from, stratum::float_point_t to) {
    const float angle = std::atan2(std::fabs(to.y - from.y), std::fabs(to.x - from.x));
    return std::clamp(1.125f + 0.375f * angle / (std::numbers::pi_v<float> / 2.0f), 1.125f, 1.5f);
}

xorshift32_seeded& scatter_engine() {
    std::optional<xorshift32_seeded>& slot = scatter_engine_slot();
    if (!slot) slot.emplace();
    return *slot;
}

// At distance 32 the spread is 16, so the flight lasts 1.6 to 5.0 s and the arc is 33 to 37.
scatter_flight_t scatter_flight(double distance) {
    const double spread = std::pow(distance, 0.8);
    scatter_flight_t f;
    f.flight = random_uniform_double(0.1, 0.3) * spread;
    // A second statement fixes the order of the two draws; within one sum the language would leave
    // it open, and the same engine state could give other flights.
    f.flight += random_uniform_double(0.0, 0.2);
    f.arc = static_cast<float>(2.0 * spread) + random_uniform_float(scatter_engine(), 1.0f, 5.0f);
    return f;
}

void reset_scatter_engine_for_testing() {
    scatter_engine_slot().reset();
}

void build_throw(const throw_record_t& record, Interface::interface_t& ui, timing_pair_t& pair,
                 const times_t& times, std::uint64_t) {
    auto token = make_token();
    const gameid::UNIT_ID object = record.object;
    // Lift, token and carried release are chained one behind the other, so `e` is the moment the
    // object is in the air and free to fly.
    driver::node_ptr e =
        push_lift(ui, suborder_timing_wait(pair.second, times.release), object, kThrowHeight)
            ->push(attach_token(ui, object, token))
            ->push(release_command(ui, record.carried));
    if (record.trail) e->push(ui.blur(object, token));
    if (record.arc > kNoArc) {
        // With equal ends there is no direction to scale by, so only the toss is pushed.
        if (!(record.from == record.to))
            e->push(ui.hiscale(object, token, record.arc,
                               flight_scale(stratum::grid_to_float(record.from),
                                            stratum::grid_to_float(record.to))));
        e->push(ui.toss(object, record.arc, times.flight, record.bounce));
    }
    // Trail, scale and toss hang on the same node as the flight and run beside it. Only the flight
    // moves `e` on, so everything below happens at landing.
    e = e->push(ui.fly(object, record.to, times.flight));
    if (record.landing == 0 || record.landing == 3) {
        // A flat throw must still be brought down, and so must a toss with a low bounce. With arc
        // 2 and bounce 1.0 the fall is skipped; with arc 0 it is pushed whatever the bounce.
        if (record.arc <= kNoArc || record.bounce < kStillBounce)
            e = push_subside(ui, e, object, kFall);
        if (record.landing == 3) play_sound(ui, e, kLandSound, 1.0f);
    }
    // Only landing 0 leaves the object on the floor, at its rest cell; the others erase it. Both
    // ways end by releasing the token, so the commands that watch it can stop.
    if (record.landing == 0)
        e->push(ui.place_actor(object, record.rest_cell))->push(release_command(ui, token));
    else
        push_erase(ui, e, object)->push(release_command(ui, token));
    if (!record.log_line.empty()) push_log(ui, e, record.log_line.c_str());
}

void build_scatter(const scatter_record_t& record, Interface::interface_t& ui, timing_pair_t& pair,
                   const times_t& times, std::uint64_t) {
    const driver::node_ptr w = suborder_timing_wait(pair.second, times.release);
    const stratum::float_point_t origin = record.origin;
    // Each entry starts from the shared node `w`, so the objects fly side by side and an entry
    // waiting for its watch does not hold up the next one.
    for (const scatter_entry_t& entry : record.entries) {
        auto token = make_token();
        const gameid::UNIT_ID object = entry.object;
        driver::node_ptr e = w;
        // A watch already gone lets the entry start at once.
        if (const std::shared_ptr<void> watched = entry.watch.lock())
            e = e->push(ui.wait_watch(entry.watch));
        e = e->push(attach_token(ui, object, token))->push(release_command(ui, entry.carried));
        const stratum::float_point_t cell = stratum::grid_to_float(entry.cell);
        const double d = std::hypot(static_cast<double>(cell.x) - origin.x,
                                    static_cast<double>(cell.y) - origin.y);
        // An object that lands where it started is only lifted and let down. It draws no random
        // numbers, so such an entry does not shift the values later entries get.
        if (d > 0.1) {
            const auto [flight, arc] = scatter_flight(d);
            e = e->push(ui.place_actor_between(object, origin.x, origin.y, kScatterHeight));
            e->push(ui.hiscale(object, token, arc, flight_scale(origin, cell)));
            e->push(ui.toss(object, arc, flight, 1.0));
            e = e->push(ui.fly(object, entry.cell, flight));
        } else {
            e = push_subside(ui, push_lift(ui, e, object, kThrowHeight), object, kFall);
        }
        // Sound and fate are chosen apart: kind 0 has the scatter sound and stays, 1 has the
        // landing sound and is erased, 2 has the landing sound and stays, and other kinds have the
        // scatter sound and are erased.
        if (entry.kind == 1 || entry.kind == 2)
            play_sound(ui, e, kLandSound, 1.0f);
        else
            play_sound(ui, e, kScatterSound, kScatterVolume);
        if (entry.kind != 0 && entry.kind != 2) push_erase(ui, e, object);
        if (!entry.log_line.empty()) push_log(ui, e, entry.log_line.c_str());
        // The token's last use in the loop, so it is moved into the release command instead of
        // keeping a further hold here.
        e->push(release_command(ui, std::move(token)));
    }
}

// The screen interface has no pop-up of a unit kind's own image yet: the
// pop shows the image the item pops give the id's kind.
void build_popups(const std::vector<std::int32_t>& kinds, Interface::interface_t& ui,
                  timing_pair_t& pair, const rect_t& user_cell, bool late) {
    const driver::node_ptr w =
        suborder_timing_wait(pair.second, late ? kLatePopupStart : kPopupStart);
    // Each wait counts from `w` and not from the pop before it, so three late images come at 0.35,
    // 0.85 and 1.35 s.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        Interface::command_t pop = Interface::nothing_command();
        pop.kind = command_kind_t::pop_any;
        pop.ints = {kinds[i], 1};
        pop.reals = {static_cast<double>(user_cell.x0), static_cast<double>(user_cell.y0)};
        ui.push(Interface::role_t::presentation, std::move(pop),
                push_wait(ui, w, kPopupGap * static_cast<double>(i)));
    }
}

}  // namespace vessik::battle::act
