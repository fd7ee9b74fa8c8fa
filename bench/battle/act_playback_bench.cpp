// Playing act lists and laying out skill actions, each beside a bare
// baseline in the same run:
//   - a turn's act list of 30 and of 300 skill actions by 60 units played
//     through one builder, beside one plain command pushed into the main
//     container per order;
//   - one skill action's timeline with 20 struck subjects, 30 timed
//     sub-orders and a 40-row motion, beside the same number of plain waits
//     (one per subject, sub-order and row) chained after one base;
//   - loading a "btMotion" file of 5,000 rows (125 motions of 40), beside
//     reading the same file and visiting every cell of every row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_builder.h"
#include "battle/acts/act_suborders.h"
#include "battle/acts/action_timeline.h"
#include "battle/acts/motion_table.h"
#include "bench/support/data_folder.h"
#include "core/node.h"
#include "interface/commands/interface.h"
#include "tools/doc_json_reader.h"
#include "vlib/doc_load.h"
#include "vlib/doc_reader.h"
#include "vlib/doc_value.h"

namespace {

namespace act = vessik::battle::act;
namespace Interface = vessik::Interface;

constexpr std::int32_t kMotionId = 0x23000001;
constexpr int kRowsPerMotion = 40;

// One motion's 40 rows: four phase rows, each followed by nine steps that
// alternate a sound, a damage on a hit and a hit mark.
std::string MotionRows() {
    static const char* const kPhases[] = {"[256, 0.0]", "[512, 0.0]", "[1024, 0.0]", "[2048, 0.1]"};
    static const char* const kSteps[] = {"[3, \"ef014\", 1.0]", "[65538, 1, 0]", "[4, 52]"};
    std::string rows = "\"ATTACK0\"";
    for (const char* phase : kPhases) {
        rows += std::string(", ") + phase;
        for (int step = 0; step < 9; ++step) rows += std::string(", ") + kSteps[step % 3];
    }
    return rows;
}

// A "btMotion" document of `motions` motions of 40 rows, ids from kMotionId.
std::vector<std::uint8_t> MotionDocument(int motions) {
    const std::string rows = MotionRows();
    std::string json = "{";
    for (int k = 0; k < motions; ++k) {
        if (k != 0) json += ',';
        json += '"' + std::to_string(kMotionId + k) + "\": {\"0\": [" + rows + "]}";
    }
    json += '}';
    std::vector<std::uint8_t> bytes;
    std::string error;
    json_to_doc(json, {}, bytes, error);
    return bytes;
}

// The program folder with the motion table, and the interface the acts
// play into.
struct scene_t {
    explicit scene_t(int motions) {
        folder.Write("btMotion", MotionDocument(motions));
        act::release_motion_table();
    }
    ~scene_t() { act::release_motion_table(); }
    void Renew() { ui = std::make_unique<Interface::interface_t>(Services()); }
    Interface::services_t Services() { return Interface::services_t{.advancers = &advancers}; }

