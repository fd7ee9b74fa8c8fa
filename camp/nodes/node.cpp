// Camp nodes.
#include "camp/nodes/node.h"

#include <algorithm>

#include "camp/core/system.h"

namespace vessik::camp {
namespace detail {
namespace {

std::uint32_t g_live_nodes = 0;

}  // namespace

std::uint32_t live_node_count() {
    return g_live_nodes;
}

node_t::node_t(system_t& system) : system(&system), frame_state_(system.shared_state()) {
    ++g_live_nodes;
}

// The key press that closed the last camp node must not reach the scene
// beneath: as the core's own input guard, an active window holds input for
// 0.25 s and the frame being dispatched takes no more input.
node_t::~node_t() {
    if (--g_live_nodes != 0) return;
    const auto state = frame_state_.lock();
    if (!state) return;
    if (state->window_active) {
        state->lost_focus = true;
        state->input_lock_timer = 0.25;
    }
    if (state->current != nullptr) state->current->accept_input = false;
}

}  // namespace detail

node_t::node_t(const std::shared_ptr<node_t>& self, system_t& system, const path_t& parent_path)
    : detail::node_t(system), io(system.io_raw), facility(system.facility_raw), self_(self) {
    path.reserve(parent_path.size() + 1);
    for (const auto& entry : parent_path)
        if (!entry.expired()) path.push_back(entry);
    path.push_back(self_);
}

void node_t::start(bool first) {
    if (!first) return;
    if (std::shared_ptr<node_t> self = self_.lock()) {
        suicider::attach(system->suicide_list(), self);
        system->liveness().add(std::weak_ptr<const void>(self));
    }
}

void node_t::close() {
    if (closing != 0) return;
    const std::shared_ptr<node_t> keep = self_.lock();
    ++closing;
    node_suicide(this);
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        if (std::shared_ptr<node_t> entry = it->lock()) entry->close();
    --closing;
}

}  // namespace vessik::camp
