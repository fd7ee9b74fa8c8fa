// Driver chains: starting, completing and linking nodes after chain tails.
#include "core/driver.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vessik::driver {
namespace {

node_ptr or_dummy(node_ptr node) {
    return node ? std::move(node) : std::make_shared<dummy_t>();
}

// The nodes one walk has visited: an open-addressed table of their
// addresses, at most half full. A walk visits the whole graph below the
// running nodes, so the table is as large as that graph; its slots are kept
// for the thread's next walk instead of being allocated and cleared anew.
class visited_t {
public:
    explicit visited_t(std::vector<const node_t*>& slots) : slots_(slots) {
        if (slots_.empty()) slots_.resize(64);
        std::fill(slots_.begin(), slots_.end(), nullptr);
    }

    // False when `node` was visited already.
    bool insert(const node_t* node) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        if (!place(slots_, node)) return false;
        ++count_;
        return true;
    }

private:
    static bool place(std::vector<const node_t*>& slots, const node_t* node) {
        const std::size_t mask = slots.size() - 1;
        // Fibonacci hashing of the address without its alignment bits.
        std::size_t at = (reinterpret_cast<std::uintptr_t>(node) >> 4) * 0x9E3779B97F4A7C15ull;
        for (at >>= 20;; ++at) {
            const node_t*& slot = slots[at & mask];
            if (slot == node) return false;
            if (slot == nullptr) {
                slot = node;
                return true;
            }
        }
    }

    void grow() {
        std::vector<const node_t*> larger(slots_.size() * 2, nullptr);
        for (const node_t* node : slots_)
            if (node != nullptr) place(larger, node);
        slots_.swap(larger);
    }

    std::vector<const node_t*>& slots_;
    std::size_t count_ = 0;
};

// Depth-first from each start along successor links, each node once. With a
// predicate, a tail counts only below the first matching node of its path.
void collect(const node_ptr& node, const predicate_t* predicate, bool matched, visited_t& visited,
             std::vector<node_ptr>& tails) {
    if (!node || !visited.insert(node.get())) return;
    if (!matched && predicate != nullptr && (*predicate)(*node)) matched = true;
    // Only the successors the node has now: a predicate may push onto nodes.
    // Indexed and bounded anew each time, since a change may move the list.
    const std::size_t count = node->successors().size();
    if (count == 0) {
        if (matched) tails.push_back(node);
        return;
    }
    for (std::size_t k = 0; k < count && k < node->successors().size(); ++k) {
        const node_ptr successor = node->successors()[k];
        collect(successor, predicate, matched, visited, tails);
    }
}

// Each tail once (a node is visited once), in the order of their addresses.
std::vector<node_ptr> tails_of(const std::vector<node_ptr>& starts, const predicate_t* predicate) {
    // The thread's kept slots, unless a predicate's push walks again inside
    // this walk, which then takes its own.
    thread_local std::vector<const node_t*> kept;
    thread_local bool kept_in_use = false;
    struct borrow_t {
        borrow_t() : borrowed(!kept_in_use) { kept_in_use = true; }
        ~borrow_t() {
            if (borrowed) kept_in_use = false;
        }
        const bool borrowed;
    } borrow;
    std::vector<const node_t*> own;
    visited_t visited(borrow.borrowed ? kept : own);
    std::vector<node_ptr> tails;
    for (const auto& start : starts)
        collect(start, predicate, predicate == nullptr, visited, tails);
    std::sort(tails.begin(), tails.end());
    return tails;
}

}  // namespace

node_ptr link_after(const std::vector<node_ptr>& tails, node_ptr node) {
    node->predecessors_.reserve(node->predecessors_.size() + tails.size());
    for (const auto& tail : tails) {
        tail->push(node);
        node->predecessors_.push_back(tail);
    }
    return node;
}

// ---- nodes

node_t::~node_t() {
    complete(false);
}

node_ptr node_t::push(node_ptr&& node) {
    node = or_dummy(std::move(node));
    if (!finished_) {
        successors_.push_back(node);
    } else if (auto container = this->container()) {
        container->start_node(node);
    }
    return std::move(node);
}

node_ptr node_t::push(const node_ptr& node) {
    return push(node_ptr(node));
}

node_ptr node_t::push_after_if(node_ptr node, const predicate_t& predicate) {
    node = or_dummy(std::move(node));
    const auto tails = tails_of({shared_from_this()}, &predicate);
    if (!tails.empty()) return link_after(tails, std::move(node));
    if (auto container = this->container()) container->start_node(node);
    return node;
}

node_ptr node_t::push_after_if_deferred(node_ptr node, const predicate_t& predicate) {
    node = or_dummy(std::move(node));
    const auto tails = tails_of({shared_from_this()}, &predicate);
    if (!tails.empty()) return link_after(tails, std::move(node));
    auto dummy = std::make_shared<dummy_t>();
    if (auto container = this->container()) container->start_node(dummy);
    return link_after({dummy}, std::move(node));
}

node_ptr node_t::push_after_all(node_ptr node) {
    node = or_dummy(std::move(node));
    return link_after(tails_of({shared_from_this()}, nullptr), std::move(node));
}

