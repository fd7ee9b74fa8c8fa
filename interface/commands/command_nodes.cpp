// Starting and ending the interface's command nodes.
#include "interface/commands/command_nodes.h"

#include "interface/commands/implement.h"

namespace vessik::Interface {

void moment_command_t::start() {
    run();
    done();
}

void callback_t::run() {
    if (payload_) payload_();
}

void sustained_command_t::start() {
    if (auto* advancer = dynamic_cast<advancer::node_t*>(this)) {
        ptr_container::push_weak(implement().advancers(),
                                 std::shared_ptr<advancer::node_t>(shared_from_this(), advancer));
    }
}

void sustained_command_t::on_complete() {
    if (auto* advancer = dynamic_cast<advancer::node_t*>(this))
        implement().advancers().remove(advancer);
}

}  // namespace vessik::Interface
