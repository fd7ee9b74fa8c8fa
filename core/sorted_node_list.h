// A node list whose entries carry a priority and a serial: walked in
// ascending priority, equal priorities newest serial first, re-sorted after
// any insertion into any node list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/ptr_container.h"

namespace vessik {

namespace general {

template <class Node>
struct sorted_entry_t {
    std::weak_ptr<Node> node;
    std::int32_t priority = 0;
    std::int32_t serial = 0;
    const Node* address = nullptr;  // orders entries whose node died
};

}  // namespace general

namespace ptr_container {

template <class Node>
struct pointer_traits<general::sorted_entry_t<Node>> {
    static std::shared_ptr<Node> lock(const general::sorted_entry_t<Node>& e) {
        return e.node.lock();
    }
    static bool expired(const general::sorted_entry_t<Node>& e) { return e.node.expired(); }
};

}  // namespace ptr_container

namespace general {

template <class Node>
class sorted_list_t : public ptr_container::container_t<Node, sorted_entry_t<Node>> {
public:
    void add(const std::shared_ptr<Node>& node, std::int32_t priority, std::int32_t serial) {
        if (node) this->append({node, priority, serial, node.get()});
    }
};

// Sorts the list when any node list changed since its last sort (live entries
// by priority ascending, then serial descending; dead ones after them by
// address), then calls op(node, argument) on every live entry.
template <class Node, class Argument, class Op>
void call_each_sorted(sorted_list_t<Node>& list, Argument&& argument, Op&& op) {
    list.sort_if_stale(ptr_container::insertion_counter(),
                       [](const sorted_entry_t<Node>& a, const sorted_entry_t<Node>& b) {
                           const bool live_a = !a.node.expired(), live_b = !b.node.expired();
                           if (live_a != live_b) return live_a;
                           if (!live_a) return std::less<const Node*>()(a.address, b.address);
                           if (a.priority != b.priority) return a.priority < b.priority;
                           return a.serial > b.serial;
                       });
    list.walk([&](Node& node) { std::invoke(op, node, argument); });
}

}  // namespace general

}  // namespace vessik
