// The effect presentation and the fixed effects at a unit.
#include "interface/aura/effect_presentation.h"

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "audio_input/sound_by_name.h"
#include "core/rounding.h"
#include "data/rules/config.h"
#include "interface/actors/actor_table.h"
#include "interface/aura/effect_starts.h"
#include "interface/aura/fly_appearance.h"
#include "interface/aura/presentation_tables.h"
#include "interface/aura/screen_flash.h"
#include "interface/commands/command_nodes.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"

namespace vessik::Interface {
namespace {

// Turns an effect record, a source and its targets into commands that start effects. play_effect
// works in two stages. While the command is built, effect_pairs fixes both ends of each pair and
// effect_template folds the record's parameters into one shared block. When the command runs,
// pair_request merges that block with each pair, effect_start_order sets the sequence, and
// start_presentation_block hands each request on. Record flags steer nearly every step, so the
// order in which they are tested matters. The HP change and 700/701 commands skip all this and
// start one effect at a unit's point.
constexpr float kPi = std::numbers::pi_v<float>;
// World units per grid cell: record heights are multiplied by it, and world distances are divided
// by it to get cells.
constexpr float kCell = 5.0f;
// Stands for "no direction". It spreads through the sines and cosines, and a NaN that reaches a
// request's position makes startable refuse it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kEyePull = 0.5f;
constexpr std::int32_t kConfigSourceHeight = 77;
constexpr std::int32_t kFlyingItem = 65537;
constexpr std::int32_t kHpGain = 704;
constexpr std::int32_t kHpLoss = 705;

// Facings are eighths of a turn starting at -pi/2: 0 gives -pi/2, 2 gives 0, 4 gives pi/2.
float facing_direction(std::int32_t facing) {
    return facing >= 0 && facing <= 7 ? static_cast<float>(facing) * kPi / 4.0f - kPi / 2.0f : kNaN;
}

// Angle on the grid from s to t. Ends within 0.1 of each other give no dependable angle, so they
// use the facing, as a single pair does. From (1,1) to (1,3) the result is pi/2.
float pair_direction(stratum::float_point_t s, stratum::float_point_t t, bool single,
                     std::int32_t facing) {
    const float dx = t.x - s.x, dy = t.y - s.y;
    if (!single && std::sqrt(dx * dx + dy * dy) > 0.1f) return std::atan2(dy, dx);
    return facing_direction(facing);
}

// A parameter word: an integer (truncated, limited to the 32-bit range) or
// a float's bits.
std::uint32_t parameter_word(double value, bool integer) {
    // The cast keeps the two's complement bits: -3.7 becomes -3 and is stored as 0xFFFFFFFD.
    if (integer) return static_cast<std::uint32_t>(truncate_to_int32(value));
    return std::bit_cast<std::uint32_t>(static_cast<float>(value));
}

// Negates a word without decoding it, so `integer` must match what parameter_word was given for
// the same parameter; the wrong choice would scramble the value.
std::uint32_t negated_word(std::uint32_t word, bool integer) {
    // Unsigned subtraction wraps, so even 0x80000000 is defined here and stays itself.
    if (integer) return static_cast<std::uint32_t>(0u - word);
    return word ^ 0x80000000u;
}

// Drops the last digit when asked: 23 becomes 20, while 20 stays 20.
std::int32_t race_rounded(std::int32_t race, bool round) {
    return round ? race - race % 10 : race;
}

// Builds one pair in a fixed order: shift the ends on the grid, raise them, replace the target by
// the ring point, then swap. s and t are copies, so the shifts stay local, and the ring step sees
// the shifted ends.
effect_pair_t make_pair(const effectinf_t& record, const effect_source_t& source,
                        std::int32_t facing, stratum::float_point_t s, stratum::float_point_t t,
                        bool single) {
    if (record.from_distance() != 0.0f || record.to_distance() != 0.0f) {
        // Taken once, before either end moves, so both shifts share the same base line and the
        // record's angles are relative to it. With direction 0, angle 0 and distance 1, an end
        // moves one cell along +x.
        const float dir = pair_direction(s, t, single, facing);
        if (record.from_distance() != 0.0f) {
            s.x += std::cos(dir + record.from_angle()) * record.from_distance();
            s.y += std::sin(dir + record.from_angle()) * record.from_distance();
        }
        if (record.to_distance() != 0.0f) {
            t.x += std::cos(dir + record.to_angle()) * record.to_distance();
            t.y += std::sin(dir + record.to_angle()) * record.to_distance();
        }
    }
    float hs = record.from_height() * kCell;
    const float ht = record.to_height() * kCell;
    if (record.flag(20)) {
        const actorinf_t actor = find_actorinf(source.actor_record);
        // The config value serves only when no actor record is found; otherwise the actor's own
        // height replaces it. The target's height is never scaled by either.
        float factor = battle_config().get_float(kConfigSourceHeight, 1.0f);
        if (actor) factor = actor.height();
        hs *= factor;
    }
    effect_pair_t pair{stratum::grid_point_to_world_at(s, hs),
                       stratum::grid_point_to_world_at(t, ht)};
    if (record.flag(11)) {
        // Measured again because the shifts above may have changed the line between the ends.
        const float dir = pair_direction(s, t, single, facing);
        // Dividing by the larger of |cos| and |sin| stretches a circle into a square. For distance
        // 1 at pi/4 the ring is about 1.414, which reaches the corner (1,1) when to_angle is 0.
        // The divisor is at least about 0.707, so it can't be zero.
        const float ring =
            record.to_distance() / std::max(std::fabs(std::cos(dir)), std::fabs(std::sin(dir)));
        const stratum::float_point_t g{s.x + std::cos(dir + record.to_angle()) * ring,
                                       s.y + std::sin(dir + record.to_angle()) * ring};
        pair.target = stratum::grid_point_to_world(g);
        // On the ring the target's height counts from the raised source, not from the floor.
        pair.target.y = record.to_height() * kCell + pair.source.y;
    }
    // Swapping comes last, so the offsets and the height factor above still belong to the original
    // source. Code that needs that end afterwards must look in pair.target.
    if (record.flag(1)) std::swap(pair.source, pair.target);
    return pair;
}

}  // namespace

std::array<double, 4> effect_timing(std::int32_t id, const stratum::rect_t& source,
                                    stratum::float_point_t target) {
    const effectinf_t record = find_effectinf(id);
    if (!record) return {0.0, 0.0, 0.0, 0.0};
    std::array<double, 4> times{record.time0(), record.time1(), record.time2(), record.time3()};
    if (record.flag(0)) {
        const gpu::Vector3 from = stratum::grid_point_to_world(stratum::grid_rect_center(source));
        const gpu::Vector3 to = stratum::grid_point_to_world(target);
        const double dx = to.x - from.x, dz = to.z - from.z;
        // Here time0 is a rate. At 15 world units and 0.2 seconds per cell, travel is 15 / 5 * 0.2
        // = 0.6 seconds.
        const double travel = std::sqrt(dx * dx + dz * dz) / kCell * record.time0();
        times[0] = travel;
        // The later timings shift by the travel time: with travel 0.6, a time1 of 0.5 becomes 1.1.
        for (int k = 1; k < 4; ++k) times[k] += travel;
    }
    return times;
}

// Bit 4 wins over bit 12, and bit 13 is read only when neither is set. Null points are skipped, so
// a pair's index can differ from its point's index in the list.
std::vector<effect_pair_t> effect_pairs(const effectinf_t& record, const effect_source_t& source,
                                        std::int32_t facing, const effect_targets_t& targets) {
    std::vector<effect_pair_t> pairs;
    if (!record) return pairs;
    const stratum::float_point_t s = stratum::grid_rect_center(source.rect);
    if (record.flag(4)) {
        // Both ends are the source centre, so `single` makes the offsets follow the facing.
        pairs.push_back(make_pair(record, source, facing, s, s, /*single=*/true));
    } else if (record.flag(12)) {
        for (const stratum::point_t cell : targets.cells)
            pairs.push_back(
                make_pair(record, source, facing, s, stratum::grid_to_float(cell), false));
    } else {
        const auto& list = record.flag(13) ? targets.second_points : targets.points;
        for (const stratum::float_point_t* t : list)
            if (t != nullptr) pairs.push_back(make_pair(record, source, facing, s, *t, false));
    }
    return pairs;
}

effect_template_t effect_template(const effectinf_t& record, const effect_source_t& source,
                                  std::int32_t facing, double first_timing) {
    effect_template_t shared;
    shared.block.id = record.effect();
    double param1 = record.param1();
    // The first matching flag wins, in the order 10, 17, 9, 3; without one the record's own value
    // stands.
    if (record.flag(10))
        param1 = 0.0;
    else if (record.flag(17))
        param1 = source.player_race;
    else if (record.flag(9))
        param1 = race_rounded(source.player_race, record.flag(19));
    else if (record.flag(3))
        param1 = first_timing;
    double param2 = record.param2();
    if (record.flag(18)) {
        const std::int32_t race = race_rounded(source.player_race, record.flag(19));
        // Races 10 and 20 map to each other and the rest to 0. Race 23 gives 10 if bit 19 rounds
        // it to 20 first, but 0 if it doesn't.
        param2 = race == 10 ? 20 : race == 20 ? 10 : 0;
    }
    shared.block.value = parameter_word(param1, record.flag(6));
    // The field only carries param2's bits. With bit 7 they are an integer's bits, so doing float
    // arithmetic on the field would corrupt the parameter.
    shared.block.height = std::bit_cast<float>(parameter_word(param2, record.flag(7)));
    shared.scale = record.scale();
    if (record.flag(2)) shared.scale *= static_cast<float>(source.rect.x1 - source.rect.x0);
    shared.lift = record.lift();
    shared.angle_offset = record.flag(8) ? kPi : 0.0f;
    shared.default_angle = stratum::offset_to_angle(stratum::dir_offset(facing));
    // Whether a pair faces left depends on its own angle, so the raw words and flags are kept for
    // pair_request to decide.
    if (record.flag(15) || record.flag(16))
        shared.flip = effect_template_t::flip_t{
            shared.block.value, std::bit_cast<std::uint32_t>(shared.block.height), record.flags()};
    return shared;
}

// The effect's position is the pair's target and secondPoint is its source. Both are pulled
// towards the camera as it stands at the call, which for play_effect is when the command runs.
EffectRequest pair_request(const effect_template_t& shared, const effect_pair_t& pair) {
    EffectRequest request = shared.block;
    const gpu::Vector3 p = pair.source, q = pair.target;
    // Only the horizontal plane counts, and the angle starts at +z: a target straight along +x
    // gives pi/2. Ends that share x and z have no such angle and take the facing's.
    const float angle =
        p.x == q.x && p.z == q.z ? shared.default_angle : std::atan2(q.x - p.x, q.z - p.z);
    const float block_angle = angle + shared.angle_offset;
    request.angles = {block_angle, 0.0f, 0.0f};
    gpu::Vector3 second{p.x, p.y + shared.lift, p.z};
    gpu::Vector3 position{q.x, q.y + shared.lift, q.z};
    // Takes the size change of the second point's pull, so that the scale shrinks once, by the
    // position's pull alone.
    float unused = 1.0f;
    pull_toward_eye(second, unused, kEyePull);
    float scale = shared.scale;
    // Shrinking by the same ratio keeps the apparent size: 20 units from the eye, a pull of 0.5
    // multiplies the scale by 0.975.
    pull_toward_eye(position, scale, kEyePull);
    request.position = {position.x, position.y, position.z};
    request.secondPoint = {second.x, second.y, second.z};
    request.scale = scale;
    if (shared.flip) {
        const effect_template_t::flip_t& flip = *shared.flip;
        // Brings the angle into the range from -pi to pi, so a negative sign means left: 3pi/2
        // becomes -pi/2. The angle offset is included, so a half turn changes the side.
        const float wrapped = stratum::wrap_positive(block_angle + kPi, 2.0f * kPi) - kPi;
        const bool left = wrapped < 0.0f;
        // The same bits chose the encoding in effect_template, so each word is negated in the form
        // it was stored in.
        const bool int1 = ((flip.flags >> 6) & 1u) != 0, int2 = ((flip.flags >> 7) & 1u) != 0;
        request.value =
            left && ((flip.flags >> 15) & 1u) != 0 ? negated_word(flip.param1, int1) : flip.param1;
        const std::uint32_t p2 =
            left && ((flip.flags >> 16) & 1u) != 0 ? negated_word(flip.param2, int2) : flip.param2;
        request.height = std::bit_cast<float>(p2);
    }
    return request;
}

void start_presentation_block(core::core_t* core, core::scene_3d_t* scene,
                              const EffectRequest& request) {
    // Checked here as well as in start_held, because the flash and the flying item don't pass
    // through start_held.
    if (!startable(request)) return;
    if (request.id == singlyinf_t::kScreenFlash) {
        if (core != nullptr) flash_from_block(*core, request);
    } else if (request.id == kFlyingItem) {
        if (core != nullptr) fly_appearance_t::make(*core, scene, request, "ITEM005");
    } else {
        start_held(request);
    }
}

// For three pairs the order is 1 muted, 2 muted, 0 sounding; with `last_sounds` it is 2 sounding,
// 1 muted, 0 muted. A single pair is never muted.
std::vector<std::pair<std::size_t, bool>> effect_start_order(std::size_t count, bool last_sounds) {
    std::vector<std::pair<std::size_t, bool>> order;
    if (count == 0) return order;
    if (last_sounds) {
        order.push_back({count - 1, false});
        // The test runs before the decrement, so the unsigned index goes from count - 2 down to 0
        // without wrapping into the body.
        for (std::size_t k = count - 1; k-- > 0;) order.push_back({k, true});
    } else {
        for (std::size_t k = 1; k < count; ++k) order.push_back({k, true});
        order.push_back({0, false});
    }
    return order;
}

// The command captures `implement` by reference, so that object must outlive it. Targets are read
// only during this call; the pointers in `targets` aren't kept.
std::shared_ptr<callback_t> play_effect(implement_t& implement, std::int32_t id,
                                        const effect_source_t& source, std::int32_t facing,
                                        const effect_targets_t& targets,
                                        source_adjuster_t adjuster) {
    const effectinf_t record = find_effectinf(id);
    std::vector<effect_pair_t> pairs = effect_pairs(record, source, facing, targets);
    if (!record || pairs.empty()) return std::make_shared<callback_t>(implement, nullptr);
    // The first timing towards the first-list point nearest the source.
    const stratum::float_point_t centre = stratum::grid_rect_center(source.rect);
    // Starting at the centre gives a distance of 0 when the first list holds no usable point, even
    // if the pairs come from cells or the second list.
    stratum::float_point_t nearest = centre;
    float best = std::numeric_limits<float>::infinity();
    for (const stratum::float_point_t* t : targets.points) {
        if (t == nullptr) continue;
        const float dx = t->x - centre.x, dy = t->y - centre.y;
        const float d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            nearest = *t;
        }
    }
    const double first_timing = effect_timing(id, source.rect, nearest)[0];
    const effect_template_t shared = effect_template(record, source, facing, first_timing);
    const bool swapped = record.flag(1);
    const bool last_sounds = record.flag(14);
    return std::make_shared<callback_t>(
        implement, [&implement, shared, pairs = std::move(pairs), swapped, last_sounds,
                    adjuster = std::move(adjuster)]() mutable {
            // Adjusting a copy leaves the captured pairs as built, so a second run doesn't add its
            // adjustments to the first.
            std::vector<effect_pair_t> run = pairs;
            // A swapped pair holds its original source in `target`, and that is the end the
            // adjuster must move.
            if (adjuster)
                for (effect_pair_t& pair : run) adjuster(swapped ? pair.target : pair.source);
            bool muted_pending = false;
            std::optional<sound::volume_scope_t> muted;
            for (const auto& [index, mute] : effect_start_order(run.size(), last_sounds)) {
                if (mute && !muted) muted.emplace(0.0f);
                if (!mute && muted_pending) {
                    // The engine pass must come before the volume returns: it makes the muted
                    // effects play their start sounds while the volume is still 0.
                    settle_started_effects();
                    muted.reset();
                    muted_pending = false;
                }
                start_presentation_block(implement.core(), implement.scene_3d(),
                                         pair_request(shared, run[index]));
                if (mute) muted_pending = true;
            }
            // Covers an order that ends in muted starts, where no sounding start follows to
            // trigger the pass in the loop.
            if (muted_pending) {
                settle_started_effects();
                muted.reset();
            }
        });
}

