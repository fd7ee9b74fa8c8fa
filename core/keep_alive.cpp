// Keep-alive holders.
#include "core/keep_alive.h"

#include "core/scene_core.h"

namespace vessik::general {

// Nodes here keep a list of objects alive until a countdown ends or a watched object expires, and
// both conditions are tested in advance. The make functions enter a node in the core's two lists,
// and finish clears the objects before it requests removal, so their release does not wait for the
// node's own end.
void detail::base_holder_t::finish() {
    owned.clear();
    node_suicide(this);
}

void unsell_t::advance(const advance_info_t& info) {
    if (!info.advancing) return;
    // The frame's time is taken off before the test: 0.05 seconds at 0.02 a frame ends on the
    // third advancing frame, and a span of zero on the first.
    remaining -= info.dt;
    if (remaining <= 0.0) finish();
}

void watcher_1_t::advance(const advance_info_t& info) {
    if (info.advancing && watched.expired()) finish();
}

namespace {

template <class Holder>
std::shared_ptr<Holder> register_holder(core::core_t& core, std::shared_ptr<Holder> holder) {
    ptr_container::push_weak(core.advancers(), holder);
    suicider::attach(core.suicide_list(), holder);
    return holder;
}

}  // namespace

std::shared_ptr<unsell_t> make_unsell(core::core_t& core, double seconds,
                                      std::vector<std::shared_ptr<const void>> owned) {
    return register_holder(core, std::make_shared<unsell_t>(seconds, std::move(owned)));
}

std::shared_ptr<watcher_1_t> make_watcher(core::core_t& core, std::weak_ptr<const void> watched,
                                          std::vector<std::shared_ptr<const void>> owned) {
    return register_holder(core,
                           std::make_shared<watcher_1_t>(std::move(watched), std::move(owned)));
}

}  // namespace vessik::general
