// The interface's builders of actor commands, the chaining behind busy
// actors, and the interface commands that reach actors by unit.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "audio_input/sound_by_name.h"
#include "core/random_engine.h"
#include "effect/engine/effect_list.h"
#include "effect/fire/fire_and_smoke.h"
#include "figure/accessories.h"
#include "figure/figure.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/actions/actor_commands.h"
#include "interface/actions/warp.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_table.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/commands/waits.h"

namespace vessik::Interface {
namespace {

// Directions count eighths of a full turn; orient_actor uses this as the exclusive upper limit.
constexpr std::uint32_t kDirections = 8;
// The tilt of a figure by the screen quadrant of its actor: one degree.
constexpr float kTiltDegree = 0.017453292f;

bool has_nan(const gpu::Vector3& v) {
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

// Moves the actor to `world` and gives it `cell` (none: the cell stays as
// the rounding left it); a NaN coordinate moves nothing.
void place(actor_t& actor, stratum::point_t cell, const gpu::Vector3& world) {
    // Checked before either setter runs, so cell and position change together or not at all.
    if (has_nan(world)) return;
    actor.set_cell(cell);
    actor.set_position(world);
}

// The sound of an actor's smoke burst.
constexpr char kSmokeSound[] = "sc113";

// An offset drawn from [-spread, spread]; no draw for a spread of 0.
float spread_offset(float spread) {
    return spread == 0.0f ? 0.0f : core::random_uniform_float({-spread, spread});
}

// The kinds that play at once, as one choice; the others are scheduled.
bool plays_at_once(std::int32_t kind) {
    // Kind 2 lies between the two groups but is scheduled, as are 0 and kinds from 15 up.
    return kind == 1 || (kind >= 3 && kind <= 14);
}

}  // namespace

// The node goes to driver A with a condition that matches this unit. The secondary form uses the
// same condition on driver B, and the pair and list forms differ only in naming several units.
driver::node_ptr interface_t::push_after_actor(driver::node_ptr node, std::uint32_t unit) {
    return driver_a().push_after_if(std::move(node), is_actor_t(unit));
}

driver::node_ptr interface_t::push_after_actor_secondary(driver::node_ptr node,
                                                         std::uint32_t unit) {
    return driver_b().push_after_if(std::move(node), is_actor_t(unit));
}

driver::node_ptr interface_t::push_after_actors(driver::node_ptr node,
                                                const std::vector<std::uint32_t>& units) {
    return driver_a().push_after_if(std::move(node), is_actors_t(units));
}

driver::node_ptr interface_t::push_after_pair(driver::node_ptr node, std::uint32_t a,
                                              std::uint32_t b) {
    return driver_a().push_after_if(std::move(node), is_actors_t(a, b));
}

driver::node_ptr interface_t::push_after_pair_secondary(driver::node_ptr node, std::uint32_t a,
                                                        std::uint32_t b) {
    return driver_b().push_after_if(std::move(node), is_actors_t(a, b));
}

driver::node_ptr interface_t::odd(std::weak_ptr<const void> watched) {
    return std::make_shared<odd_t>(*implement_, std::move(watched));
}

// The node owns a share of the object until it runs, then gives it up; the object itself goes only
// if no one else holds it. The lambda is mutable because reset changes its captured pointer.
driver::node_ptr interface_t::release(std::shared_ptr<const void> object) {
    return callback([object = std::move(object)]() mutable { object.reset(); });
}

// Most commands below are built on this. Their payloads take the actor as a parameter instead of
// capturing it, so a waiting node stores a unit number and does not keep the actor alive.
driver::node_ptr interface_t::actor_callback(std::uint32_t unit,
                                             std::function<void(actor_t&)> payload) {
    return std::make_shared<actor_callback_t>(*implement_, unit, std::move(payload));
}

driver::node_ptr interface_t::attach_to_actor(std::uint32_t unit,
                                              std::shared_ptr<const void> object) {
    // Pushes on driver A itself, while builders such as place_actor leave that to the caller. The
    // captured share keeps the object alive until the actor can take it.
    return driver_a().push(actor_callback(
        unit, [object = std::move(object)](actor_t& actor) { actor.attach(object); }));
}

driver::node_ptr interface_t::make_hides_command(std::uint32_t unit, const hides_t& hides) {
    return actor_callback(unit, [hides](actor_t& actor) {
        // The owner may go away while the command waits. Checking here, when it runs, avoids
        // putting a held fade on the actor for an owner that no longer exists.
        if (hides.watched.expired()) return;
        actor.push_fade({.owner = hides.watched,
                         .priority = hides.priority,
                         .hold = true,
                         .alpha = hides.alpha,
                         .mode = hides.mode,
                         .setting = hides.setting});
    });
}

driver::node_ptr interface_t::show_actors(std::uint32_t unit, std::weak_ptr<const void> watched,
                                          fade_mode_t mode, fade_mode_t setting,
                                          std::int32_t priority) {
    return actor_callback(unit,
                          [=](actor_t& actor) { actor.fade(watched, mode, setting, priority); });
}

driver::node_ptr interface_t::place_actor(std::uint32_t unit, stratum::point_t cell) {
    return actor_callback(unit, [cell](actor_t& actor) {
        gpu::Vector3 world = stratum::grid_cell_to_world(cell);
        // Keeps the actor's own height as it is when the node runs, so a height change made by an
        // earlier command survives the move.
        world.y = actor.base_position().y;
        place(actor, cell, world);
    });
}

driver::node_ptr interface_t::place_actor_high(std::uint32_t unit, stratum::point_t cell,
                                               float height) {
    // Unlike place_actor_between, this does not replace a NaN height: place then refuses the whole
    // move, cell included.
    return actor_callback(unit, [cell, height](actor_t& actor) {
        gpu::Vector3 world = stratum::grid_cell_to_world(cell);
        world.y = height;
        place(actor, cell, world);
    });
}

driver::node_ptr interface_t::place_actor_between(std::uint32_t unit, float x, float y,
                                                  float height) {
    return actor_callback(unit, [x, y, height](actor_t& actor) {
        gpu::Vector3 world = stratum::grid_point_to_world({x, y});
        // A NaN height puts the actor at 0 here, as place would otherwise reject the position. The
        // coordinates may lie between cells, so the cell is derived from them separately.
        world.y = std::isnan(height) ? 0.0f : height;
        place(actor, stratum::float_to_grid({x, y}), world);
    });
}

driver::node_ptr interface_t::orient_actor(std::uint32_t unit, std::int32_t direction, bool tilt,
                                           bool refresh) {
    return actor_callback(unit, [direction, tilt, refresh](actor_t& actor) {
        if (tilt) {
            // Left-upper and right-lower quadrants lean back, the others
            // forward; the centre counts as right and lower.
            const render::view_record_t& view = render::shared_view_record();
            gpu::Vector3 screen;
            // Projects a single point. View and projection come combined in one matrix, so the
            // other two matrix slots stay null.
            gpu::Vec3ProjectArray(&screen, sizeof screen, &actor.position(), sizeof screen,
                                  view.viewport, nullptr, nullptr, &view.view_projection, 1);
            const bool left = screen.x < static_cast<float>(view.viewport.width) / 2.0f;
            const bool upper = screen.y < static_cast<float>(view.viewport.height) / 2.0f;
            // On a 1280 x 720 viewport, an actor at (300, 200) is left and upper, both true, and
            // gets minus one degree; one at (900, 200) is upper only and gets plus one. The exact
            // centre has both false and so gets minus one.
            actor.set_tilt(left == upper ? -kTiltDegree : kTiltDegree, refresh);
        }
        // The unsigned cast rejects negative directions along with those from 8 up: -1 becomes
        // 0xFFFFFFFF. The facing then stays, though a tilt asked for has been set. Direction 2
        // gives a quarter turn, about 1.5708.
        if (static_cast<std::uint32_t>(direction) < kDirections)
            actor.face(static_cast<float>(direction) * 6.2831855f * 0.125f, refresh);
    });
}

driver::node_ptr interface_t::scale_actor(std::uint32_t unit, float scale, double seconds) {
    return actor_callback(unit, [scale, seconds](actor_t& actor) {
        // Zero, negative or NaN seconds fall through to the immediate change below.
        if (seconds > 0.0) {
            actor.scale(scale, seconds);
            return;
        }
        // An unordered comparison counts as a change.
        if (!(actor.animated_scale() == scale)) {
            // The value is stored first and then applied; an unchanged scale skips both.
            actor.set_animated_scale(scale);
            actor.apply_scale();
        }
    });
}

driver::node_ptr interface_t::alpha_actor(std::uint32_t unit, double to, double total,
                                          double fade_in, double fade_out) {
    return actor_callback(unit,
                          [=](actor_t& actor) { actor.time_alpha(to, total, fade_in, fade_out); });
}

driver::node_ptr interface_t::modify_actor(std::uint32_t unit, std::int32_t record_id, float scale,
                                           float alpha, std::int32_t kind) {
    return actor_callback(unit,
                          [=](actor_t& actor) { actor.modify(record_id, scale, alpha, kind); });
}

driver::node_ptr interface_t::fade_actor(std::uint32_t unit, bool show, bool at_once) {
    return actor_callback(unit,
                          [show, at_once](actor_t& actor) { actor.fade_effect(show, at_once); });
}

driver::node_ptr interface_t::change_aura(std::uint32_t unit, const aura_spec_t& spec, bool on) {
    return actor_callback(unit, [&implement = *implement_, spec, on](actor_t& actor) {
        // The core is asked for when the node runs, and without one the aura stays as it is. The
        // spec is captured by value, but the implement by reference, so it has to outlive the
        // node.
        if (core::core_t* core = implement.core()) actor.set_aura(*core, spec, on);
    });
}

driver::node_ptr interface_t::smoke_actor(std::uint32_t unit, std::int32_t size) {
    return actor_callback(unit, [size](actor_t& actor) {
        // For size 2 the puffs are 20 large, the sideways spread is 2 and the two lifts are 2 and
        // 4. With the vertical offset the lower four start 0 to 4 above the base and the upper
        // four 2 to 6. Size 0 gives zero offsets without drawing random numbers.
        const auto puff = static_cast<float>(size * 10.0);
        const auto spread = static_cast<float>(size * 5.0 * 0.2);
        const auto upper = static_cast<float>(size * 5.0 * 0.4);
        const gpu::Vector3 base = actor.base_position();
        // The puffs join the effects' held update group, in front.
        const std::uint8_t held = std::exchange(g_effectHold, std::uint8_t{1});
        // Four puffs low and close, four higher and nearer the camera.
        for (const auto& [lift, depth] : {std::pair{spread, 3.3f}, std::pair{upper, 6.65f}}) {
            for (int k = 0; k < 4; ++k) {
                // Two separate statements fix the order of the random draws, vertical before
                // sideways; as arguments of one call their order would be unspecified.
                const float v = spread_offset(spread);
                const float u = spread_offset(spread);
                const float point[3] = {base.x + u, base.y + lift + v, base.z - depth};
                SpawnSmokePuffsDefault(point, puff);
            }
        }
        PlaySoundByName(kSmokeSound, 1.0f);
        g_effectHold = held;
    });
}

driver::node_ptr interface_t::begin_hug(std::uint32_t hugger, std::uint32_t hugged, bool at_once) {
    return actor_callback(hugger,
                          [&actors = implement_->actors(), hugged, at_once](actor_t& actor) {
                              // The hugger comes with the node, but the other actor is looked up
                              // when it runs. If that one is gone by then, no hug begins; join_hug
                              // works the same way.
                              if (const std::shared_ptr<actor_t> other = actors.find_actor(hugged))
                                  actor.begin_hug(other, at_once);
                          });
}

driver::node_ptr interface_t::join_hug(std::uint32_t hugger, std::uint32_t hugged) {
    return actor_callback(hugger, [&actors = implement_->actors(), hugged](actor_t& actor) {
        if (const std::shared_ptr<actor_t> other = actors.find_actor(hugged)) actor.join_hug(other);
    });
}

driver::node_ptr interface_t::end_hug(std::uint32_t hugger) {
    return actor_callback(hugger, [](actor_t& actor) {
        // An actor without a hug is left alone, so ending twice or ending a hug that never began
        // does no harm here.
        if (actor_hug_t* hug = actor.hug()) hug->release(/*immediate=*/false);
    });
}

driver::node_ptr interface_t::show_accessory(std::uint32_t unit, std::int32_t slot,
                                             std::int32_t record_id) {
    return actor_callback(unit, [slot, record_id](actor_t& actor) {
        const actorinf_t record = find_actorinf(record_id);
        // An unknown record or an actor without a figure ends the command quietly; the next line
        // follows the figure pointer and needs the record for its model path.
        if (!record || actor.figure() == nullptr) return;
        puppet::attach_accessory(*actor.figure()->raw, slot, model_path(record));
    });
}

driver::node_ptr interface_t::dead(std::uint32_t unit, bool freeze) {
    return std::make_shared<dead_t>(*implement_, unit, freeze);
}

driver::node_ptr interface_t::erase_actor(std::uint32_t unit) {
    // Hands the unit number to the implement instead of going through actor_callback, so the
    // payload holds no reference to the actor being erased.
    return callback([&implement = *implement_, unit] { implement.erase_actor(unit); });
}

driver::node_ptr interface_t::play_voices(std::vector<voice_request_t> voices,
                                          voice_follow_ups_t follow_ups) {
    return callback([&implement = *implement_, voices = std::move(voices),
                     follow_ups = std::move(follow_ups)]() mutable {
        core::core_t* core = implement.core();
        if (core == nullptr) return;
        // The negated test moves scheduled voices to the front and immediate ones to the tail.
        // Kinds 1, 2, 5, 0 end with 2 and 0 in front and 1 and 5 behind. The order inside each
        // group is not kept.
        const auto at_once = std::partition(voices.begin(), voices.end(), [](const auto& voice) {
            return !plays_at_once(voice.kind);
        });
        if (at_once != voices.end()) {
            // The tail is played before it is erased, since the erase ends the validity of its
            // iterators. What remains is the scheduled group, which goes out as one list. Both
            // calls get the same follow-ups.
            speak_t::play_now(*core, {at_once, voices.end()}, follow_ups);
            voices.erase(at_once, voices.end());
        }
        if (!voices.empty()) speak_t::speak_list(*core, voices, follow_ups);
    });
}

driver::node_ptr interface_t::play_voice(std::int32_t speaker, std::int32_t kind,
                                         voice_follow_ups_t follow_ups) {
    return callback([&implement = *implement_, speaker, kind, follow_ups = std::move(follow_ups)] {
        // A single voice goes through speak whatever its kind; the split between immediate and
        // scheduled kinds is made only in play_voices.
        if (core::core_t* core = implement.core())
            speak_t::speak(*core, {speaker, 0, kind}, follow_ups);
    });
}

driver::node_ptr interface_t::warp(std::uint32_t unit, const std::shared_ptr<warp_t>& record,
                                   const std::shared_ptr<const void>& token) {
    // A missing record yields a dummy node, so the caller can chain on the result without testing
    // for null.
    if (!record) return std::make_shared<driver::dummy_t>();
    // Only a weak pointer to the token is stored, so neither this command nor the wait prolongs
    // it. An empty token counts as expired from the start.
    return actor_callback(unit, [&implement = *implement_, record,
                                 watched = std::weak_ptr<const void>(token)](actor_t& actor) {
        // The record refers to its executor only weakly, so this share has to be kept for the warp
        // to live on. It moves into a callback on driver B behind the wait for the token, and that
        // callback drops it. An actor that is not the record's unit gets no executor, and nothing
        // is queued.
        std::shared_ptr<warp_t::executor_t> executor = record->get_executor(implement, actor);
        if (!executor) return;
        // Held until the caller drops its token.
        implement.driver_b()
            .push(std::make_shared<wait_watch_t>(implement, watched))
            ->push(std::make_shared<callback_t>(
                implement, [executor = std::move(executor)]() mutable { executor.reset(); }));
    });
}

bool interface_t::is_actor_hidden(std::uint32_t unit) {
    const std::shared_ptr<actor_t> actor = implement_->actors().find_actor(unit);
    // Answers at once, and a unit without an actor counts as not hidden.
    return actor && actor->is_hidden();
}

}  // namespace vessik::Interface