    DataFolder folder;
    vessik::advancer::container_t advancers;
    std::unique_ptr<Interface::interface_t> ui =
        std::make_unique<Interface::interface_t>(Services());
};

act::user_t User(std::uint32_t id) {
    act::user_t user;
    user.id = id;
    user.kind = 0x01000104;
    user.cell = user.home = {2, 2, 3, 3};
    return user;
}

// A struck target of the action.
act::subject_t Subject(std::uint32_t id) {
    act::subject_t subject;
    subject.id = id;
    subject.kind = 0x01000104;
    subject.cell = subject.home = {3, 2, 4, 3};
    subject.hit_result = 2;
    return subject;
}

std::shared_ptr<act::action_t> Action(std::uint32_t user, int subjects, int suborders) {
    auto action =
        std::make_shared<act::action_t>(nullptr, info::skillinf_t{}, 0, 0, User(user), false);
    action->motion_id = kMotionId;
    action->hit_level = 2;
    for (int k = 0; k < subjects; ++k)
        action->subjects.push_back(Subject(0x20000100 + static_cast<std::uint32_t>(k)));
    for (int k = 0; k < suborders; ++k)
        action->suborders.push_back(
            std::make_unique<act::discard_object_t<0>>(std::make_shared<int>(k), 1 + k % 8));
    return action;
}

constexpr int kUnits = 60;

act::act_list_t TurnOrders(int count) {
    act::act_list_t orders;
    for (int k = 0; k < count; ++k)
        orders.push_back(Action(0x20000001 + static_cast<std::uint32_t>(k % kUnits), 1, 0));
    return orders;
}

void BM_PlayOrdersOn60Units(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    scene_t scene(1);
    for (auto _ : state) {
        state.PauseTiming();
        const act::act_list_t orders = TurnOrders(count);
        scene.Renew();
        state.ResumeTiming();
        act::play_orders(*scene.ui, orders);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlayOrdersOn60Units)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

// Bare baseline: one plain command per order pushed into the main container.
void BM_PlayOrdersBare(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    scene_t scene(1);
    for (auto _ : state) {
        state.PauseTiming();
        scene.Renew();
        state.ResumeTiming();
        for (int k = 0; k < count; ++k) scene.ui->driver_a().push(scene.ui->callback({}));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlayOrdersBare)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

constexpr int kSubjects = 20;
constexpr int kSuborders = 30;

void BM_ActionTimeline20Subjects30Suborders40Rows(benchmark::State& state) {
    scene_t scene(1);
    for (auto _ : state) {
        state.PauseTiming();
        const auto action = Action(0x20000001, kSubjects, kSuborders);
        scene.Renew();
        auto builder = std::make_unique<act::act_builder_t>(*scene.ui);
        state.ResumeTiming();
        benchmark::DoNotOptimize(act::build_action_timeline(*action, *builder));
        state.PauseTiming();
        builder.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ActionTimeline20Subjects30Suborders40Rows)->Unit(benchmark::kMicrosecond);

// Bare baseline: one plain wait per subject, sub-order and motion row,
// chained after one base in the second container.
void BM_ActionTimelineBare(benchmark::State& state) {
    scene_t scene(1);
    for (auto _ : state) {
        state.PauseTiming();
        scene.Renew();
        state.ResumeTiming();
        vessik::driver::node_ptr base = scene.ui->driver_b().push(scene.ui->wait_time(0.0));
        for (int k = 0; k < kSubjects + kSuborders + kRowsPerMotion; ++k)
            base->push(scene.ui->wait_time(0.01 * k));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ActionTimelineBare)->Unit(benchmark::kMicrosecond);

constexpr int kTableMotions = 5000 / kRowsPerMotion;

void BM_LoadMotionTable5000Rows(benchmark::State& state) {
    scene_t scene(kTableMotions);
    std::size_t motions = 0;
    for (auto _ : state) {
        act::release_motion_table();
        motions = act::load_motion_table().size();
        benchmark::DoNotOptimize(motions);
    }
    state.counters["motions"] = static_cast<double>(motions);
    state.SetItemsProcessed(state.iterations() * kTableMotions * kRowsPerMotion);
}
BENCHMARK(BM_LoadMotionTable5000Rows)->Unit(benchmark::kMicrosecond);

// Bare baseline: the same file read, every cell of every row visited.
void BM_LoadMotionTable5000RowsBare(benchmark::State& state) {
    scene_t scene(kTableMotions);
    for (auto _ : state) {
        const vdl_document_t document = vdl_load("btMotion", false, false);
        double sum = 0.0;
        if (document.root.is_object())
            for (const auto& [id, variants] : document.root.object()->members)
                for (const auto& [variant, cells] : variants.object()->members)
                    for (std::size_t row = 0; row < cells.size(); ++row)
                        if (cells.at(row).is_array())
                            for (std::size_t cell = 0; cell < cells.at(row).size(); ++cell)
                                sum += doc_value_to_double(cells.at(row).at(cell), 1.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTableMotions * kRowsPerMotion);
}
BENCHMARK(BM_LoadMotionTable5000RowsBare)->Unit(benchmark::kMicrosecond);

}  // namespace
