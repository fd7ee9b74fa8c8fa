// The camera looks of the scripts.
#include "battle/system/camera_looks.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "app/screen_mode.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "core/skip_input.h"
#include "graphics/field/field_camera.h"

namespace vessik::battle {
namespace {

using Interface::command_kind_t;
using Interface::role_t;

// Turns script calls into queued camera commands; nothing moves here directly. A look at the
// bosses or a point stops the running camera motion, may add a focus effect, then queues the
// target, the field of view and the angles. The look back to the player undoes this through two
// things kept in the battle system: the token that the focus effect watches and the flag that a
// long move changed the angles. NaN stands for a value not given throughout, so tests use isnan
// rather than comparisons.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::uint32_t kBossFlag = 0x0200;
// World units per cell: a boss look with height 2 aims at 10 world units.
constexpr float kCellWorld = 5.0f;
// The focus effect's parameter record: 26 words.
using focus_record_t = std::array<std::uint32_t, 26>;

void push(system_t& system, Interface::command_t command) {
    system.ui().push(role_t::command, std::move(command));
}

Interface::command_t command(command_kind_t kind, std::vector<double> reals = {},
                             double seconds = 0.0, std::uint32_t actor = 0) {
    Interface::command_t made;
    made.kind = kind;
    made.reals = std::move(reals);
    made.seconds = seconds;
    made.actor = actor;
    return made;
}

// The view command for a short time, the view motion for a long one.
bool push_view(system_t& system, const core::camera_angles_t& angles, double t) {
    // Exactly 1.0 still counts as short, and so does a NaN time, since the comparison is then
    // false. The result tells the caller which of the two was queued.
    const bool long_move = t > 1.0;
    push(system, command(long_move ? command_kind_t::view_motion : command_kind_t::view,
                         {angles.yaw, angles.pitch, angles.distance}, t));
    return long_move;
}

// Every look runs at once while the skip input is held.
double look_time(double time) {
    // A held skip also replaces a NaN time by 0.
    return core::is_skip_held() ? 0.0 : time;
}

void push_focus(system_t& system, float distance, float focus) {
    const float d = std::isnan(distance) ? core::kDefaultFocusDistance : distance;
    // The cap keeps the value finite even if it is squared once more.
    const float d2 = std::min(d * d, std::sqrt(std::numeric_limits<float>::max()));
    auto record = std::make_shared<focus_record_t>();
    record->fill(0);
    (*record)[0] = 1;
    // The record holds plain words, so floats are stored as their bit patterns, not converted to
    // integers.
    for (const std::size_t k : {1u, 2u, 3u}) (*record)[k] = std::bit_cast<std::uint32_t>(focus);
    (*record)[4] = std::bit_cast<std::uint32_t>(1.0f);
    for (const std::size_t k : {13u, 14u, 15u}) (*record)[k] = std::bit_cast<std::uint32_t>(kNaN);
    (*record)[19] = std::bit_cast<std::uint32_t>(d2);
    (*record)[22] = std::bit_cast<std::uint32_t>(1.0f);
    // Looks that follow each other without a look back share one token, so a single release covers
    // all their effects.
    if (!system.look_token) system.look_token = std::make_shared<std::int32_t>(0);
    Interface::command_t effect = command(command_kind_t::focus_effect, {0.5, 0.5});
    effect.data = std::move(record);
    effect.watch = system.look_token;
    push(system, std::move(effect));
}

float none_as_nan(std::int32_t coordinate) {
    return coordinate == stratum::grid_none ? kNaN : static_cast<float>(coordinate);
}

// The centre of the sphere around the corner cells of every living boss,
// in cell units; false without a boss.
bool bosses_centre(const system_t& system, gpu::Vector3& centre) {
    std::vector<gpu::Vector3> corners;
    for (const auto& [id, object] : system.units) {
        const auto* boss = dynamic_cast<const unit::unit_t*>(object.get());
        // Written as a negation so that a NaN HP also counts as not living.
        if (boss == nullptr || (boss->flags() & kBossFlag) == 0 || !(boss->hp() >= 1.0)) continue;
        const unit::area_t& a = boss->area();
        // The area's upper bounds are exclusive: x0 = 4 and x1 = 7 give the corner cells 4 and 6.
        for (const std::int32_t x : {a.x0, a.x1 - 1})
            for (const std::int32_t y : {a.y0, a.y1 - 1})
                corners.push_back({none_as_nan(x), 0.0f, none_as_nan(y)});
    }
    float radius = 0.0f;
    // The sphere encloses all corners together, so the centre lies midway between far bosses, not
    // nearer to the larger group: single cells at x = 2 and x = 10 in one row give 6.
    return !corners.empty() && gpu::ComputeBoundingSphere(corners.data(), corners.size(),
                                                          sizeof(gpu::Vector3), &centre, &radius);
}

// The world point at the centre of the player's cells.
gpu::Vector3 player_position(const unit::unit_t& player) {
    const unit::area_t& a = player.area();
    return stratum::grid_to_world({a.x0, a.y0, a.x1, a.y1});
}

}  // namespace

// Interpolates between fourth powers, with the fourth root of the aspect ratio as the measure. For
// 16:9, s is about 1.155 and u about 0.464, so k is about 2.885 and the factor about 1.30. The
// negated test gives 1 for NaN sizes as well.
float wide_screen_factor(double width, double height) {
    if (!(width > height)) return 1.0f;
    const double s = std::pow(width / height, 0.25);
    const double u = (s - 1.0) / (std::pow(256.0 / 81.0, 0.25) - 1.0);
    const double k = 1.0 + u * (std::pow(1.5, 4.0) - 1.0);
    return static_cast<float>(std::pow(k, 0.25));
}

bool _BTL_LookPlayer(double time) {
    system_t* system = current_system();
    if (system == nullptr) return false;
    double t = look_time(time);
    push(*system, command(command_kind_t::camera_stop));
    if (system->look_token) {
        // The focus effect lasts until the look back reaches this point.
        std::shared_ptr<std::int32_t> token = std::move(system->look_token);
        // The move empties the battle's token, so a later focus look makes a new one, while the
        // callback holds the old one until the queue gets there.
        push(*system, Interface::callback_command([token]() mutable { token.reset(); }));
    }
    push(*system, command(command_kind_t::lens, {kNaN, kNaN}, t));
    const auto player = active_player(*system);
    if (player) {
        const gpu::Vector3 at = player_position(*player);
        push(*system, command(command_kind_t::look_at, {at.x, at.y, at.z}, t, player->id()));
    } else {
        // Without a player the look back is still queued, with no target given; only the answer
        // becomes false.
        push(*system, command(command_kind_t::look_at, {kNaN, kNaN, kNaN}, t));
    }
    // Set only by a long move of the angles. The field camera's own angles are then restored;
    // otherwise the angles are left ungiven, and a missing time becomes one and a half times the
    // default.
    if (system->camera_moved) {
        system->camera_moved = false;
        push_view(*system, core::field_camera_angles(system->scene_3d()), t);
    } else {
        if (std::isnan(t)) t = core::kDefaultCameraMoveTime * 1.5;
        push_view(*system, {kNaN, kNaN, kNaN}, t);
    }
    return player != nullptr;
}

bool _BTL_LookBoss(std::int32_t mode, float x, float height, float z, float yaw, float pitch,
                   float distance, float fov, float focus, float time) {
    system_t* system = current_system();
    if (system == nullptr) return false;
    push(*system, command(command_kind_t::camera_stop));
    if (!std::isnan(focus)) push_focus(*system, distance, focus);

    gpu::Vector3 target{0.0f, 0.0f, 0.0f};
    std::uint32_t unit_id = 0;
    if (mode != 0) {
        gpu::Vector3 centre{};
        // The camera stop and any focus effect are already queued when this answers false.
        if (!bosses_centre(*system, centre)) return false;
        float cx = centre.x, cz = centre.z;
        // In this mode x and z are offsets in cells from the bosses' centre: centre 6 with x = 2
        // aims at 8. In the other mode they replace the player's world coordinates.
        if (!std::isnan(x)) cx += x;
        if (!std::isnan(z)) cz += z;
        target = stratum::grid_point_to_world_at({cx, cz}, height * kCellWorld);
    } else {
        if (const auto player = active_player(*system)) {
            target = player_position(*player);
            unit_id = player->id();
        }
        if (!std::isnan(x)) target.x = x;
        if (!std::isnan(height)) target.y = height;
        if (!std::isnan(z)) target.z = z;
    }
    if (!std::isnan(fov)) {
        const app::screen_size_t screen = app::base_screen_size();
        fov *= wide_screen_factor(screen.width, screen.height);
    }
    const double t = look_time(time);
    push(*system, command(command_kind_t::look_at, {target.x, target.y, target.z}, t, unit_id));
    if (!std::isnan(fov)) push(*system, command(command_kind_t::field_of_view, {fov}, t));
    if (!std::isnan(yaw) || !std::isnan(pitch) || !std::isnan(distance)) {
        // The view command carries all three values, so those not given are filled from the angles
        // the camera is heading for.
        const core::camera_angles_t current = core::camera_target_angles(system->scene_3d());
        const core::camera_angles_t angles{std::isnan(yaw) ? current.yaw : yaw,
                                           std::isnan(pitch) ? current.pitch : pitch,
                                           std::isnan(distance) ? current.distance : distance};
        // The flag is only ever raised here: a short move after a long one must not clear it, or
        // the look back would not restore the angles.
        if (push_view(*system, angles, t)) system->camera_moved = true;
    }
    return true;
}

}  // namespace vessik::battle
