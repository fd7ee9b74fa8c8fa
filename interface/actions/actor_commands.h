// The commands bound to one actor and the predicates that chain a new node
// behind the nodes still busy with the same actors.
//
// A node that acts on one actor carries `has_actor_t`; `is_actor_t` and
// `is_actors_t` recognise it (and a pending `odd_t`, which holds every
// actor's next command) when a container links a node after the matching
// chains. `actor_callback_t` is the moment command of one actor: it looks
// the actor up when it starts and calls its payload only when one exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/driver.h"
#include "interface/actions/sustained_actor_command.h"
#include "interface/commands/command_nodes.h"

namespace vessik::Interface {

class actor_t;

// Several actors at once: the ids sorted ascending.
class has_actors_t {
public:
    virtual ~has_actors_t() = default;
    const std::vector<std::uint32_t>& units() const { return units_; }

protected:
    explicit has_actors_t(std::vector<std::uint32_t> units);

private:
    std::vector<std::uint32_t> units_;
};

// Matches a live node busy with `unit`: a node of that actor, a node of
// several actors among them `unit`, or a pending odd wait.
class is_actor_t {
public:
    explicit is_actor_t(std::uint32_t unit) : unit_(unit) {}
    bool operator()(const driver::node_t& node) const;

private:
    std::uint32_t unit_;
};

// The same for any of several units. Duplicates and zero ids of a vector
// are kept; the pair form leaves a zero id out.
class is_actors_t {
public:
    explicit is_actors_t(std::vector<std::uint32_t> units);
    is_actors_t(std::uint32_t first, std::uint32_t second);
    bool operator()(const driver::node_t& node) const;

private:
    std::vector<std::uint32_t> units_;  // ascending
};

// A moment command of one actor: calls the payload with the unit's actor
// when it starts, nothing when the unit has none; finishes either way.
class actor_callback_t final : public moment_command_t, public has_actor_t {
public:
    actor_callback_t(implement_t& implement, std::uint32_t unit,
                     std::function<void(actor_t&)> payload)
        : moment_command_t(implement), has_actor_t(unit), payload_(std::move(payload)) {}

private:
    void run() override;

    std::function<void(actor_t&)> payload_;
};

// The death of an actor: a factor on its figure falls from 1 to 0 over
// 0.5 s of scene time (the first advance, when frozen), then the actor is
// erased. Without an actor it finishes at its start.
class dead_t final : public sustained_actor_command_t, public advancer::node_t {
public:
    dead_t(implement_t& implement, std::uint32_t unit, bool freeze)
        : sustained_actor_command_t(implement, unit, /*attach_to_figure=*/false), freeze_(freeze) {}
    void advance(const advance_info_t& info) override;
    // The fading factor; null before the start.
    const double* factor() const { return factor_.get(); }

private:
    void on_start(actor_t& actor) override;

    std::shared_ptr<double> factor_;
    bool freeze_;
};

}  // namespace vessik::Interface
