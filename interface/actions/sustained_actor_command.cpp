// Starting, stepping and ending the actor commands.
#include "interface/actions/sustained_actor_command.h"

#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/commands/implement.h"

namespace vessik::Interface {

void sustained_actor_command_t::start() {
    const std::shared_ptr<actor_t> actor = implement().actors().find_actor(unit());
    if (!actor) {
        done();
        return;
    }
    auto* advancer = dynamic_cast<advancer::node_t*>(this);
    puppet::implement_t* figure = actor->figure() != nullptr ? actor->figure()->raw : nullptr;
    if (advancer != nullptr && attach_to_figure_ && figure != nullptr && figure->holder) {
        // The figure's own advance steps the command with the figure's time.
        puppet::holder_t& part = *figure->holder;
        if (!part.attached)
            part.attached = std::make_unique<puppet::attached_nodes_t>(figure->core);
        part.attached->add(std::shared_ptr<advancer::node_t>(shared_from_this(), advancer));
    } else {
        sustained_command_t::start();
    }
    actor_ = actor;
    on_start(*actor);
}

void sustained_actor_command_t::on_complete() {
    sustained_command_t::on_complete();
    if (started()) {
        on_end(actor_.lock().get());
    } else {
        // Completed before it was driven: the hook still sees the unit's
        // current actor.
        on_end(implement().actors().find_actor(unit()).get());
    }
}

std::shared_ptr<actor_t> sustained_actor_command_t::frame_actor(const advance_info_t& info) {
    if (!info.advancing || finished()) return nullptr;
    std::shared_ptr<actor_t> actor =
        started() ? actor_.lock() : implement().actors().find_actor(unit());
    if (!actor) done();
    return actor;
}

}  // namespace vessik::Interface
