// The target computation of one use for each of the eight facings on an
// 80 x 50 floor holding 60 units: a directional cone of 12 cells ahead of
// the user (the ordinary attack skill), and the whole floor with one entry
// per unit on it (the widest area a skill can have).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/ai/range_table.h"
#include "battle/resolver/target_computation.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/unit_object.h"
#include "bench/support/data_folder.h"
#include "core/scene_core.h"
#include "data/save/data_store.h"
#include "dungeon/layout.h"
#include "platform/win/byte_order.h"
#include "tools/doc_json_reader.h"
#include "vlib/doc_reader.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

// Times the target computation of a directional and of a whole-floor skill, eight facings per
// iteration. The fixture starts a battle, installs a range table for the cone, writes raw unit and
// skill records and spreads 60 units over the floor, the first being the user. EightFacings picks
// one skill record and passes the facing as an argument, so the loop does not turn the user
// itself. The battle and the range table are process-wide, so the destructor has to release them.
constexpr int kUnits = 60;
constexpr std::int32_t kConeRange = 0x22000500;

// Answers with fixed values and ignores changes to hit points, level and experience, so the units
// stay alike through the whole run.
class bench_unit_t final : public unit::unit_t {
public:
    using unit_t::unit_t;
    double hp() const override { return 50.0; }
    bool set_hp(double, bool, double) override { return false; }
    bool set_hp_direct(double, bool) override { return false; }
    std::int32_t level_cap() const override { return 99; }
    vessik::data::level_t::change_t set_level(std::int32_t) override { return {}; }
    vessik::data::level_t::change_t gain_exp(std::int32_t) override { return {}; }
    void normalise_exp(std::int32_t) override {}
    unit::sight_t sight_radius() const override { return {2, false}; }
};

// A cone three rows deep ahead of the user: 3, 4 and 5 cells wide (north),
// and its diagonal twin (north-east).
logic::range_table_t ConeTable() {
    // Cells are x, y offsets from the user with north as negative y: -1, -1, 0, -1, 1, -1 is the
    // first row of three. Both lists hold 12 cells. The key is kConeRange in decimal, the same id
    // the cone skill carries as its area.
    const std::string json = "{\"" + std::to_string(kConeRange) +
                             "\": {\"1\": [0, [-1, -1, 0, -1, 1, -1, -2, -2, -1, -2, 1, -2, 2, "
                             "-2, -2, -3, -1, -3, 0, -3, 1, -3, 2, -3], [1, -1, 1, -2, 2, -1, 2, "
                             "-2, 3, -1, 1, -3, 2, -3, 3, -3, 3, -2, 1, 0, 0, -1, 2, 0]]}}";
    std::vector<std::uint8_t> bytes;
    std::string error;
    json_to_doc(json, {}, bytes, error);
    const std::uint8_t* pos = bytes.data();
    return logic::read_range_table(doc_open(pos, bytes.data() + bytes.size(), false));
}

struct floor_fixture_t {
    DataFolder folder;
    battle::system_t* system = nullptr;
    // The records are members because unitinf_t and skillinf_t are built from their addresses; the
    // bytes are still there when the destructor body releases the battle.
    std::array<std::uint8_t, 76> unit_record{};
    std::array<std::uint8_t, 88> cone_skill{};
    std::array<std::uint8_t, 88> floor_skill{};
    std::shared_ptr<unit::unit_t> user;