// The sign lives in the effect number and the value is shown without it: -12.9 gives {705, 12},
// and -0.4 gives {705, 0}.
std::pair<std::int32_t, std::int32_t> hp_change_number(double value, bool zero_as_loss) {
    const bool loss = value < 0.0 || ((value == 0.0 || std::isnan(value)) && zero_as_loss);
    return {loss ? kHpLoss : kHpGain, truncate_to_int32(std::fabs(value))};
}

namespace {

// The point of a unit command: the grid point on the floor, raised by the
// actor's height (plus `extra`) when the unit has an actor.
gpu::Vector3 unit_point(interface_t& ui, stratum::float_point_t grid, gameid::UNIT_ID unit,
                        float extra) {
    gpu::Vector3 point = stratum::grid_point_to_world(grid);
    // (0, 0) without an actor: the point stays on the floor.
    const float h = ui.actor_extent(unit, extra).second;
    // Adding a NaN height would make the point non-finite, and startable would then refuse the
    // effect.
    if (!std::isnan(h)) point.y += h;
    return point;
}

// Number and point are worked out now and captured by value; only the request is made when the
// command runs.
std::shared_ptr<callback_t> hp_change_at(interface_t& ui, const gpu::Vector3& point, double value,
                                         bool zero_as_loss) {
    const auto [effect, shown] = hp_change_number(value, zero_as_loss);
    return std::make_shared<callback_t>(ui.implement(), [point, effect, shown] {
        const float position[3] = {point.x, point.y, point.z};
        EffectRequest request = MakeEffectRequest(effect, position, 1.0f, nullptr);
        request.value = static_cast<std::uint32_t>(shown);
        start_held(request);
    });
}

// `sound` is captured as a bare pointer, so the text must live as long as the command.
std::shared_ptr<callback_t> effect_at(interface_t& ui, const gpu::Vector3& point,
                                      std::int32_t effect, const char* sound) {
    return std::make_shared<callback_t>(ui.implement(), [point, effect, sound] {
        const float position[3] = {point.x, point.y, point.z};
        start_held(MakeEffectRequest(effect, position, 1.0f, nullptr));
        if (sound != nullptr) PlaySoundByName(sound, 1.0f);
    });
}

}  // namespace

