// The timed steps that change how the scene looks while a skill action
// plays: a camera shake, the companions' flash, a timed transparency or
// scale of the user and the subjects, a darkening, a held motion of the user
// and the camera's release onto a party member among the subjects.
#include <limits>
#include <utility>

#include "battle/acts/act_action.h"
#include "battle/acts/act_builder.h"
#include "battle/acts/act_helpers.h"
#include "battle/acts/motion_commands.h"
#include "battle/acts/motion_parts.h"
#include "interface/aura/unit_effect.h"
#include "interface/commands/command_nodes.h"
#include "interface/commands/implement.h"

namespace vessik::battle::act {
namespace {

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
// The darkness source of the look steps.
constexpr std::int32_t kStepDarkSource = 0;
// The "btEffect" record of the companions' flash.
constexpr std::int32_t kValetsFlashEffect = 11;

// `each` for the user when selected, then for every selected subject.
template <typename Each>
void for_selected(const unit_selection_t& selection, const action_t& action, Each each) {
    if (selection.user) each(action.user.id);
    if (!selection.any_subject()) return;
    for (const subject_t& s : action.subjects)
        if (selects(selection, s)) each(s.id);
}

}  // namespace

void shake_t::push(const wait_pair& waits, act_builder_t& builder, action_t&, double, times_t&,
                   const motion_t&, bool) {
    shake_camera(*builder.ui, waits.second, amplitude, duration);
}

// Each companion of the action flashes ("btEffect" 11) at its actor.
void valets_flash_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                          times_t&, const motion_t&, bool) {
    for (const gameid::UNIT_ID unit : action.flash_valets)
        waits.second->push(
            Interface::unit_effect_command(builder.ui->implement(), kValetsFlashEffect, unit));
}

void alpha_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                   times_t&, const motion_t&, bool) {
    Interface::interface_t& ui = *builder.ui;
    for_selected(look_selection(flags), action, [&](gameid::UNIT_ID unit) {
        waits.second->push(ui.alpha_actor(unit, alpha, duration, fade_in, fade_out));
    });
}

void dark_t::push(const wait_pair& waits, act_builder_t& builder, action_t&, double, times_t&,
                  const motion_t&, bool) {
    Interface::interface_t& ui = *builder.ui;
    const driver::node_ptr dark =
        show_dark(ui, waits.second, static_cast<float>(1.0 - level), kStepDarkSource);
    show_dark(ui, push_wait(ui, dark, duration), 0.0f, kStepDarkSource);
}

double scale_t::grow_time() const {
    return grow < 0.0 ? -grow * duration : grow;
}

double scale_t::shrink_time() const {
    return shrink < 0.0 ? -shrink * duration : shrink;
}

void scale_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                   times_t&, const motion_t&, bool) {
    Interface::interface_t& ui = *builder.ui;
    const double g = grow_time();
    const double s = shrink_time();
    for_selected(look_selection(flags), action, [&](gameid::UNIT_ID unit) {
        waits.second->push(ui.scale_actor(unit, scale, g));
        push_wait(ui, waits.second, duration - s)->push(ui.scale_actor(unit, 1.0f, s));
    });
}

void passive_anime_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                           times_t&, const motion_t&, bool) {
    if (motion == 0) return;
    Interface::interface_t& ui = *builder.ui;
    auto token = make_token();
    waits.second->push(
        ui.dead_actor(action.user.id, static_cast<std::uint32_t>(motion), token, nullptr, false));
    push_wait(ui, waits.second, hold)->push(release_command(ui, std::move(token)));
}

void end_regard_t::push(const wait_pair& waits, act_builder_t& builder, action_t& action, double,
                        times_t&, const motion_t&, bool) {
    for (const subject_t& s : action.subjects) {
        if ((s.flags & 1u) == 0) continue;
        look_at_rect(*builder.ui, waits.second, s.id, s.home, kNaNf);
        return;
    }
}

}  // namespace vessik::battle::act
