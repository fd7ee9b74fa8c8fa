// The camp's own cost: one idle camp frame (the camp over a scenario
// process it keeps advancing, one open camp node), and a whole opening and
// closing of the camp, with the allocations each makes and the counts of
// live nodes and weak entries left behind (both stay flat).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/support/allocation_count.h"
#include "camp/core/camp_process.h"
#include "camp/core/system.h"
#include "camp/facilities/facilitator.h"
#include "camp/nodes/node.h"
#include "core/pre_shared.h"
#include "core/process.h"
#include "core/scene_core.h"

namespace {

using namespace vessik;

// A camp node without a widget: it keeps the camp open.
class idle_node_t final : public camp::node_t {
public:
    idle_node_t(const std::shared_ptr<idle_node_t>& self, camp::system_t& system)
        : node_t(self, system, {}) {
        start(true);
    }
};

class idle_facility_t final : public camp::command_facilitator_t {
public:
    idle_facility_t() : command_facilitator_t(/*opened_by_script=*/true, /*runs_scenario=*/true) {}
    void open_first_menu(camp::system_t& system) override {
        node = pre_shared::make<idle_node_t>(system);
    }
    // The idle node stands in for the command menu, so nothing is listed.
    std::vector<command_row_t> list_commands(camp::io_t&) override { return {}; }
    std::weak_ptr<idle_node_t> node;
};

class scenario_t final : public CProcess {
public:
    scenario_t() : CProcess("Script") {}
    int Update(double) override {
        ++updates;
        return 1;
    }
    long updates = 0;
};

void BM_CampIdleFrame(benchmark::State& state) {
    scenario_t scenario;
    auto facility = std::make_shared<idle_facility_t>();
    camp::open_camp(facility);
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        UpdateProcessList(1.0 / 60);
        DrawProcessList();
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(BenchAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["scenario_updates"] = benchmark::Counter(static_cast<double>(scenario.updates),
                                                            benchmark::Counter::kAvgIterations);
    camp::drop_camp_body();
    core::reset_scene_core_for_testing();
}
BENCHMARK(BM_CampIdleFrame);

void BM_CampOpenAndClose(benchmark::State& state) {
    scenario_t scenario;
    std::size_t liveness = 0;
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        auto facility = std::make_shared<idle_facility_t>();
        camp::open_camp(facility);
        UpdateProcessList(1.0 / 60);
        liveness = std::max(liveness, camp::running_system()->liveness().entries.size());
        if (auto node = facility->node.lock()) node->close();
        facility.reset();
        DrawProcessList();
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(BenchAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["live_nodes_after"] = static_cast<double>(camp::detail::live_node_count());
    state.counters["liveness_entries_max"] = static_cast<double>(liveness);
    core::reset_scene_core_for_testing();
}
BENCHMARK(BM_CampOpenAndClose)->Iterations(1000);

}  // namespace
