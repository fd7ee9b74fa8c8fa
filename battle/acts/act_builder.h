// Playing an act list: one builder takes every order in list order and links
// its screen-interface commands into the interface's two command containers,
// deciding after which queued commands they start. What concerns one unit
// waits for that unit's actor, unrelated units animate side by side, a unit
// that moved pauses a quarter second before it acts, the hits of one combo
// continue one chain, and the turn's camera look and warp bookkeeping close
// after everything else when the builder ends.
//
// The act layer speaks of the interface's parts by these names:
//   main container (unit_ref_a)          Interface::interface_t::driver_a
//   second container (unit_ref_b)        Interface::interface_t::driver_b
//   is_actor on the main container       interface_t::push_after_actor
//   is_actor twin (second container)     interface_t::push_after_actor_secondary
//   is_actors_t                          Interface::is_actors_t (zero ids left out here)
//   fork_after / wait on a token         interface_t::wait_watch
//   release_camera                       command_kind_t::camera_stop
//   look_at_unit                         command_kind_t::look_at
//   the warp command                     interface_t::warp
//   timing sequence (timing_seq_t)       Interface::timing_lane_t
//   timing pair step                     Interface::suborder_timing_step
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "battle/acts/act_order.h"
#include "battle/acts/act_unit.h"
#include "core/driver.h"
#include "interface/commands/interface.h"
#include "interface/commands/waits.h"
#include "interface/game_id.h"

namespace vessik::Interface {
class warp_t;
}

namespace vessik::battle::act {

class subject_t;

// One timing sequence of an action: the shared waits by exact delay, all
// started at the sequence's base.
using timing_seq_t = Interface::timing_lane_t;

// The two timing sequences of a skill action's timeline; the sub-orders and
// the act units' displays use `second`.
struct timing_pair_t {
    timing_seq_t first;
    timing_seq_t second;
    // Moves both bases on by `delay` and forgets their waits.
    void advance(double delay);
};

// The sequence's wait of exactly `delay` seconds after its base, made on the
// first request and shared by every later one.
using Interface::suborder_timing_wait;

class act_builder_t {
public:
    explicit act_builder_t(Interface::interface_t& ui);
    // Closes the turn: a pending camera look and the warp token's release go
    // after every chain of the main container.
    ~act_builder_t();
    act_builder_t(const act_builder_t&) = delete;
    act_builder_t& operator=(const act_builder_t&) = delete;

    // The node after which a moving or standing unit's commands go.
    driver::node_ptr busy_unit(gameid::UNIT_ID unit);
    // The node after which a skill action's commands go. A non-zero `key`
    // equal to the last action step's continues its chain; `user_only`
    // restricts the wait to the user's actor.
    driver::node_ptr begin_action(gameid::UNIT_ID user, const std::vector<subject_t>& subjects,
                                  std::int32_t key, bool user_only);
    // Pushes the pending camera release and look after `after`; false when
    // none was pending.
    bool flush_focus(const driver::node_ptr& after);
    // Flushes earlier warps, then pushes the warp command of `unit` holding
    // the builder's warp token.
    void push_warp(const driver::node_ptr& after, gameid::UNIT_ID unit,
                   const std::shared_ptr<Interface::warp_t>& warp);
    // Pushes a callback that releases the warp token after `after`; false
    // when there was none.
    bool flush_warps(const driver::node_ptr& after);

    Interface::interface_t* ui;
    std::map<gameid::UNIT_ID, driver::node_ptr> last_by_unit;
    // The hold stoppers the last skill action left (its unit waits and end).
    driver::node_ptr pending_a;
    driver::node_ptr pending_b;  // for a party user with a motion
    bool warped = false;
    gameid::UNIT_ID last_id = 0;
    std::int32_t last_kind = 0;  // 0 none, 1 busy step, 2 action step
    std::int32_t last_key = 0;   // 0 = none
    std::weak_ptr<driver::node_t> last_after;
    std::int32_t main_wait = 0;  // non-zero: the next step waits on driver_a only
    std::set<gameid::UNIT_ID> busy_ids;
    std::int32_t mode = 0;  // 1 after a busy step, 2 after an action step
    rect_t focus_area;
    gameid::UNIT_ID focus_unit = 0;
    bool focus_pending = false;
    std::shared_ptr<int> warp_token;

private:
    struct note_t {
        gameid::UNIT_ID prev = 0;
        bool seen = false;
    };
    note_t note_kind(std::int32_t kind, gameid::UNIT_ID id, std::int32_t key);
    driver::node_ptr finish_busy(driver::node_ptr after, gameid::UNIT_ID unit, bool continued,
                                 bool second);
};

// Plays a turn's act list front to back through one builder; null orders are
// skipped.
void play_orders(Interface::interface_t& ui, const act_list_t& orders);

// The placeholder that waits for the chains of `container` busy with any of
// `ids` (zero ids left out); it starts at once when there are none.
driver::node_ptr push_after_actors(driver::container_t& container,
                                   std::vector<gameid::UNIT_ID> ids);

}  // namespace vessik::battle::act
