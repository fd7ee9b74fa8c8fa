// The battle's screen interface: two driver containers stepped by the
// battle's scene, the four roles the battle pushes into (set-up, command,
// presentation, follow-up) mapped onto them, and the commands it pushes.
//
// This is the least interface the battle needs to run: a wait counts its
// seconds down and a callback runs when reached; every other command
// (captions, indicators, actors, markers) is accepted by kind and finishes at
// once without drawing anything. The screen presentation replaces those
// commands in place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/driver.h"
#include "core/node.h"

namespace vessik::Interface {

// Where a command goes.
enum class role_t : std::uint8_t { setup, command, presentation, follow_up };

// The kinds of commands the battle pushes.
enum class command_kind_t : std::uint8_t {
    wait,        // seconds
    callback,    // runs `callback` when reached
    caption,     // text: the caption shown while `cell` is held
    alert,       // the alert indicator, flag
    anacoustic,  // the anacoustic indicator, flag
    nothing,     // finishes at once
};

struct command_t {
    command_kind_t kind = command_kind_t::nothing;
    double seconds = 0.0;
    bool flag = false;
    std::string text;
    std::shared_ptr<int> cell;
    std::function<void()> callback;
};

// The commands, made whole (every field set).
command_t wait_command(double seconds);
command_t callback_command(std::function<void()> callback);
command_t caption_command(std::string text, std::shared_ptr<int> cell);
// The alert or anacoustic indicator.
command_t indicator_command(command_kind_t kind, bool on);
command_t nothing_command();

class interface_t {
public:
    // `advancers` is the scene's advancer list, which steps both containers.
    explicit interface_t(advancer::container_t& advancers);
    virtual ~interface_t();
    interface_t(const interface_t&) = delete;
    interface_t& operator=(const interface_t&) = delete;

    // Command chains run by the turn logic.
    driver::container_t& driver_a() { return driver_a_; }
    // Set-up, presentation and follow-up chains.
    driver::container_t& driver_b() { return driver_b_; }
    // The container that serves a role: command -> driver_a, the others
    // driver_b.
    driver::container_t& container(role_t role);

    // Makes the command's node and pushes it: after `after` when given,
    // else into the role's container (the presentation role links after
    // every current tail). Returns the node.
    virtual driver::node_ptr push(role_t role, command_t command,
                                  const driver::node_ptr& after = nullptr);

    // The radar value the floor opening hands over.
    void radar(std::int32_t value) { radar_ = value; }
    std::int32_t radar_value() const { return radar_; }

protected:
    static driver::node_ptr make_node(command_t command);

private:
    driver::container_t driver_a_;
    driver::container_t driver_b_;
    std::int32_t radar_ = 0;
};

// Makes the battle's interface over the scene's advancer list. Tests give a
// factory of their own (a recording interface) and put the old one back.
using factory_t = std::function<std::shared_ptr<interface_t>(advancer::container_t&)>;
std::shared_ptr<interface_t> make_interface(advancer::container_t& advancers);
// Returns the factory it replaces; an empty factory restores the plain one.
factory_t set_interface_factory(factory_t factory);

}  // namespace vessik::Interface
