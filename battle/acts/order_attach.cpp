/*
 * Hangs commands after a place that is either a node of a chain or a container. Most helpers build
 * a command and pass it to the first `attach`, which turns the place into a node and pushes
 * through the interface. Nodes that are already built go through the second `attach`, straight
 * onto the place.
 */
#include "battle/acts/order_attach.h"

#include <utility>

namespace vessik::battle::act {

driver::node_ptr same_place(const body_place_t& after) {
    return std::dynamic_pointer_cast<driver::node_t>(after);
}

// The interface's push takes a node as its predecessor, so a container first gets an empty
// callback to serve as one. Each call on a container starts another such node; keep the result
// when several commands must share a start.
driver::node_ptr place_node(Interface::interface_t& ui, const body_place_t& after) {
    if (auto node = std::dynamic_pointer_cast<driver::node_t>(after)) return node;
    return after->push(ui.callback({}));
}

driver::node_ptr attach(Interface::interface_t& ui, const body_place_t& after,
                        Interface::command_t command) {
    return ui.push(Interface::role_t::presentation, std::move(command), place_node(ui, after));
}

// Works on a container without an extra moment command, since only the place's own push is used.
// The interface's push is not called here.
driver::node_ptr attach(const body_place_t& after, driver::node_ptr node) {
    return after->push(std::move(node));
}

driver::node_ptr attach_wait(Interface::interface_t& ui, const body_place_t& after,
                             double seconds) {
    return attach(ui, after, Interface::wait_command(seconds));
}

// The command starts as the nothing command, so fields not set here keep its values. The volume is
// the only entry of `reals`.
driver::node_ptr attach_sound(Interface::interface_t& ui, const body_place_t& after,
                              const char* name, double volume) {
    Interface::command_t sound = Interface::nothing_command();
    sound.kind = Interface::command_kind_t::sound;
    sound.text = name;
    sound.reals = {volume};
    return attach(ui, after, std::move(sound));
}

namespace {

// The fader request's arguments: each option as a (value, form 0 = flag)
// pair, then the rank.
Interface::command_t fader_request(Interface::command_kind_t kind, gameid::UNIT_ID unit,
                                   std::weak_ptr<const void> watched, bool option_a, bool option_b,
                                   std::int32_t rank) {
    Interface::command_t request = Interface::actor_command(kind, unit);
    // The order of `ints` is fixed: option_a true, option_b false and rank -1 give {1, 0, 0, 0,
    // -1}.
    request.ints = {option_a ? 1 : 0, 0, option_b ? 1 : 0, 0, rank};
    request.watch = std::move(watched);
    return request;
}

}  // namespace

driver::node_ptr attach_hide(Interface::interface_t& ui, const body_place_t& after,
                             gameid::UNIT_ID unit, std::weak_ptr<const void> watched, bool option_a,
                             bool option_b, std::int32_t rank, double opacity) {
    Interface::command_t hide = fader_request(Interface::command_kind_t::hide_actors, unit,
                                              std::move(watched), option_a, option_b, rank);
    // The opacity travels in the command's `seconds` field; for a hide request it is not a
    // duration.
    hide.seconds = opacity;
    return attach(ui, after, std::move(hide));
}

driver::node_ptr attach_show(Interface::interface_t& ui, const body_place_t& after,
                             gameid::UNIT_ID unit, std::weak_ptr<const void> watched, bool option_a,
                             bool option_b, std::int32_t rank) {
    return attach(ui, after,
                  fader_request(Interface::command_kind_t::show_actors, unit, std::move(watched),
                                option_a, option_b, rank));
}

// A hide request whose `watched` is this token holds only while the token lives, so any other
// owner that keeps a copy prolongs the hide past this node.
driver::node_ptr attach_release(Interface::interface_t& ui, const body_place_t& after,
                                std::shared_ptr<int> token) {
    return attach(after, ui.release(std::move(token)));
}

// A zero, negative or NaN delay adds no node, so the result can still be a container and not a
// node.
body_place_t delayed(Interface::interface_t& ui, const body_place_t& after, double delay) {
    if (delay > 0.0) return attach_wait(ui, after, delay);
    return after;
}

}  // namespace vessik::battle::act
