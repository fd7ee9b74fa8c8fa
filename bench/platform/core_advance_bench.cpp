// Cost of a scene core's frame advance: a large scene in one plain step, and
// the extra cost of sub-steps while an advance booster lives.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/node.h"
#include "core/pre_shared.h"
#include "core/process.h"
#include "core/scene_core.h"

namespace {

using namespace vessik;

struct counter_t : advancer::node_t, inputter::node_t {
    void advance(const advance_info_t& info) override { total += info.advance_dt; }
    void input(const inputter::state_t& state) override { inputs += state.accept_input ? 1 : 0; }
    double total = 0.0;
    long inputs = 0;
};

struct scene_fixture_t {
    scene_fixture_t(int advancers, int inputters) : scene(pre_shared::make<core::core_t>()) {
        scene->state().zero_next_frame = false;
        for (int i = 0; i < advancers; ++i) {
            auto node = std::make_shared<counter_t>();
            node->advancer::node_t::priority = i % 7;
            ptr_container::push_weak(scene->advancers(), node);
            if (i < inputters) scene->inputters().add(node);
            nodes.push_back(std::move(node));
        }
    }
    ~scene_fixture_t() {
        scene.reset();
        core::reset_scene_core_for_testing();
    }
    CProcess body{"Camp"};
    std::shared_ptr<core::core_t> scene;
    std::vector<std::shared_ptr<counter_t>> nodes;
};

void BM_AdvanceLargeScene(benchmark::State& state) {
    scene_fixture_t fixture(10000, 1000);
    for (auto _ : state) fixture.scene->advance(&fixture.body, false, 1.0 / 60);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_AdvanceLargeScene);

// Arg 0: plain advance; arg 1: with a live booster (2 sub-steps at 1/60 s,
// a last input pass).
void BM_AdvanceStepped(benchmark::State& state) {
    scene_fixture_t fixture(100, 10);
    for (auto _ : state) {
        if (state.range(0) != 0) fixture.scene->boost_advance(1.0);
        fixture.scene->advance(&fixture.body, false, 1.0 / 60);
    }
}
BENCHMARK(BM_AdvanceStepped)->Arg(0)->Arg(1);

}  // namespace
