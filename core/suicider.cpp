// Attaching, detaching and tearing down self-removing nodes.
#include "core/suicider.h"

namespace vessik::suicider {

node_t::~node_t() = default;

std::shared_ptr<node_t> node_t::detach() {
    if (owner_ == nullptr) return nullptr;
    list_t& list = *owner_;
    for (auto it = list.end(); it != list.begin();) {
        --it;
        if (it->get() == this) {
            // The reference moves out before the erase, so erasing the slot cannot destroy the
            // node while its own method is running.
            std::shared_ptr<node_t> self = std::move(*it);
            list.erase(it);
            owner_ = nullptr;
            return self;
        }
    }
    owner_ = nullptr;
    return nullptr;
}

void attach(list_t& list, std::shared_ptr<node_t> node) {
    // A node already in this list keeps its place.
    if (!node || node->owner_ == &list) return;
    std::shared_ptr<node_t> keep = node;
    node->detach();
    node->owner_ = &list;
    list.push_back(std::move(keep));
}

// Each node is off the list with its owner cleared before its hook runs, so node_suicide called
// from the hook returns false. The loop tests the list afresh each time, so nodes that a hook
// attaches to it are removed too.
void teardown(list_t& list) {
    while (!list.empty()) {
        std::shared_ptr<node_t> node = std::move(list.back());
        list.pop_back();
        if (!node) continue;
        node->owner_ = nullptr;
        if (auto* hook = dynamic_cast<has_on_suicide*>(node.get())) hook->on_suicide(true);
    }
}

}  // namespace vessik::suicider

namespace vessik {

bool node_suicide(suicider::node_t* node) {
    if (node == nullptr || node->owner() == nullptr) return false;
    // self keeps the node alive through its hook and until return. After that the node may be
    // gone, so a node calling this on itself must not touch its members afterwards.
    std::shared_ptr<suicider::node_t> self = node->detach();
    if (auto* hook = dynamic_cast<suicider::has_on_suicide*>(node)) hook->on_suicide(false);
    return true;
}

}  // namespace vessik
