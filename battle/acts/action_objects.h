// The objects a skill action sends across the floor, beside its timeline: a
// thrown object's flight from the user to its cell, objects scattered from
// one point to several cells, and unit images popping up over the user one
// after another. Each only pushes commands on the action's timing pair.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_builder.h"
#include "battle/acts/act_random.h"

namespace vessik::battle::act {

// The height scale of an object flying from `from` to `to`: 1.125 along an
// axis up to 1.5 along a diagonal.
float flight_scale(stratum::float_point_t from, stratum::float_point_t to);

void build_throw(const throw_record_t& record, Interface::interface_t& ui, timing_pair_t& pair,
                 const times_t& times, std::uint64_t log_serial);
// Draws from the act layer's uniform engine and from the scatter's own
// engine, in entry order.
void build_scatter(const scatter_record_t& record, Interface::interface_t& ui, timing_pair_t& pair,
                   const times_t& times, std::uint64_t log_serial);
// The images from 0.2 s (0.35 s when `late`), 0.5 s apart.
void build_popups(const std::vector<std::int32_t>& kinds, Interface::interface_t& ui,
                  timing_pair_t& pair, const rect_t& user_cell, bool late);

// How one scattered object flies over `distance` cells: its flight time
// U(0.1, 0.3) x d^0.8 + U(0, 0.2) from the act layer's uniform engine, and
// its arc 2 x d^0.8 + V(1, 5) from the scatter's own engine, drawn in that
// order.
struct scatter_flight_t {
    double flight = 0.0;
    float arc = 0.0f;
};
scatter_flight_t scatter_flight(double distance);

// The scatter's own engine, made on first use; the reset forgets it.
xorshift32_seeded& scatter_engine();
void reset_scatter_engine_for_testing();

}  // namespace vessik::battle::act
