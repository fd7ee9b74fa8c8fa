// The camera kinds of recorded commands and the camera's parameter rule.
#include "interface/commands/scene_kind_nodes.h"

#include <cmath>
#include <memory>

#include "graphics/sprites/scene_3d_layer.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_registry.h"
#include "interface/commands/implement.h"

namespace vessik::Interface {
namespace {

// Where a parameter lives: its target, its smoothing value, the field's
// default value and default smoothing.
struct parameter_place_t {
    float* target;
    float* smoothing;
    float fallback;
    float fallback_smoothing;
};

// The pointers lead straight into the scene's live camera, projection and working record, so a
// write through them takes effect without a further call. The fallbacks are copies from the loaded
// record, which is only read here. One index serves a parameter throughout: pitch writes its
// smoothing to camera_smoothing[4] and falls back to loaded.camera[4] with
// loaded.camera_smoothing[4].
parameter_place_t place_of(core::scene_3d_t& scene, camera_parameter_t parameter) {
    core::scene_record_t& record = scene.scene();
    const SFieldEnvironment& loaded = record.loaded;
    SFieldEnvironment& working = record.working;
    switch (parameter) {
        case camera_parameter_t::yaw:
            return {&scene.raw_camera().axis, &working.camera_smoothing[3], loaded.camera[3],
                    loaded.camera_smoothing[3]};
        case camera_parameter_t::pitch:
            return {&scene.raw_camera().angle, &working.camera_smoothing[4], loaded.camera[4],
                    loaded.camera_smoothing[4]};
        case camera_parameter_t::distance:
            return {&scene.raw_camera().distance, &working.camera_smoothing[5], loaded.camera[5],
                    loaded.camera_smoothing[5]};
        case camera_parameter_t::field_of_view:
            return {&scene.projection().fov, &working.projection_smoothing[0], loaded.projection[0],
                    loaded.projection_smoothing[0]};
        // Aspect leaves the switch and shares the return below it, so the function has a result on
        // every path.
        case camera_parameter_t::aspect:
            break;
    }
    return {&scene.projection().aspect, &working.projection_smoothing[1], loaded.projection[1],
            loaded.projection_smoothing[1]};
}

// NaN stands for an argument that was not recorded. The callers rely on it: look drops its point
// on a NaN coordinate, and set_camera_parameter takes a NaN value as "not given". Bounds are
// checked here, so a short argument list is never read past its end.
float real(const command_t& command, std::size_t index) {
    return index < command.reals.size() ? static_cast<float>(command.reals[index]) : NAN;
}

}  // namespace

void look_unit(implement_t& implement, std::uint32_t unit) {
    if (std::shared_ptr<actor_t> actor = implement.actors().find_actor(unit))
        implement.camera_targets.look_target = actor;
}

void look(implement_t& implement, float x, float y, float z, float smoothing) {
    core::scene_3d_t* scene = implement.scene_3d();
    // One absent coordinate drops the whole point, smoothing included; a point is never set from
    // two coordinates and an old third.
    if (scene == nullptr || std::isnan(x) || std::isnan(y) || std::isnan(z)) return;
    if (std::isnan(smoothing)) {
        // The field's defaults hold a separate smoothing for each axis, in entries 0 to 2, while a
        // recorded smoothing is one value for the whole point.
        const auto& fallback = scene->scene().loaded.camera_smoothing;
        scene->set_look_at({x, y, z}, {fallback[0], fallback[1], fallback[2]});
    } else {
        scene->set_look_at({x, y, z}, smoothing);
    }
}

// A number sets the parameter and marks it as overridden. NaN undoes an override, or does nothing.
// For a field of view given as 0.8, then NaN, then NaN: the first call writes 0.8 and sets the
// flag, the second clears the flag and writes loaded.projection[0], and the third finds the flag
// clear and returns without a write.
void set_camera_parameter(implement_t& implement, camera_parameter_t parameter, float value,
                          float smoothing) {
    core::scene_3d_t* scene = implement.scene_3d();
    if (scene == nullptr) return;
    // Taken by reference because the flag is both tested and changed below. The enumerator's value
    // is the index, so the overrides need an entry for each camera parameter.
    bool& overridden = implement.camera_targets.overrides[static_cast<std::size_t>(parameter)];
    const parameter_place_t place = place_of(*scene, parameter);
    if (!std::isnan(value)) {
        overridden = true;
    } else if (overridden) {
        // The field's own value comes back once after an override.
        overridden = false;
        value = place.fallback;
    }
    // Still NaN here means there was nothing to write, and the smoothing is then left alone as
    // well. A restored value does go on, and takes the given smoothing or the field's default like
    // any other.
    if (std::isnan(value)) return;
    *place.target = value;
    *place.smoothing = std::isnan(smoothing) ? place.fallback_smoothing : smoothing;
}

// Arguments are read from the command now and captured by value, so the callbacks do not need the
// command later. The implement_t is captured by reference and has to outlive the node.
driver::node_ptr make_scene_kind_node(interface_t& ui, command_t& command) {
    implement_t& implement = ui.implement();
    const auto smoothing = static_cast<float>(command.seconds);
    switch (command.kind) {
        case command_kind_t::camera_stop:
            return ui.callback([&implement] { implement.stop_follow(); });
        case command_kind_t::current_actor:
            return ui.callback([&implement, unit = command.actor] { look_unit(implement, unit); });
        case command_kind_t::tracked_actor:
            return ui.callback([&implement, unit = command.actor] { implement.follow(unit); });
        case command_kind_t::look_at:
            // The unit's actor becomes the look target; then the point.
            return ui.callback([&implement, unit = command.actor, x = real(command, 0),
                                y = real(command, 1), z = real(command, 2), smoothing] {
                // Unit 0 means no unit, so the look target is left alone. A command with a unit
                // but no coordinates changes only the target, because look returns on the NaN
                // point.
                if (unit != 0) look_unit(implement, unit);
                look(implement, x, y, z, smoothing);
            });
        case command_kind_t::lens:
            return ui.callback([&implement, fov = real(command, 0), aspect = real(command, 1),
                                smoothing] {
                // The two halves are independent. With only the first argument recorded, the field
                // of view is set while the aspect arrives as NaN, which gives back the field's
                // aspect if an earlier command had overridden it.
                set_camera_parameter(implement, camera_parameter_t::field_of_view, fov, smoothing);
                set_camera_parameter(implement, camera_parameter_t::aspect, aspect, smoothing);
            });
        case command_kind_t::field_of_view:
            return ui.callback([&implement, fov = real(command, 0), smoothing] {
                set_camera_parameter(implement, camera_parameter_t::field_of_view, fov, smoothing);
            });
        case command_kind_t::view:
        case command_kind_t::view_motion:
            return ui.callback([&implement, yaw = real(command, 0), pitch = real(command, 1),
                                distance = real(command, 2), smoothing] {
                set_camera_parameter(implement, camera_parameter_t::yaw, yaw, smoothing);
                set_camera_parameter(implement, camera_parameter_t::pitch, pitch, smoothing);
                set_camera_parameter(implement, camera_parameter_t::distance, distance, smoothing);
            });
        default:
            return nullptr;
    }
}

}  // namespace vessik::Interface
