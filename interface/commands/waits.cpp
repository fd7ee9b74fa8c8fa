// The waits' advances and the sub-order timing lanes.
#include "interface/commands/waits.h"

#include <algorithm>

#include "interface/commands/implement.h"
#include "interface/commands/interface.h"

namespace vessik::Interface {
namespace {

// The game advances this pass (not paused, not held), whichever process is
// on top.
bool game_advances(const advance_info_t& info) {
    return info.running && !info.held;
}

// The game advances and the battle is the top process.
bool battle_plays(const advance_info_t& info) {
    return info.advancing;
}

}  // namespace

void wait_time_t::advance(const advance_info_t& info) {
    if (!(wide_ ? game_advances(info) : battle_plays(info))) return;
    remaining_ -= info.dt;
    if (!(remaining_ > 0.0)) done();
}

void wait_watch_t::advance(const advance_info_t& info) {
    if (game_advances(info) && watched_.expired()) done();
}

void waits_watch_t::advance(const advance_info_t& info) {
    if (!game_advances(info)) return;
    while (!watched_.empty() && watched_.back().expired()) watched_.pop_back();
    if (watched_.empty()) done();
}

void wait_adv_t::advance(const advance_info_t& info) {
    if (battle_plays(info) && implement().events_waiting() == 0) done();
}

driver::node_ptr suborder_timing_wait(timing_lane_t& lane, double delay) {
    driver::node_ptr& wait = lane.waits[delay];
    if (!wait) wait = lane.head->push(lane.ui->wait_time(delay));
    return wait;
}

void suborder_timing_step(timing_lane_t& first, timing_lane_t& second, double delay,
                          interface_t& ui) {
    for (timing_lane_t* lane : {&second, &first})
        lane->head = lane->head->push(ui.wait_time(delay));
    first.waits.clear();
    second.waits.clear();
}

}  // namespace vessik::Interface