std::shared_ptr<callback_t> hp_change_command(interface_t& ui, const stratum::rect_t& rect,
                                              gameid::UNIT_ID unit, double value,
                                              bool zero_as_loss) {
    return hp_change_at(ui, unit_point(ui, stratum::grid_rect_center(rect), unit, 0.0f), value,
                        zero_as_loss);
}

std::shared_ptr<callback_t> hp_change_command(interface_t& ui, const stratum::rect_t& first,
                                              const stratum::rect_t& second, gameid::UNIT_ID unit,
                                              double value, bool zero_as_loss) {
    return hp_change_at(ui, unit_point(ui, stratum::grid_rects_midpoint(first, second), unit, 0.0f),
                        value, zero_as_loss);
}

std::shared_ptr<callback_t> effect_700_command(interface_t& ui, const stratum::rect_t& rect,
                                               const effect_700_target_t& target) {
    // unit_point runs before the command exists, so the effect doesn't follow a unit that moves in
    // between.
    return effect_at(
        ui, unit_point(ui, stratum::grid_rect_center(rect), target.unit, target.extra_height), 700,
        nullptr);
}

std::shared_ptr<callback_t> effect_701_command(interface_t& ui, const stratum::rect_t& rect,
                                               gameid::UNIT_ID unit, bool with_sound) {
    // A string literal lasts for the whole program, which meets effect_at's need for lasting text.
    return effect_at(ui, unit_point(ui, stratum::grid_rect_center(rect), unit, 0.0f), 701,
                     with_sound ? "se076" : nullptr);
}

}  // namespace vessik::Interface
