// Driver chains: presentation steps (nodes) that start when the nodes they
// follow complete. A driver container runs the chains of one presentation
// one step per scene step; new nodes start now or after the current tails of
// some or all chains.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/advance_info.h"
#include "core/node.h"
#include "core/ptr_container.h"

namespace vessik::driver {

class node_t;
using node_ptr = std::shared_ptr<node_t>;
using predicate_t = std::function<bool(const node_t&)>;

// The six ways to push; on a container they act on all its chains, on a node
// on the chains that start at it. A null node is replaced by a dummy_t.
class has_push_t {
public:
    virtual ~has_push_t() = default;
    // Starts node now (container), or after this node (node).
    virtual node_ptr push(node_ptr&& node) = 0;
    virtual node_ptr push(const node_ptr& node) = 0;
    // As push_after_if, but without a matching tail node follows a dummy that
    // starts now (so node starts one step later).
    virtual node_ptr push_after_if_deferred(node_ptr node, const predicate_t& predicate) = 0;
    // After every tail of every chain passing through a node that matches;
    // without one node starts now.
    virtual node_ptr push_after_if(node_ptr node, const predicate_t& predicate) = 0;
    // As push_after_all, but without a tail node follows a dummy started now.
    virtual node_ptr push_after_all_deferred(node_ptr node) = 0;
    // After the tail of every chain; without a chain node starts now.
    virtual node_ptr push_after_all(node_ptr node) = 0;
};

// Called once per container step while the node runs.
class has_on_drive_t {
public:
    virtual ~has_on_drive_t() = default;
    virtual void on_drive(const advance_info_t& info) = 0;
};

namespace detail {
class container_t;
}

class node_t : public has_push_t, public std::enable_shared_from_this<node_t> {
public:
    node_t() = default;
    node_t(const node_t&) = delete;
    node_t& operator=(const node_t&) = delete;
    // Completes the node first, so its successors still start.
    ~node_t() override;

    using has_push_t::push;
    node_ptr push(node_ptr&& node) override;
    node_ptr push(const node_ptr& node) override;
    node_ptr push_after_if_deferred(node_ptr node, const predicate_t& predicate) override;
    node_ptr push_after_if(node_ptr node, const predicate_t& predicate) override;
    node_ptr push_after_all_deferred(node_ptr node) override;
    node_ptr push_after_all(node_ptr node) override;

    // Completes the node (kept alive for the call).
    void done();

    bool started() const { return started_; }
    bool finished() const { return finished_; }
    const std::vector<node_ptr>& successors() const { return successors_; }
    const std::vector<std::weak_ptr<node_t>>& predecessors() const { return predecessors_; }

protected:
    virtual void start() {}
    virtual void on_complete() {}
    // Marks the node finished and starts its successors; from_drive gives
    // each started successor an on_drive at once.
    void complete(bool from_drive);

private:
    friend class detail::container_t;
    friend node_ptr link_after(const std::vector<node_ptr>& tails, node_ptr node);
    std::shared_ptr<detail::container_t> container() const { return owner_.lock(); }

    std::weak_ptr<detail::container_t> owner_;
    std::vector<node_ptr> successors_;
    bool started_ = false;
    bool finished_ = false;
    std::vector<std::weak_ptr<node_t>> predecessors_;
};

// Completes at its first on_drive.
class dummy_t : public node_t, public has_on_drive_t {
public:
    void on_drive(const advance_info_t& info) override;
};

// Completes once every node it waits for is gone.
class stopper_t : public node_t, public has_on_drive_t {
public:
    explicit stopper_t(std::vector<std::weak_ptr<node_t>> waits) : waits(std::move(waits)) {}
    void on_drive(const advance_info_t& info) override;

    std::vector<std::weak_ptr<node_t>> waits;

protected:
    void start() override;

private:
    bool settle();
};

class container_t;

namespace detail {

// The advancer node that runs a container's chains one step per scene step.
class container_t : public advancer::node_t, public std::enable_shared_from_this<container_t> {
public:
    explicit container_t(driver::container_t* owner) : owner(owner) {}
    void advance(const advance_info_t& info) override;
    void start_node(const node_ptr& node);

    driver::container_t* owner;  // cleared when the owner goes
    ptr_container::container_t<driver::node_t, node_ptr> running;
    ptr_container::container_t<has_on_drive_t> on_drive;
    bool completed = false;
    const advance_info_t* current_info = nullptr;  // during a step
};

}  // namespace detail

class container_t : public has_push_t {
public:
    explicit container_t(std::function<void()> on_completion = {});
    ~container_t() override;
    container_t(const container_t&) = delete;
    container_t& operator=(const container_t&) = delete;

    using has_push_t::push;
    node_ptr push(node_ptr&& node) override;
    node_ptr push(const node_ptr& node) override;
    node_ptr push_after_if_deferred(node_ptr node, const predicate_t& predicate) override;
    node_ptr push_after_if(node_ptr node, const predicate_t& predicate) override;
    node_ptr push_after_all_deferred(node_ptr node) override;
    node_ptr push_after_all(node_ptr node) override;

    // True when no live node runs.
    bool empty();
    // One step with a running frame of dt seconds; true while nodes remain.
    bool drive(double dt);
    // Register it in the scene's advancer list to run one step per scene step.
    const std::shared_ptr<detail::container_t>& detail() const { return detail_; }

    std::function<void()> completion;

private:
    std::vector<node_ptr> running_nodes() const;
    std::shared_ptr<detail::container_t> detail_;
};

}  // namespace vessik::driver
