// Camp nodes: every screen of the camp is one. A node is owned by the camp
// system's suicide list once started, knows the chain of nodes that opened
// it, keeps the camp alive while it lives and closes itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/scene_core.h"
#include "core/suicider.h"

namespace vessik::camp {

class system_t;
class io_t;
class facilitator_t;
class node_t;

// The chain from the first node of a facility to a node, that node last.
using path_t = std::vector<std::weak_ptr<node_t>>;

namespace detail {

// Counts the live camp nodes of the program; when the last one goes, the
// key press that closed it must not reach the scene beneath: input is held
// for a moment.
class node_t {
public:
    explicit node_t(system_t& system);
    virtual ~node_t();
    node_t(const node_t&) = delete;
    node_t& operator=(const node_t&) = delete;

    system_t* system;  // not owned: the system owns the node

private:
    // The frame state the input guard acts on; held weakly, since a node
    // someone still holds may outlive the system and every core.
    std::weak_ptr<core::core_t::state_maker_t> frame_state_;
};

// The live camp nodes.
std::uint32_t live_node_count();

}  // namespace detail

class node_t : public detail::node_t, public suicider::node_t {
public:
    // Made through the pre-shared factory with its own pointer, the camp
    // system and the path of the node that opens it (empty for a facility's
    // first node).
    node_t(const std::shared_ptr<node_t>& self, system_t& system, const path_t& parent_path);

    // The first start hands the node to the system: its suicide list owns
    // it and its life list counts it.
    virtual void start(bool first);
    // A yes/no property with no role in the camp core; true here.
    virtual bool property() const { return true; }
    virtual void rebuild() {}
    virtual void refocus() {}
    // Whether this node is the facility's command menu, where the results
    // that close back towards it stop.
    virtual bool is_command_menu() const { return false; }

    // Closes this node and every node of its chain (not the nodes opened
    // from it).
    void close();

    std::weak_ptr<node_t> weak_self() const { return self_; }

    path_t path;
    bool started = false;
    std::int32_t closing = 0;
    io_t* io;
    facilitator_t* facility;

private:
    std::weak_ptr<node_t> self_;
};

// What a camp menu is told when the script switches the active player.
class on_switch_player_t {
public:
    virtual ~on_switch_player_t() = default;
    virtual void on_switch_player(std::int32_t player) = 0;
    // A yes/no property with no role in the camp core; true here.
    virtual bool switch_property() const { return true; }
};

}  // namespace vessik::camp
