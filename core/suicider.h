// Self-removing nodes: a node attached to a core's suicide list is owned by it
// until the node leaves by itself (node_suicide) or the core tears the list
// down.
#pragma once

#include <memory>
#include <vector>

namespace vessik::suicider {

class node_t;

// A core's suicide list: the strong owner of attached nodes.
using list_t = std::vector<std::shared_ptr<node_t>>;

class node_t {
public:
    node_t() = default;
    node_t(const node_t&) = delete;
    node_t& operator=(const node_t&) = delete;
    virtual ~node_t();

    // The list the node is attached to, or null.
    list_t* owner() const { return owner_; }

    // Takes the node's reference out of its owner's list (searching from the
    // back; the entries behind it move up) and clears the owner. Null when
    // the node is not attached.
    std::shared_ptr<node_t> detach();

private:
    friend void attach(list_t& list, std::shared_ptr<node_t> node);
    friend void teardown(list_t& list);
    list_t* owner_ = nullptr;
};

// Optional hook of a suicider node: by_teardown is true when the core's
// teardown removed it, false for node_suicide.
class has_on_suicide {
public:
    virtual ~has_on_suicide() = default;
    virtual void on_suicide(bool by_teardown) = 0;
};

// Detaches node from its previous list, if any, and appends it to list; a
// node already in list stays where it is.
void attach(list_t& list, std::shared_ptr<node_t> node);

// Removes every entry from the back: owner cleared, on_suicide(true), dropped.
void teardown(list_t& list);

}  // namespace vessik::suicider

namespace vessik {

// Detaches node, runs its on_suicide(false) and drops the list's reference.
// A node may call it on itself. False when node is not attached.
bool node_suicide(suicider::node_t* node);

}  // namespace vessik
