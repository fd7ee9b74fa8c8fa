// The interface's command nodes: moment commands finish inside the call that
// starts them, sustained commands join the scene's advancer list while they
// run and finish from their own advance.
#pragma once

#include <functional>

#include "core/driver.h"
#include "core/node.h"

namespace vessik::Interface {

class implement_t;

// Every command carries its implement, which outlives every container that
// drives the command.
class command_node_t : public driver::node_t {
public:
    explicit command_node_t(implement_t& implement) : implement_(&implement) {}

protected:
    implement_t& implement() const { return *implement_; }

private:
    implement_t* implement_;
};

// Runs once when started and finishes in the same call, so a chain of them
// runs to its end at once and stops at the first sustained command.
class moment_command_t : public command_node_t {
public:
    using command_node_t::command_node_t;

protected:
    virtual void run() = 0;

private:
    void start() final;
};

// Calls its payload, when it has one.
class callback_t final : public moment_command_t {
public:
    callback_t(implement_t& implement, std::function<void()> payload)
        : moment_command_t(implement), payload_(std::move(payload)) {}

private:
    void run() override;

    std::function<void()> payload_;
};

// A command that lives over frames. One that is also an advancer node joins
// the scene's advancer list when started (a pass that reaches it after that
// advances it with the pass's frame record) and leaves it when it finishes;
// `done` from its advance ends it and drives its successors in that pass.
class sustained_command_t : public command_node_t {
public:
    using command_node_t::command_node_t;

protected:
    void start() override;
    void on_complete() override;
};

}  // namespace vessik::Interface
