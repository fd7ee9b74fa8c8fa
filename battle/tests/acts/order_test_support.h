// A fixture for the bodies of single orders: the real screen interface on a
// test clock that records every command pushed through it, a root node the
// body hangs its commands after, and the graph of what it attached.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_orders.h"
#include "core/driver.h"
#include "interface/commands/interface.h"
#include "interface/tests/commands/scene_passes.h"

namespace order_test {

namespace act = vessik::battle::act;
namespace Interface = vessik::Interface;
namespace driver = vessik::driver;
using Interface::command_kind_t;

// One command pushed through the interface, with its node.
struct pushed_t {
    command_kind_t kind;
    double seconds = 0.0;
    bool flag = false;
    std::string text;
    std::uint32_t actor = 0;
    std::vector<std::int32_t> ints;
    std::vector<double> reals;
    std::weak_ptr<const void> watch;
    driver::node_ptr after;
    driver::node_ptr node;
};

class recording_ui_t final : public Interface::interface_t {
public:
    using interface_t::interface_t;
    driver::node_ptr push(Interface::role_t role, Interface::command_t command,
                          const driver::node_ptr& after) override {
        pushed_t record{command.kind, command.seconds, command.flag,  command.text, command.actor,
                        command.ints, command.reals,   command.watch, after,        nullptr};
        record.node = interface_t::push(role, std::move(command), after);
        pushed.push_back(record);
        return record.node;
    }
    // The motion lengths the test set, by motion name; 0.0 for the others.
    using interface_t::motion_length;
    double motion_length(std::uint32_t, const std::string& motion) const override {
        const auto found = lengths.find(motion);
        return found != lengths.end() ? found->second : 0.0;
    }

    std::vector<pushed_t> pushed;
    std::map<std::string, double> lengths;
};

class OrderTest : public ::testing::Test {
protected:
    driver::node_ptr Body(act::toppable_t& order) { return order.body(ui, root); }

    // Every node reachable from the root, breadth first (the root left out).
    std::vector<driver::node_ptr> Attached() const {
        std::vector<driver::node_ptr> nodes{root};
        for (std::size_t k = 0; k < nodes.size(); ++k)
            for (const driver::node_ptr& next : nodes[k]->successors())
                if (std::find(nodes.begin(), nodes.end(), next) == nodes.end())
                    nodes.push_back(next);
        nodes.erase(nodes.begin());
        return nodes;
    }
    std::vector<command_kind_t> Kinds() const {
        std::vector<command_kind_t> kinds;
        for (const pushed_t& p : ui.pushed) kinds.push_back(p.kind);
        return kinds;
    }
    std::vector<const pushed_t*> Of(command_kind_t kind) const {
        std::vector<const pushed_t*> found;
        for (const pushed_t& p : ui.pushed)
            if (p.kind == kind) found.push_back(&p);
        return found;
    }
    // Starts the root's chain in the second container.
    void Start() { ui.driver_b().push(root); }
    // Passes of `dt` seconds until `seconds` have passed.
    void Run(double seconds, double dt = 0.01) {
        for (double t = 0.0; t < seconds - 1e-9; t += dt) scene.pass(dt);
    }

    interface_test::scene_passes_t scene;
    recording_ui_t ui{scene.services()};
    driver::node_ptr root = std::make_shared<driver::dummy_t>();
};

}  // namespace order_test
