// The interface's scene commands: camera, lights, skip blockers,
// releases, halts, the aura warm-up and the cross-container wait.
#include "interface/commands/scene_commands.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/settings_values.h"
#include "core/scene_core.h"
#include "core/script_requests.h"
#include "graphics/field/scene_halt.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/actors/actor.h"
#include "interface/aura/auras.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/commands/scene_kind_nodes.h"
#include "interface/shapes/figure_shapes.h"

namespace vessik::Interface {
namespace {

constexpr float kNaN = NAN;
constexpr double kWarmStep = 1.0 / 30.0;
constexpr int kWarmSteps = 30;
// Every effect update group but the one of value 2.
constexpr int kWarmGroups = -3;

// What a halt's owner holds: the 3-D host's token and halt state, which
// expire with the last owner.
struct halt_owner_t {
    std::shared_ptr<int> token;
    std::shared_ptr<const void> state;
};

}  // namespace

driver::node_ptr snap_camera(interface_t& ui) {
    return ui.callback([&implement = ui.implement()] {
        if (implement.is_following()) {
            implement.follow_step();
            return;
        }
        core::scene_3d_t* scene = implement.scene_3d();
        const std::shared_ptr<actor_t> target = implement.camera_targets.look_target.lock();
        if (scene == nullptr || !target) return;
        const gpu::Vector3& at = target->position();
        scene->set_look_at({at.x, at.y, at.z}, 0.0f);
    });
}

driver::node_ptr look_at_cell(interface_t& ui, const stratum::rect_t& area, float height) {
    gpu::Vector3 at = stratum::grid_to_world(area);
    if (!std::isnan(height)) at.y += height;
    return ui.callback(
        [&implement = ui.implement(), at] { look(implement, at.x, at.y, at.z, kNaN); });
}

driver::node_ptr look_at_point(interface_t& ui, stratum::float_point_t point, float height) {
    const gpu::Vector3 at = stratum::grid_point_to_world_at(point, height);
    return ui.callback(
        [&implement = ui.implement(), at] { look(implement, at.x, at.y, at.z, kNaN); });
}

driver::node_ptr camera_orbit(interface_t& ui, float yaw, float pitch, float distance,
                              float smoothing) {
    return ui.callback([&implement = ui.implement(), yaw, pitch, distance, smoothing] {
        core::scene_3d_t* scene = implement.scene_3d();
        if (scene == nullptr || std::isnan(yaw) || std::isnan(pitch) || std::isnan(distance))
            return;
        const auto& fallback = scene->scene().loaded.camera_smoothing;
        const std::array<float, 3> ease =
            std::isnan(smoothing) ? std::array<float, 3>{fallback[3], fallback[4], fallback[5]}
                                  : std::array<float, 3>{smoothing, smoothing, smoothing};
        scene->move_camera_to({yaw, pitch, distance}, ease);
    });
}

driver::node_ptr shake(interface_t& ui, float amplitude, double duration) {
    return ui.callback([&implement = ui.implement(), amplitude, duration] {
        if (core::scene_3d_t* scene = implement.scene_3d()) scene->add_shake(amplitude, duration);
    });
}

driver::node_ptr light(interface_t& ui, std::shared_ptr<const void> owner, const gpu::Light& light,
                       double fade_in, double fade_out) {
    return ui.callback(
        [&implement = ui.implement(), owner = std::move(owner), light, fade_in, fade_out] {
            if (owner) implement.light(owner, light, fade_in, fade_out);
        });
}

driver::node_ptr release_all(interface_t& ui, std::vector<std::shared_ptr<const void>> objects) {
    return ui.callback([objects = std::move(objects)]() mutable { objects.clear(); });
}

driver::node_ptr block_skip(interface_t& ui, std::weak_ptr<const void> watched) {
    return ui.callback([watched = std::move(watched)] {
        if (settings_values().BtlSkipEnable == 0) core::weak_queue_push(watched);
    });
}

driver::node_ptr block_skip_unless(interface_t& ui, bool allow, std::weak_ptr<const void> watched) {
    return ui.callback([allow, watched = std::move(watched)] {
        if (!allow) core::weak_queue_push(watched);
    });
}

driver::node_ptr reset_carry(interface_t& ui) {
    return ui.callback([&implement = ui.implement()] {
        for (const auto& [unit, actor] : implement.actors().actor_map()) actor->carry_time = 0.0;
    });
}

driver::node_ptr halt(interface_t& ui, std::function<void(std::shared_ptr<const void>)> handler) {
    return ui.callback([&implement = ui.implement(), handler = std::move(handler)] {
        auto owner = std::make_shared<halt_owner_t>();
        if (core::scene_3d_t* scene = implement.scene_3d()) {
            core::scene_halt_t& host = core::scene_halt(*scene);
            owner->token = host.token.lock();
            if (!owner->token) {
                owner->token = std::make_shared<int>(0);
                host.token = owner->token;
            }
            owner->state = host.state.lock();
            if (!owner->state) {
                // The field's animated models stand still while it lives.
                owner->state = std::make_shared<int>(0);
                host.state = owner->state;
            }
        }
        std::shared_ptr<const void> held = owner;
        implement.actors().set_halt_owner(held);
        for (const auto& [unit, actor] : implement.actors().actor_map())
            if (actor->unit_flag()) actor->stop_passive(held, true);
        if (handler) handler(std::move(held));
    });
}

driver::node_ptr halt_actor(interface_t& ui, std::uint32_t unit,
                            std::shared_ptr<const void> owner) {
    return ui.callback([&implement = ui.implement(), unit, owner = std::move(owner)] {
        if (!owner) return;
        const auto& actors = implement.actors().actor_map();
        const auto found = actors.find(unit);
        if (found != actors.end() && found->second->unit_flag())
            found->second->stop_passive(owner, true);
    });
}

driver::node_ptr adv_event(interface_t& ui, std::string label, std::function<void()> before,
                           std::function<void()> after) {
    return ui.callback([&implement = ui.implement(), label = std::move(label),
                        before = std::move(before), after = std::move(after)] {
        if (core::script_requests_t* events = implement.events())
            events->push(
                {.file = std::nullopt, .label = label, .before_call = before, .after_call = after});
    });
}

driver::node_ptr pop_figure_at(interface_t& ui, std::int32_t id, stratum::point_t cell) {
    return ui.callback([&implement = ui.implement(), id, cell] {
        if (core::core_t* core = implement.core())
            pop_figure_at(*core, implement.scene_3d(), id, cell);
    });
}

void warm_up_auras() {
    int& mask = core::effect_group_selector();
    const int kept = mask;
    core::scene_effects_i* effects = core::scene_effects();
    auto& list = aura_warmup_list();
    for (int pass = 0; pass < kWarmSteps; ++pass) {
        // An aura's tick may add to the list: walk it by index.
        for (std::size_t k = 0; k < list.size();) {
            if (const std::shared_ptr<aura_i> aura = list[k].lock()) {
                aura->tick(kWarmStep);
                ++k;
            } else {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
        mask = kWarmGroups;
        if (effects != nullptr) {
            effects->update_effect_camera();
            effects->update_all_effects(kWarmStep);
            effects->clear_effect_camera_changed();
        }
    }
    mask = kept;
}

driver::node_ptr warm_auras(interface_t& ui) {
    return ui.callback(warm_up_auras);
}

driver::node_ptr wait_for(interface_t& ui, const driver::node_ptr& node) {
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<const void> watched = token;
    node->push(ui.release(std::move(token)));
    return ui.driver_b().push(ui.wait_watch(watched));
}

}  // namespace vessik::Interface
