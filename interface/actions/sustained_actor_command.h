// The base of every command that works on one unit's actor over frames. The
// actor is looked up when the driver starts the command, so a command can be
// queued for a unit whose actor does not exist yet; a command that finds no
// actor, or loses it on the way, finishes without doing the rest.
#pragma once

#include <cstdint>
#include <memory>

#include "interface/commands/command_nodes.h"

namespace vessik::Interface {

class actor_t;

// What every node that acts on one actor carries: the actor's unit, by
// which the chaining predicates recognise the node.
class has_actor_t {
public:
    explicit has_actor_t(std::uint32_t unit) : unit_(unit) {}
    virtual ~has_actor_t() = default;
    std::uint32_t unit() const { return unit_; }

private:
    std::uint32_t unit_;
};

class sustained_actor_command_t : public sustained_command_t, public has_actor_t {
public:
    // With `attach_to_figure`, the command's advance runs inside the actor's
    // figure with the figure's time step instead of in the scene's list.
    sustained_actor_command_t(implement_t& implement, std::uint32_t unit, bool attach_to_figure)
        : sustained_command_t(implement), has_actor_t(unit), attach_to_figure_(attach_to_figure) {}

protected:
    // Called once the actor is found and the command registered.
    virtual void on_start(actor_t&) {}
    // Called when the command ends, with its actor (null when gone or none).
    virtual void on_end(actor_t*) {}

    // The per-frame lookup every advance begins with: the actor to work on,
    // or null when there is nothing to do this frame (the game does not
    // advance, or the actor is gone, which finishes the command).
    std::shared_ptr<actor_t> frame_actor(const advance_info_t& info);

private:
    void start() final;
    void on_complete() final;

    std::weak_ptr<actor_t> actor_;
    bool attach_to_figure_;
};

}  // namespace vessik::Interface
