// Starting and ending the interface's command nodes.
#include "interface/commands/command_nodes.h"

#include <deque>
#include <memory>

#include "interface/commands/implement.h"

namespace vessik::Interface {
namespace {

// Finishing a moment command starts its successors, whose moment commands
// finish in turn: a long chain would nest one call per command. Past this
// depth the finish waits in a queue that the outermost moment command runs
// before it returns, so a chain of any length still runs to its end inside
// the call that started it.
constexpr int kMomentDepthLimit = 256;

struct moment_nesting_t {
    int depth = 0;
    std::deque<std::shared_ptr<driver::node_t>>* waiting = nullptr;
};

moment_nesting_t& nesting() {
    static moment_nesting_t state;  // main thread only
    return state;
}

}  // namespace

void moment_command_t::start() {
    run();
    moment_nesting_t& state = nesting();
    if (state.depth >= kMomentDepthLimit && state.waiting != nullptr) {
        state.waiting->push_back(shared_from_this());
        return;
    }
    std::deque<std::shared_ptr<driver::node_t>> waiting;
    const bool outermost = state.waiting == nullptr;
    if (outermost) state.waiting = &waiting;
    ++state.depth;
    done();
    if (outermost) {
        while (!waiting.empty()) {
            const std::shared_ptr<driver::node_t> next = std::move(waiting.front());
            waiting.pop_front();
            next->done();
        }
        state.waiting = nullptr;
    }
    --state.depth;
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
