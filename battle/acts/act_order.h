// The act list and the bases of its objects. The battle logic records a
// turn as a list of orders, appended in event order and played once, front
// to back, by the act builder; a skill action order also owns the
// sub-orders scheduled inside its timeline. Null elements of a list are
// skipped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/driver.h"
#include "interface/commands/interface.h"
#include "interface/game_id.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::act {

// The playback object, the per-delay shared waits of an action and its
// timing record: each defined with the code that plays an act list.
class act_builder_t;
struct timing_pair_t;
struct times_t;

class order_t {
public:
    order_t() = default;
    order_t(const order_t&) = delete;
    order_t& operator=(const order_t&) = delete;
    virtual ~order_t() = default;
    virtual void play(act_builder_t& builder) = 0;
};

// A turn's act list, the only owner of its orders.
using act_list_t = std::vector<std::shared_ptr<order_t>>;

class base_t : public order_t {};

// The base of the orders that the shared order runner plays: it chains an
// order after the earlier orders of its units, then lets its body attach the
// order's commands.
class toppable_t : public base_t {
public:
    // Built in place: no unit, lane 0.
    toppable_t() = default;
    // About `unit`, waiting on the actor chains of `lane`.
    toppable_t(const unit::unit_t& unit, std::int32_t lane);

    // The order runner (battle/acts/act_builder.cpp): waits as the order's
    // flags say, then runs the body after that place.
    void play(act_builder_t& builder) override;
    // False: play does nothing at all.
    virtual bool is_playable() const { return true; }
    // Attaches the order's commands after `after`; returns the last node it
    // attached (later orders of the same units wait for it), `after` (they
    // run alongside) or null when it attached nothing.
    virtual driver::node_ptr body(Interface::interface_t& ui,
                                  const std::shared_ptr<driver::has_push_t>& after) = 0;

    gameid::UNIT_ID unit = 0;  // 0 = none
    std::vector<gameid::UNIT_ID> units;
    // Chain after the builder's last order that concerned the same unit.
    bool chain_by_unit = false;
    // Wait for the actors of the order's units to finish what is queued.
    bool wait_for_actors = true;
    // 2: the main container's actor chains; any other value the second's.
    std::int32_t lane = 0;
    // The playing builder, only while the body runs.
    act_builder_t* builder = nullptr;
    bool pending = true;  // cleared once played
};

// The base of the orders that ask the builder for their unit's place
// themselves (skill actions, moves).
class busiable_t : public base_t {};

// The unit an order acts on.
class has_target_t {
public:
    gameid::UNIT_ID target = 0;
};

// A step scheduled inside a skill action's timeline. The action order owns
// its sub-orders; each is played once and may move its members out.
class suborder_t {
public:
    suborder_t() = default;
    suborder_t(const suborder_t&) = delete;
    suborder_t& operator=(const suborder_t&) = delete;
    virtual ~suborder_t() = default;
    virtual void play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) = 0;
};

using suborder_list_t = std::vector<std::unique_ptr<suborder_t>>;

}  // namespace vessik::battle::act