node_ptr node_t::push_after_all_deferred(node_ptr node) {
    return push_after_all(std::move(node));
}

void node_t::done() {
    const auto self = weak_from_this().lock();
    complete(false);
}

void node_t::complete(bool from_drive) {
    const auto container = this->container();
    node_ptr keep;  // the running list's reference, held to the end of the call
    if (!finished_) {
        finished_ = true;
        if (container) {
            if (auto* hook = dynamic_cast<has_on_drive_t*>(this)) container->on_drive.remove(hook);
            keep = container->running.take(this);
        }
        on_complete();
    }
    while (!successors_.empty() && container) {
        const std::vector<node_ptr> next = std::exchange(successors_, {});
        for (const auto& successor : next) {
            container->start_node(successor);
            if (!from_drive || container->current_info == nullptr) continue;
            if (auto* hook = dynamic_cast<has_on_drive_t*>(successor.get());
                hook != nullptr && !successor->finished()) {
                hook->on_drive(*container->current_info);
            }
        }
    }
    if (container && !container->running.has_live()) container->completed = true;
}

void dummy_t::on_drive(const advance_info_t&) {
    complete(true);
}

bool stopper_t::settle() {
    while (!waits.empty()) {
        const auto wait = waits.back().lock();
        if (wait && wait.get() != this) break;
        waits.pop_back();
    }
    return waits.empty();
}

void stopper_t::start() {
    if (settle()) complete(false);
}

void stopper_t::on_drive(const advance_info_t&) {
    if (settle()) complete(true);
}

// ---- detail container

namespace detail {

void container_t::start_node(const node_ptr& node) {
    if (!node || node->started_) return;
    node->started_ = true;
    node->owner_ = shared_from_this();
    if (auto hook = std::dynamic_pointer_cast<has_on_drive_t>(node)) on_drive.append(hook);
    running.append(node);
    node->start();
}

void container_t::advance(const advance_info_t& info) {
    const auto self = shared_from_this();
    const advance_info_t* previous = current_info;
    current_info = &info;
    on_drive.walk([&](has_on_drive_t& hook) { hook.on_drive(info); });
    current_info = previous;
    if (completed) {
        completed = false;
        if (owner != nullptr && owner->completion && owner->empty()) owner->completion();
    }
}

}  // namespace detail

// ---- container

container_t::container_t(std::function<void()> on_completion)
    : completion(std::move(on_completion)), detail_(std::make_shared<detail::container_t>(this)) {}

container_t::~container_t() {
    detail_->owner = nullptr;
}

std::vector<node_ptr> container_t::running_nodes() const {
    std::vector<node_ptr> nodes;
    for (const auto& entry : detail_->running.entries()) {
        if (entry) nodes.push_back(entry);
    }
    return nodes;
}

node_ptr container_t::push(node_ptr&& node) {
    node = or_dummy(std::move(node));
    detail_->start_node(node);
    return std::move(node);
}

node_ptr container_t::push(const node_ptr& node) {
    return push(node_ptr(node));
}

node_ptr container_t::push_after_if(node_ptr node, const predicate_t& predicate) {
    node = or_dummy(std::move(node));
    const auto tails = tails_of(running_nodes(), &predicate);
    if (!tails.empty()) return link_after(tails, std::move(node));
    detail_->start_node(node);
    return node;
}

node_ptr container_t::push_after_if_deferred(node_ptr node, const predicate_t& predicate) {
    node = or_dummy(std::move(node));
    const auto tails = tails_of(running_nodes(), &predicate);
    if (!tails.empty()) return link_after(tails, std::move(node));
    auto dummy = std::make_shared<dummy_t>();
    detail_->start_node(dummy);
    return link_after({dummy}, std::move(node));
}

node_ptr container_t::push_after_all(node_ptr node) {
    node = or_dummy(std::move(node));
    const auto tails = tails_of(running_nodes(), nullptr);
    if (!tails.empty()) return link_after(tails, std::move(node));
    detail_->start_node(node);
    return node;
}

node_ptr container_t::push_after_all_deferred(node_ptr node) {
    node = or_dummy(std::move(node));
    const auto tails = tails_of(running_nodes(), nullptr);
    if (!tails.empty()) return link_after(tails, std::move(node));
    auto dummy = std::make_shared<dummy_t>();
    detail_->start_node(dummy);
    return link_after({dummy}, std::move(node));
}

bool container_t::empty() {
    return detail_->running.empty_pruning_front();
}

bool container_t::drive(double dt) {
    advance_info_t info;
    info.dt = dt;
    info.advance_dt = dt;
    info.focus = true;
    info.is_top = true;
    info.running = true;
    info.advancing = true;
    // The timed run outside the scene's frames: a running node that is also
    // an advancer (a wait or a move, which otherwise counts the scene's
    // passes) advances by the step too, before the container's own step
    // starts what it finished.
    for (const node_ptr& node : running_nodes()) {
        if (node->finished()) continue;
        if (auto* advancer = dynamic_cast<advancer::node_t*>(node.get())) advancer->advance(info);
    }
    detail_->advance(info);
    return !empty();
}

}  // namespace vessik::driver
