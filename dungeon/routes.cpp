// Route searches over a copy of the floor's route graph.
#include "dungeon/routes.h"

#include <algorithm>
#include <cstdlib>

#include "dungeon/layout.h"

namespace vessik::stratum {

namespace {

// Finds the cheapest way between two cells and returns the nodes it passes, not the corridor cells
// between them. The search spreads from the goal, so an entry's next lies one step nearer to it
// and the route reads forward from the start. Edge paths stay borrowed pointers even in the copied
// graph.
constexpr std::int32_t kUnreached = 0xFFFFFF;

struct search_entry_t {
    grid_no next = -1;
    std::int32_t distance = kUnreached;
};
using search_state_t = std::map<grid_no, search_entry_t>;

// Only a strictly shorter distance recurses, which ends cycles. With the goal at 0 and edges of 4
// and then 3, the cells get 4 and 7. The cost of u to v stands for the step back, so both
// directions should cost the same.
void relax(const route_graph_t& graph, search_state_t& state, grid_no u) {
    const auto node = graph.find(u);
    // An edge may still lead to a cell whose node was erased.
    if (node == graph.end()) return;
    const std::int32_t du = state[u].distance;
    for (const auto& [v, edge] : node->second) {
        search_entry_t& target = state[v];
        if (du + edge.distance < target.distance) {
            target.distance = du + edge.distance;
            target.next = u;
            relax(graph, state, v);
        }
    }
}

void replace_or_add(route_graph_t& graph, grid_no from, grid_no to, std::int32_t distance,
                    const std::vector<grid_no>* path) {
    auto& edges = graph[from];
    const auto found = edges.find(to);
    if (found == edges.end()) {
        edges.emplace(to, route_edge_t{distance, path});
        return;
    }
    route_edge_t& edge = found->second;
    // A corridor of 5 yields to a pathless edge of 9, but a later corridor of 7 replaces that
    // again.
    if (distance < edge.distance || (edge.path != nullptr && path == nullptr))
        edge = {distance, path};
}

}  // namespace

void route_add_edge(route_graph_t& graph, grid_no from, grid_no to, std::int32_t distance,
                    const std::vector<grid_no>* path) {
    replace_or_add(graph, from, to, distance, path);
}

void route_connect(route_graph_t& graph, grid_no from, grid_no to, std::int32_t distance) {
    replace_or_add(graph, from, to, distance, nullptr);
}

void implement_t::add_query(route_graph_t& graph, grid_no q) const {
    // A cell that is already a node keeps its edges; one erased by the avoid pass is joined
    // afresh.
    if (graph.contains(q)) return;
    const std::int32_t r = room_of(q);
    const point_t qp = grid_from_index(q);
    const auto connect = [&](grid_no c) {
        const point_t cp = grid_from_index(c);
        // From (2, 3) to (5, 1) this is 3 + 2 = 5.
        const std::int32_t d = std::max(1, std::abs(qp.x - cp.x) + std::abs(qp.y - cp.y));
        route_connect(graph, q, c, d);
        route_connect(graph, c, q, d);
    };
    for (const auto& [key, passage] : passages_) {
        if (r == -1) {
            if (std::binary_search(passage.sorted_path.begin(), passage.sorted_path.end(), q)) {
                connect(passage.cell_a);
                connect(passage.cell_b);
            }
        } else if (passage.room_a != passage.room_b) {
            if (r == passage.room_a) connect(passage.cell_a);
            if (r == passage.room_b) connect(passage.cell_b);
        }
    }
}

std::vector<grid_no> implement_t::route(grid_no a, grid_no b,
                                        const std::vector<grid_no>& avoid) const {
    const std::int32_t room = room_of(a);
    if (room != -1 && room == room_of(b)) return {a, b};
    route_graph_t graph = graph_;
    for (grid_no x : avoid) {
        for (auto node = graph.begin(); node != graph.end();) {
            auto& edges = node->second;
            std::erase_if(edges, [x](const auto& entry) {
                const std::vector<grid_no>* path = entry.second.path;
                return path && std::binary_search(path->begin(), path->end(), x);
            });
            node = edges.empty() ? graph.erase(node) : std::next(node);
        }
    }
    add_query(graph, a);
    add_query(graph, b);
    search_state_t state;
    for (const auto& [cell, edges] : graph) state[cell] = {};
    state[a] = {};
    // Set after the reset of a, or the goal would lose its 0 when both are one corridor cell.
    state[b].distance = 0;
    relax(graph, state, b);
    std::vector<grid_no> route;
    for (grid_no at = a; at != -1 && route.size() <= state.size(); at = state[at].next)
        route.push_back(at);
    // An unreached start has no next, so the walk stops at a alone and the result is empty.
    if (route.empty() || route.back() != b) return {};
    return route;
}

}  // namespace vessik::stratum
