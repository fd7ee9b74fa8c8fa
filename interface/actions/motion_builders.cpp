// The interface's builders of the motion commands of one actor: the death
// motion held while a token lives, a motion played by name or by the motion
// table's code, and the return of a finished motion to the idle ones.
#include <memory>
#include <utility>

#include "core/keep_alive.h"
#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_motion.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"

namespace vessik::Interface {

driver::node_ptr interface_t::dead_actor(std::uint32_t unit, std::uint32_t motion,
                                         std::weak_ptr<const void> token,
                                         std::shared_ptr<const void> object, bool fresh) {
    return actor_callback(unit, [&implement = *implement_, motion, token = std::move(token),
                                 object = std::move(object), fresh](actor_t& actor) {
        const actor_motion_t& entry = actor_motion(motion);
        if (actor.figure() != nullptr && !entry.name.empty() && !token.expired()) {
            std::shared_ptr<const void> request = actor.figure()->raw->hold_motion(
                entry.name, entry.mode, static_cast<std::int32_t>(motion),
                /*restart=*/false, fresh);
            // The request lasts until the token goes (at once without a
            // scene core to watch it in).
            if (request && implement.core() != nullptr)
                general::make_watcher(*implement.core(), token, {std::move(request)});
        }
        actor.replace_motion_handles(object);
    });
}

// The figure's play starts a motion at its beginning in its own facing: the
// direction and the start time are not passed on.
driver::node_ptr interface_t::play_actor_motion(std::uint32_t unit, std::string name,
                                                std::int32_t mode, bool, double,
                                                std::shared_ptr<const void> object) {
    return actor_callback(
        unit, [name = std::move(name), mode, object = std::move(object)](actor_t& actor) {
            if (!name.empty() && actor.figure() != nullptr) actor.figure()->play(name, mode);
            actor.replace_motion_handles(object);
        });
}

driver::node_ptr interface_t::play_actor_motion_id(std::uint32_t unit, std::uint32_t motion,
                                                   double start,
                                                   std::shared_ptr<const void> object) {
    const actor_motion_t& entry = actor_motion(motion);
    return play_actor_motion(unit, entry.name, entry.mode, /*forward=*/false, start,
                             std::move(object));
}

driver::node_ptr interface_t::reset_actor_motion(std::uint32_t unit) {
    return actor_callback(unit, [](actor_t& actor) {
        if (actor.figure() == nullptr) return;
        puppet::implement_t& figure = *actor.figure()->raw;
        // Only a played motion that has reached its last step goes back.
        if (figure.player && figure.player->is_explicit && figure.player->ending)
            figure.start_passive(/*force=*/false);
    });
}

}  // namespace vessik::Interface
