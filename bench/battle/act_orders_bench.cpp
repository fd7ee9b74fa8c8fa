// A turn of orders between actions played through one builder, beside a bare
// baseline in the same run:
//   - 60 units, each with one grid step (`move_t`), an HP change with its
//     pop-up (`change_hp_t`) and a marker order (`marker_t`), played with
//     `act::play_orders`; the counter "nodes" is the number of command nodes
//     the turn left in the two containers;
//   - the bare baseline pushes three plain commands per unit into the main
//     container.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "battle/acts/act_builder.h"
#include "battle/acts/act_orders.h"
#include "core/driver.h"
#include "core/node.h"
#include "interface/commands/interface.h"

namespace {

namespace act = vessik::battle::act;
namespace driver = vessik::driver;
namespace Interface = vessik::Interface;

constexpr int kUnits = 60;
constexpr std::uint32_t kFirstUnit = 0x20000001;

struct scene_t {
    void Renew() {
        ui = std::make_unique<Interface::interface_t>(
            Interface::services_t{.advancers = &advancers});
    }

    vessik::advancer::container_t advancers;
    std::unique_ptr<Interface::interface_t> ui;
};

// The turn: per unit a step east (the first unit leads), an HP loss of 3
// with its pop-up, and the unit marked.
act::act_list_t TurnOrders() {
    act::act_list_t orders;
    for (int k = 0; k < kUnits; ++k) {
        const std::uint32_t id = kFirstUnit + static_cast<std::uint32_t>(k);
        auto move = std::make_shared<act::move_t>();
        move->unit = id;
        move->to_x = 2 + k % 10;
        move->to_y = 2 + k / 10;
        move->facing = 2;
        move->lead = k == 0;
        orders.push_back(std::move(move));

        auto hp = std::make_shared<act::change_hp_t>();
        hp->unit = hp->target = id;
        hp->hp = {.hp_before = 10.0, .hp_after = 7.0, .hp_max = 10.0, .amount = -3.0};
        hp->pop = true;
        hp->pop_rect = {1 + k % 10, 2 + k / 10, 2 + k % 10, 3 + k / 10};
        orders.push_back(std::move(hp));

        auto marker = std::make_shared<act::marker_t>();
        marker->unit = id;
        marker->marked = {id};
        orders.push_back(std::move(marker));
    }
    return orders;
}

// The command nodes reachable from the chains running in both containers.
std::size_t CountNodes(Interface::interface_t& ui) {
    std::unordered_set<const driver::node_t*> seen;
    std::vector<driver::node_ptr> open;
    for (driver::container_t* container : {&ui.driver_a(), &ui.driver_b()})
        for (const driver::node_ptr& node : container->detail()->running.entries())
            if (node) open.push_back(node);
    while (!open.empty()) {
        const driver::node_ptr node = std::move(open.back());
        open.pop_back();
        if (!seen.insert(node.get()).second) continue;
        for (const driver::node_ptr& next : node->successors()) open.push_back(next);
    }
    return seen.size();
}

void BM_PlayOrderTurnOf60Units(benchmark::State& state) {
    scene_t scene;
    std::size_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const act::act_list_t orders = TurnOrders();
        scene.Renew();
        state.ResumeTiming();
        act::play_orders(*scene.ui, orders);
        benchmark::ClobberMemory();
        state.PauseTiming();
        nodes = CountNodes(*scene.ui);
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.SetItemsProcessed(state.iterations() * kUnits * 3);
}
BENCHMARK(BM_PlayOrderTurnOf60Units)->Unit(benchmark::kMicrosecond);

// Bare baseline: three plain commands per unit pushed into the main
// container.
void BM_PlayOrderTurnBare(benchmark::State& state) {
    scene_t scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Renew();
        state.ResumeTiming();
        for (int k = 0; k < kUnits * 3; ++k) scene.ui->driver_a().push(scene.ui->callback({}));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kUnits * 3);
}
BENCHMARK(BM_PlayOrderTurnBare)->Unit(benchmark::kMicrosecond);

}  // namespace