    floor_fixture_t() {
        battle::_BTL_Initialize(false, false);
        system = battle::current_system();
        if (system == nullptr ||
            !system->load_stratum_by_size(80, 50, basic_string_t<char>("room", 4), 0, false))
            return;
        logic::set_range_table_for_testing(ConeTable());
        win::WriteLe32(unit_record.data(), 10);
        win::WriteLe32(unit_record.data() + 12, 1);  // a unit
        win::WriteLe32(unit_record.data() + 16, 1);  // of one cell
        // The cone leaves its target range at 0 while the whole-floor skill names kRangeUnitsHit;
        // EightFacings passes this id on as an argument of its own.
        Skill(cone_skill, 0x10000500, kConeRange, 0);
        Skill(floor_skill, 0x10000501, logic::kRangeAllFloor, logic::kRangeUnitsHit);
        // The user first, then the others spread over the passable cells.
        std::vector<vessik::stratum::point_t> cells;
        const auto* layout = system->floor_holder().layout();
        for (std::int32_t y = 0; y < layout->height(); ++y)
            for (std::int32_t x = 0; x < layout->width(); ++x)
                if (layout->cell_at({x, y}).floor != 0) cells.push_back({x, y});
        if (cells.size() < kUnits) return;
        for (int k = 0; k < kUnits; ++k) {
            // The index stays in the second half of the list, and the user takes the middle cell.
            // With 2000 cells, k = 1 gives 1000 + 7919 % 1000 = 1919. No two units share a cell as
            // long as that half holds at least 60 cells, because 7919 is prime and the half cannot
            // exceed 2000 on this floor.
            const auto cell = cells[cells.size() / 2 + (k * 7919) % (cells.size() / 2)];
            auto made = std::make_shared<bench_unit_t>(unit::unit_t::args_new(
                system, system->serial_counter, info::unitinf_t(unit_record.data()),
                {cell.x, cell.y}, 4, system->seed, k == 0 ? 0x01u : 0x0100u));
            system->units[made->id()] = made;
            if (k == 0) user = made;
        }
    }
    // The fixture's own reference to the user goes before the battle is released; the data store
    // and the scene core are cleared last.
    ~floor_fixture_t() {
        user.reset();
        logic::release_range_table();
        battle::_BTL_Release();
        vessik::data::clear_data_store_for_testing();
        vessik::core::reset_scene_core_for_testing();
    }
    static void Skill(std::array<std::uint8_t, 88>& bytes, std::int32_t id, std::int32_t area,
                      std::int32_t target) {
        win::WriteLe32(bytes.data(), static_cast<std::uint32_t>(id));
        win::WriteLe32(bytes.data() + 12, static_cast<std::uint32_t>(area));
        win::WriteLe32(bytes.data() + 16, static_cast<std::uint32_t>(target));
        bytes[84] = 0x20;  // opposed sides
    }
};

void EightFacings(benchmark::State& state, bool whole_floor) {
    floor_fixture_t fixture;
    if (!fixture.user) return state.SkipWithError("no floor");
    const info::skillinf_t skill(whole_floor ? fixture.floor_skill.data()
                                             : fixture.cone_skill.data());
    std::size_t entries = 0;
    for (auto _ : state) {
        // Reset each time, so the counter shows the sum over the eight facings of one iteration,
        // not of the whole run.
        entries = 0;
        for (std::int32_t facing = 0; facing < 8; ++facing) {
            const logic::targets_t found =
                logic::compute_targets(skill, {}, false, *fixture.user, facing, true, false, false,
                                       skill.target_range_id(), logic::engine_of(0));
            entries += found.entries.size();
            benchmark::DoNotOptimize(found.entries.data());
        }
    }
    state.counters["entries/8 facings"] = static_cast<double>(entries);
    state.SetItemsProcessed(state.iterations() * 8);
}

void BM_ComputeTargetsCone8Facings(benchmark::State& state) {
    EightFacings(state, false);
}
BENCHMARK(BM_ComputeTargetsCone8Facings)->Unit(benchmark::kMicrosecond);

// Uses the same floor layout and unit placing as the cone run, so the two runs differ only in the
// skill record.
void BM_ComputeTargetsWholeFloor8Facings(benchmark::State& state) {
    EightFacings(state, true);
}
BENCHMARK(BM_ComputeTargetsWholeFloor8Facings)->Unit(benchmark::kMicrosecond);

}  // namespace
