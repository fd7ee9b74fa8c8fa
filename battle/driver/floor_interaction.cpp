// The commands, results and messages of the driver's floor-object handling.
#include "battle/driver/floor_interaction.h"

#include <utility>

#include "battle/system/system.h"

namespace vessik::battle {

driver::node_ptr command_chain_t::push(driver::node_ptr node) {
    // The first node goes into the role's container and becomes the tail. Each later one is hung
    // on the tail, which is what makes the commands play in order.
    tail_ = tail_ ? tail_->push(std::move(node)) : ui_.container(role_).push(std::move(node));
    return tail_;
}

driver::node_ptr command_chain_t::push(Interface::command_t command) {
    tail_ = ui_.push(role_, std::move(command), tail_);
    return tail_;
}

driver::node_ptr command_chain_t::sound(const char* name) {
    Interface::command_t command;
    command.kind = Interface::command_kind_t::sound;
    command.text = name;
    command.reals = {1.0};
    return push(std::move(command));
}

std::shared_ptr<command_chain_t> chain_after_all(Interface::interface_t& ui,
                                                 Interface::role_t role) {
    // The node that waits for the running chains becomes the new chain's tail, so even its first
    // command comes after them.
    return std::make_shared<command_chain_t>(ui, role, ui.container(role).push_after_all(nullptr));
}

void step_context_t::cut_back() {
    batch_.cut_back_to_object();
}

void step_context_t::flush_messages() {
    batch_.finish(batch_.flush(nullptr));
}

void step_context_t::finish(const floor_interaction_t& result) {
    // The tail is read now, so call this once the handling has pushed all its commands; any pushed
    // later would not be waited for.
    const driver::node_ptr start = result.container ? result.container->tail() : nullptr;
    batch_.finish(batch_.flush(start));
}

}  // namespace vessik::battle
