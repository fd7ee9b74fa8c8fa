// The node list every scene list is built on: a linked list of weak (or, for
// driver lists, shared) pointers that is safe to change while it is walked.
// Entries are never erased under a running walk; the outermost walk and the
// next append prune expired ones.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <stdexcept>
#include <utility>

namespace vessik::ptr_container {

// Most entries one list holds; an append beyond it throws std::length_error.
inline constexpr std::size_t kMaxEntries = 0x0fffffff;

// Counters that tell sorted lists to sort again before their next walk: the
// draw-list counter (draw list appends, priority id or depth changes), the
// advancer-list counter (advancer list appends) and the insertion counter
// (every append to any node list).
int& draw_list_counter();
int& advancer_list_counter();
int& insertion_counter();

template <class Pointer>
struct pointer_traits;

template <class Node>
struct pointer_traits<std::weak_ptr<Node>> {
    static std::shared_ptr<Node> lock(const std::weak_ptr<Node>& p) { return p.lock(); }
    static bool expired(const std::weak_ptr<Node>& p) { return p.expired(); }
};

template <class Node>
struct pointer_traits<std::shared_ptr<Node>> {
    static std::shared_ptr<Node> lock(const std::shared_ptr<Node>& p) { return p; }
    static bool expired(const std::shared_ptr<Node>& p) { return p == nullptr; }
};

template <class Node, class Pointer = std::weak_ptr<Node>>
class container_t {
public:
    using node_type = Node;
    using pointer_type = Pointer;
    using traits = pointer_traits<Pointer>;

    container_t() = default;
    container_t(const container_t&) = delete;
    container_t& operator=(const container_t&) = delete;

    // Appends (after pruning both ends unless a walk runs). Throws
    // std::length_error("list too long") when the list is full.
    void append(Pointer pointer) {
        prune_ends();
        if (entries_.size() >= kMaxEntries) throw std::length_error("list too long");
        entries_.push_back(std::move(pointer));
        ++insertion_counter();
    }

    // Removes expired entries from the back, then from the front (not while
    // the list is walked).
    void prune_ends() {
        if (depth_ != 0) return;
        while (!entries_.empty() && traits::expired(entries_.back())) entries_.pop_back();
        while (!entries_.empty() && traits::expired(entries_.front())) entries_.pop_front();
    }

    // Visits every live node in list order with fn(Node&), entries appended
    // meanwhile included. Only the outermost walk erases expired entries.
    template <class Fn>
    void walk(Fn&& fn) {
        walk_shared([&](const std::shared_ptr<Node>& node) { fn(*node); });
    }

    // walk, handing fn the strong reference it holds for the call.
    template <class Fn>
    void walk_shared(Fn&& fn) {
        struct depth_guard {
            int& depth;
            ~depth_guard() { --depth; }
        } guard{++depth_};
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (std::shared_ptr<Node> node = traits::lock(*it)) {
                fn(node);
                node.reset();
            }
            // Also erases the entry of a node that ended during its own call.
            if (depth_ == 1 && traits::expired(*it)) {
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Sorts stably with less(const Pointer&, const Pointer&) when stamp
    // differs from counter and no walk runs.
    template <class Less>
    void sort_if_stale(int counter, Less&& less) {
        if (stamp_ == counter || depth_ != 0) return;
        stamp_ = counter;
        entries_.sort(less);
    }

    // Drops every reference: a walked list keeps its (now empty) slots.
    void clear() {
        if (depth_ == 0) {
            entries_.clear();
        } else {
            for (auto& entry : entries_) entry = Pointer();
        }
    }

    // Erases the entry of node (first match), or empties its slot while walked.
    void remove(const Node* node) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (traits::lock(*it).get() == node) {
                if (depth_ == 0) {
                    entries_.erase(it);
                } else {
                    *it = Pointer();
                }
                return;
            }
        }
    }

    // Moves the first entry of node out, leaving its slot empty until the
    // next walk or append erases it.
    Pointer take(const Node* node) {
        for (auto& entry : entries_) {
            if (traits::lock(entry).get() == node) return std::exchange(entry, Pointer());
        }
        return Pointer();
    }

    bool has_live() const {
        for (const auto& entry : entries_) {
            if (!traits::expired(entry)) return true;
        }
        return false;
    }

    // Erases dead entries from the front until a live one leads (not while
    // walked) and tells whether no live entry remains.
    bool empty_pruning_front() {
        if (depth_ == 0) {
            while (!entries_.empty() && traits::expired(entries_.front())) entries_.pop_front();
            if (entries_.empty()) return true;
        }
        return !has_live();
    }

    std::size_t size() const { return entries_.size(); }
    bool walking() const { return depth_ != 0; }
    int stamp() const { return stamp_; }
    const std::list<Pointer>& entries() const { return entries_; }

private:
    std::list<Pointer> entries_;
    int depth_ = 0;
    int stamp_ = 0;
};

}  // namespace vessik::ptr_container
