// Hands a sub-step's input state to the input receivers of a game core: the
// primary receiver first, then every other live receiver in the order they
// were added.
#pragma once

#include <memory>

namespace vessik::inputter {

// `receivers` is a node list of weak references: walk(fn) calls fn(Node&) for
// each live node in list order, and only its outermost walk unlinks expired
// entries, so a dispatch started by a receiver leaves them in place. A node
// receives with input(state). `current` names the receiver being called and
// is null again afterwards. The primary is called once, never again from the
// list; a receiver that ends during the dispatch is not called.
template <class List, class Node, class State>
void dispatch(List& receivers, const std::weak_ptr<Node>& primary, const State& state,
              const Node*& current) {
    if (const std::shared_ptr<Node> first = primary.lock()) {
        current = first.get();
        first->input(state);
    }
    receivers.walk([&](Node& node) {
        if (primary.lock().get() == &node) return;
        current = &node;
        node.input(state);
    });
    current = nullptr;
}

}  // namespace vessik::inputter
