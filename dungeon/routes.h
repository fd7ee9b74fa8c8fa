// The route graph of a floor: nodes are the exit cells of the rooms, edges
// the corridors between exits and the straight walks between exits of one
// room. A route search copies the graph, drops the corridors that hold an
// avoided cell, joins the two query cells and relaxes depth first from the
// goal.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "dungeon/grid.h"

namespace vessik::stratum {

struct route_edge_t {
    std::int32_t distance = 0;
    // A corridor's sorted cells; null for a walk inside a room or a query
    // connection.
    const std::vector<grid_no>* path = nullptr;
};

// From cell -> to cell -> edge, both in ascending cell order.
using route_graph_t = std::map<grid_no, std::map<grid_no, route_edge_t>>;

// Adds an edge, or replaces the existing one when the new distance is
// lower or the existing edge has a path and the new one has none.
void route_add_edge(route_graph_t& graph, grid_no from, grid_no to, std::int32_t distance,
                    const std::vector<grid_no>* path);
// The same without a path.
void route_connect(route_graph_t& graph, grid_no from, grid_no to, std::int32_t distance);

}  // namespace vessik::stratum
