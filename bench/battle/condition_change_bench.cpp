// One turn's condition changes among 60 units, emitted as orders: 20 of the
// units change form (0x24000011 on or off) and lose a condition whose end
// is logged, each change settled and turned into its orders (HP, actor,
// aura, end line). The units and their tables are made before timing; the
// act list is made anew each turn.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/logic/logic_condition_emitters.h"
#include "battle/units/npc_unit.h"
#include "bench/support/data_folder.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "tools/doc_json_reader.h"
#include "tools/record_recipe.h"

namespace {

namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
namespace act = vessik::battle::act;

// Times logic::emit_condition_change on units prepared beforehand and counts the orders that come
// out. WriteTables has to run first, because the units are built from a record that it puts on
// disk. The same 20 units are then switched between two condition sets, with the flag `on`
// carrying the direction from one turn to the next, so a turn takes back what the turn before it
// gave. The orders are summed over the turns and reported as an average.
constexpr int kUnits = 60;
constexpr int kChanges = 20;

class bench_unit_t final : public unit::npc_unit_t {
public:
    using npc_unit_t::npc_unit_t;
    double hp() const override { return hp_; }
    // The value is kept as given, with no clamp to zero or a maximum, and false is returned
    // whether or not it changed. The next turn starts from the HP left here.
    bool set_hp(double value, bool, double) override {
        hp_ = value;
        return false;
    }
    bool set_hp_direct(double value, bool) override { return set_hp(value, false, 0.0); }
    std::int32_t level_cap() const override { return 99; }
    vessik::data::level_t::change_t set_level(std::int32_t) override { return {}; }
    vessik::data::level_t::change_t gain_exp(std::int32_t) override { return {}; }
    void normalise_exp(std::int32_t) override {}
    unit::sight_t sight_radius() const override { return {2, false}; }
    unit::visibility_change_t visibility_change(bool) override {
        return unit::visibility_change_t::none;
    }

private:
    double hp_ = 30.0;
};

void WriteTables(DataFolder& folder) {
    std::string error;
    folder.Write("btUnit",
                 *tools::WriteRecordRecipe("table btUnit\n"
                                           "record\nid 200\nkind 1\nsize 1\nbase_stat[0] 40\n"
                                           "record\nid 290\nkind 1\nsize 1\nbase_stat[0] 60\n",
                                           error));
    std::vector<std::uint8_t> texts;
    json_to_doc_options_t options;
    options.keep_utf8 = true;
    json_to_doc(R"({"1": {"200": "Slime"}, "2": {"24": "<unit> wakes"}})", options, texts, error);
    folder.Write("btText", texts);
    // Drops a text table that is already loaded, so that later lookups read the file just written.
    vessik::data::text_table().unload();
}

void BM_TurnOfConditionChanges(benchmark::State& state) {
    DataFolder folder;
    WriteTables(folder);
    std::vector<std::shared_ptr<bench_unit_t>> units;
    for (int n = 0; n < kUnits; ++n) {
        unit::unit_args_t args;
        args.id = static_cast<std::uint32_t>(0x20000001 + n);
        args.record = info::find_unitinf(200);
        // The units fill a grid of 10 x 6 cells, one to a cell: n = 59 stands on (9, 5).
        args.cell = {n % 10, n / 10};
        units.push_back(std::make_shared<bench_unit_t>(args));
    }
    const logic::condition_ids_t plain{0x24000001};
    const logic::condition_ids_t changed{0x24000011};
    bool on = true;
    std::size_t orders = 0;
    for (auto _ : state) {
        act::act_list_t acts;
        for (int n = 0; n < kChanges; ++n) {
            // The product is taken before the division, so n steps through the units by three: 0,
            // 3, 6 up to 19 * 60 / 20 = 57. No unit is changed twice in a turn.
            unit::unit_t& changing = *units[static_cast<std::size_t>(n * kUnits / kChanges)];
            if (on)
                logic::emit_condition_change(acts, changing, plain, changed, {}, nullptr, 0);
            else
                logic::emit_condition_change(acts, changing, changed, plain, {}, nullptr, 0);
        }
        on = !on;
        orders += acts.size();
        benchmark::DoNotOptimize(acts.data());
    }
    // The mean covers both directions, which may give different numbers of orders.
    state.counters["orders_per_turn"] =
        static_cast<double>(orders) / static_cast<double>(state.iterations());
    vessik::data::text_table().unload();
}
BENCHMARK(BM_TurnOfConditionChanges)->Unit(benchmark::kMicrosecond);

}  // namespace
