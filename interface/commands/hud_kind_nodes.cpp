// The HUD kinds of recorded commands and the cockpit calls they make.
#include "interface/commands/hud_kind_nodes.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "audio_input/sound_by_name.h"
#include "data/rules/config.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_registry.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"
#include "interface/shapes/pops.h"

namespace vessik::Interface {
namespace {

constexpr std::int32_t kHungryThreshold = 27;
constexpr std::uint32_t kHungryMotion = 2;

// The TP panel takes the clamped value; the hungry mark reads the command's
// own TP, also for a unit without an actor or a cockpit without a panel.
void update_unit_display(implement_t& implement, std::uint32_t unit, std::int32_t tp,
                         std::int32_t tp_max, bool reset) {
    implement.cockpit().show_tp(tp, tp_max);
    const std::shared_ptr<actor_t> actor = implement.actors().find_actor(unit);
    if (!actor) return;
    if (reset) actor->hold_motion(false, actor->hungry_request(), kHungryMotion);
    actor->hold_motion(is_hungry(tp), actor->hungry_request(), kHungryMotion);
}

}  // namespace

bool is_hungry(std::int32_t tp) {
    const float threshold = ::battle_config().get_float(kHungryThreshold, 0.0f);
    const auto limit = static_cast<std::int32_t>(threshold * 100.0f);
    // In double precision and truncated: a TP of 29 counts as 28 percent.
    const auto percent = static_cast<std::int32_t>(static_cast<double>(tp) / 100.0 * 100.0);
    return percent <= limit;
}

driver::node_ptr make_hud_kind_node(interface_t& ui, command_t& command) {
    implement_t& implement = ui.implement();
    cockpit_t& cockpit = implement.cockpit();
    const std::vector<std::int32_t>& ints = command.ints;
    const std::vector<double>& reals = command.reals;
    switch (command.kind) {
        case command_kind_t::show_hp:
            // A third value other than 0 shows the HP at once.
            return ui.callback([&cockpit, hp = reals[0], max = reals[1],
                                immediate = reals.size() > 2 && reals[2] != 0.0] {
                cockpit.show_hp(hp, max, immediate);
            });
        case command_kind_t::show_mp:
            return ui.callback(
                [&cockpit, mp = ints[0], capacity = ints[1], at_once = command.flag] {
                    cockpit.show_mp(mp, capacity, at_once);
                });
        case command_kind_t::show_dp:
            return ui.callback(
                [&cockpit, dp = ints[0], at_once = command.flag] { cockpit.show_dp(dp, at_once); });
        case command_kind_t::unit_display:
            return ui.callback([&implement, unit = command.actor, tp = ints[0], tp_max = ints[1],
                                reset = ints[2] != 0] {
                update_unit_display(implement, unit, tp, tp_max, reset);
            });
        case command_kind_t::mp_gain_mark:
            return ui.callback([&cockpit, pip = ints[0]] { cockpit.flash_mp(pip); });
        case command_kind_t::player_image:
            return ui.callback([&cockpit, id = ints[0]] { cockpit.show_player_value(id); });
        case command_kind_t::valet_cockpit:
            return ui.callback([&cockpit, unit = command.actor, id = ints[0], level = ints[1],
                                order = valet_order_t{ints[2], ints[3] != 0}, hp = reals[0],
                                max = reals[1]] {
                cockpit.add_valet_cockpit(id, level, /*immediate=*/false, hp, max);
                std::int32_t actor_info = id;
                cockpit.set_valet_order(unit, order, actor_info, /*immediate=*/false);
            });
        case command_kind_t::cockpit_finish:
            // The stack settles in this frame, not one frame later.
            return ui.callback([&cockpit] {
                cockpit.request_relocation(/*immediate=*/true);
                cockpit.close_valet_cockpit();
            });
        case command_kind_t::caption:
            // The cell keeps the caption shown; the command holds it until
            // it is destroyed.
            return ui.callback([&cockpit, text = std::move(command.text), owner = command.cell] {
                cockpit.show_caption(text, std::nullopt, owner, /*drawer=*/0);
            });
        case command_kind_t::reveal_flags:
            return ui.callback([&implement, flags = static_cast<std::uint32_t>(ints[0])] {
                implement.highlight = flags;
            });
        case command_kind_t::sound:
            return ui.callback(
                [name = std::move(command.text), volume = static_cast<float>(reals[0])] {
                    PlaySoundByName(name.c_str(), volume, 0.0f);
                });
        case command_kind_t::loss:
            return ui.callback([&cockpit, on = ints[0] != 0, immediate = ints[1] != 0] {
                cockpit.set_loss(on, immediate);
            });
        case command_kind_t::miasma:
            return ui.callback(
                [&cockpit, index = static_cast<std::uint32_t>(ints[0]), immediate = command.flag] {
                    cockpit.set_miasma(index, immediate);
                });
        case command_kind_t::pop_any:
        case command_kind_t::pop_any_at: {
            // The youkon pop shows image 1014; an item's pop the image of
            // its id's kind nibble after 1015 (1015 for no item).
            std::int32_t image = 1014;
            if (command.kind == command_kind_t::pop_any)
                image =
                    1015 + (ints[0] == 0 ? 0 : (static_cast<std::uint32_t>(ints[0]) >> 20) & 15);
            return ui.callback([&implement, image,
                                cell = stratum::point_t{static_cast<std::int32_t>(reals[0]),
                                                        static_cast<std::int32_t>(reals[1])}] {
                if (core::core_t* core = implement.core())
                    pop_image(*core, cell, std::make_shared<image_shape_t>(*core, image));
            });
        }
        case command_kind_t::keep_alive:
            // What the command keeps dies when it runs, unless held elsewhere.
            return ui.callback([kept = std::move(command.data)]() mutable { kept.reset(); });
        default:
            return nullptr;
    }
}

}  // namespace vessik::Interface
