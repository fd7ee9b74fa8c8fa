// A fixture for what timed steps and sub-orders hang on an action's timing
// pair: the real screen interface on a test clock that records every
// command pushed through it, the pair's two base nodes, a builder, and a
// run of the clock that notes when each recorded command started, in
// seconds from the bases' start.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_builder.h"
#include "battle/acts/motion_parts.h"
#include "battle/acts/motion_table.h"
#include "battle/tests/acts/order_test_support.h"
#include "effect/engine/effect_list.h"

namespace timeline_test {

namespace act = vessik::battle::act;
namespace Interface = vessik::Interface;
namespace driver = vessik::driver;
using Interface::command_kind_t;
using order_test::pushed_t;

// The clock's step: a binary fraction, so that waits of binary fractions
// end on the pass where they are due.
inline constexpr double kStep = 1.0 / 64.0;
// How late a command noted by the run may start: the bases end on the first
// pass, and a wait counts from the pass after it started.
inline constexpr double kSlack = 3.0 * kStep;

// Over `Base`, a test fixture of the battle tests.
template <typename Base = ::testing::Test>
class TimelineTestOn : public Base {
protected:
    // The effects the run started (btSingly presentations, pop-up numbers).
    void TearDown() override {
        ClearAllEffects();
        Base::TearDown();
    }

    // Both bases start at time 0.
    act::timing_pair_t& Pair() {
        if (!pair_) {
            pair_ = std::make_unique<act::timing_pair_t>(
                act::timing_pair_t{{{}, &ui, std::make_shared<driver::dummy_t>()},
                                   {{}, &ui, std::make_shared<driver::dummy_t>()}});
        }
        return *pair_;
    }
    act::wait_pair Waits() { return {Pair().first.head, Pair().second.head}; }

    // A step's push at `at` with this fixture's action, times and motion.
    void Push(act::part_t& step, double at, bool has_throw = false) {
        step.push(Waits(), builder, action, at, times, motion, has_throw);
    }

    std::vector<const pushed_t*> Of(command_kind_t kind) const {
        std::vector<const pushed_t*> found;
        for (const pushed_t& p : ui.pushed)
            if (p.kind == kind) found.push_back(&p);
        return found;
    }
    std::vector<const pushed_t*> Sounds(const std::string& name) const {
        std::vector<const pushed_t*> found;
        for (const pushed_t* p : Of(command_kind_t::sound))
            if (p->text == name) found.push_back(p);
        return found;
    }

    // Every node reachable from the two bases (the bases left out).
    std::vector<driver::node_ptr> Attached() {
        std::vector<driver::node_ptr> nodes{Pair().first.head, Pair().second.head};
        for (std::size_t k = 0; k < nodes.size(); ++k)
            for (const driver::node_ptr& next : nodes[k]->successors())
                if (std::find(nodes.begin(), nodes.end(), next) == nodes.end())
                    nodes.push_back(next);
        nodes.erase(nodes.begin(), nodes.begin() + 2);
        return nodes;
    }
    template <typename T>
    std::size_t Count() {
        std::size_t n = 0;
        for (const driver::node_ptr& node : Attached())
            if (dynamic_cast<const T*>(node.get()) != nullptr) ++n;
        return n;
    }

    // Starts both bases (on the first call) and runs the clock on for
    // `seconds`, noting when each recorded command started.
    void Run(double seconds) {
        if (!running_) {
            running_ = true;
            ui.driver_b().push(Pair().first.head);
            ui.driver_b().push(Pair().second.head);
            Note();
        }
        for (double end = clock_ + seconds - 1e-12; clock_ < end;) {
            scene.pass(kStep);
            clock_ += kStep;
            Note();
        }
    }
    // When the command started; NaN when it did not.
    double StartOf(const pushed_t* p) const {
        const auto found = started_.find(p->node.get());
        return found != started_.end() ? found->second : std::numeric_limits<double>::quiet_NaN();
    }

    interface_test::scene_passes_t scene;
    order_test::recording_ui_t ui{scene.services()};
    act::act_builder_t builder{ui};
    act::action_t action{nullptr, info::skillinf_t(), 0, 0, act::user_t(), false};
    act::times_t times;
    act::motion_t motion;

private:
    void Note() {
        for (const pushed_t& p : ui.pushed)
            if (p.node->started() && !started_.contains(p.node.get()))
                started_[p.node.get()] = clock_;
    }

    bool running_ = false;
    double clock_ = 0.0;

    std::unique_ptr<act::timing_pair_t> pair_;
    std::map<const driver::node_t*, double> started_;
};

using TimelineTest = TimelineTestOn<>;

}  // namespace timeline_test
