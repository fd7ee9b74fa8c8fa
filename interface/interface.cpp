// The battle's least screen interface: waits, watches and callbacks run,
// every other command finishes at once.
#include "interface/interface.h"

#include <utility>

#include "core/node.h"

namespace vessik::Interface {
namespace {

// Counts its seconds down by the running frame time; completes at 0. A node
// started by a predecessor that completed during a step is driven at once
// and again by the same step's walk, so the first drive after the start
// counts no time.
class wait_node_t final : public driver::node_t, public driver::has_on_drive_t {
public:
    explicit wait_node_t(double seconds) : remaining_(seconds) {}
    void on_drive(const advance_info_t& info) override {
        if (std::exchange(first_drive_, false)) return;
        remaining_ -= info.dt;
        if (remaining_ <= 0.0) complete(true);
    }

private:
    double remaining_;
    bool first_drive_ = true;
};

// Completes once the watched object has expired.
class watch_node_t final : public driver::node_t, public driver::has_on_drive_t {
public:
    explicit watch_node_t(std::weak_ptr<const void> watched) : watched_(std::move(watched)) {}
    void on_drive(const advance_info_t&) override {
        if (watched_.expired()) complete(true);
    }

private:
    std::weak_ptr<const void> watched_;
};

// Runs its function when reached, then completes.
class callback_node_t final : public driver::node_t, public driver::has_on_drive_t {
public:
    explicit callback_node_t(std::function<void()> callback) : callback_(std::move(callback)) {}
    void on_drive(const advance_info_t&) override {
        // Called once: the node is finished after this step.
        if (callback_) std::exchange(callback_, {})();
        complete(true);
    }

private:
    std::function<void()> callback_;
};

// A command shown by the presentation, which this interface does not draw:
// it keeps what it was given until it finishes at its first step.
class accepted_node_t final : public driver::dummy_t {
public:
    explicit accepted_node_t(command_t command) : command_(std::move(command)) {}

private:
    command_t command_;
};

factory_t& current_factory() {
    static factory_t factory;
    return factory;
}

}  // namespace

command_t wait_command(double seconds) {
    command_t command;
    command.kind = command_kind_t::wait;
    command.seconds = seconds;
    return command;
}

command_t callback_command(std::function<void()> callback) {
    command_t command;
    command.kind = command_kind_t::callback;
    command.callback = std::move(callback);
    return command;
}

command_t caption_command(std::string text, std::shared_ptr<int> cell) {
    command_t command;
    command.kind = command_kind_t::caption;
    command.text = std::move(text);
    command.cell = std::move(cell);
    return command;
}

command_t indicator_command(command_kind_t kind, bool on) {
    command_t command;
    command.kind = kind;
    command.flag = on;
    return command;
}

command_t nothing_command() {
    return {};
}

command_t actor_command(command_kind_t kind, std::uint32_t actor) {
    command_t command;
    command.kind = kind;
    command.actor = actor;
    return command;
}

command_t wait_watch_command(std::weak_ptr<const void> watched) {
    command_t command;
    command.kind = command_kind_t::wait_watch;
    command.watch = std::move(watched);
    return command;
}

interface_t::interface_t(advancer::container_t& advancers) {
    ptr_container::push_weak(advancers, driver_a_.detail());
    ptr_container::push_weak(advancers, driver_b_.detail());
}

interface_t::~interface_t() = default;

driver::container_t& interface_t::container(role_t role) {
    return role == role_t::command ? driver_a_ : driver_b_;
}

driver::node_ptr interface_t::make_node(command_t command) {
    switch (command.kind) {
        case command_kind_t::wait:
            return std::make_shared<wait_node_t>(command.seconds);
        case command_kind_t::callback:
            return std::make_shared<callback_node_t>(std::move(command.callback));
        case command_kind_t::wait_watch:
            return std::make_shared<watch_node_t>(std::move(command.watch));
        default:
            return std::make_shared<accepted_node_t>(std::move(command));
    }
}

driver::node_ptr interface_t::push(role_t role, command_t command, const driver::node_ptr& after) {
    driver::node_ptr node = make_node(std::move(command));
    if (after) return after->push(node);
    if (role == role_t::presentation) return container(role).push_after_all(node);
    return container(role).push(node);
}

std::shared_ptr<interface_t> make_interface(advancer::container_t& advancers) {
    if (const factory_t& factory = current_factory()) return factory(advancers);
    return std::make_shared<interface_t>(advancers);
}

factory_t set_interface_factory(factory_t factory) {
    return std::exchange(current_factory(), std::move(factory));
}

}  // namespace vessik::Interface
