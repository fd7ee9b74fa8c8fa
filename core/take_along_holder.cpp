// Take-along holder implement.
#include "core/take_along_holder.h"

#include "core/pre_shared.h"
#include "core/scene_core.h"

namespace vessik::core::TAKE_ALONG_HOLDER {

implement_t::implement_t(const std::shared_ptr<implement_t>&, std::shared_ptr<holder_i> holder)
    : holder_(std::move(holder)) {}

// Ticking first lets the node leave in the same step in which its last entry is dropped.
// node_suicide must come last, as it may destroy this node.
void implement_t::advance(const advance_info_t&) {
    holder_->tick();
    if (holder_->done()) node_suicide(this);
}

std::shared_ptr<implement_i> make_take_along(core_t& core, std::shared_ptr<holder_i> holder) {
    auto implement = pre_shared::make<implement_t>(std::move(holder));
    ptr_container::push_weak(core.advancers(), implement);
    // The suicide list holds a strong reference, so the implement lives on when the caller
    // discards the returned pointer.
    suicider::attach(core.suicide_list(), implement);
    return implement;
}

}  // namespace vessik::core::TAKE_ALONG_HOLDER
