// The computer's skill choice at its dearest: an enemy with ten skills of
// rate 100, each weighed in all eight directions among a crowd of 40 units
// on an 80 x 50 floor. With no resolver registered every use is refused, so
// each call walks all ten candidates (10 x 8 target computations, plan
// filters and preferences) and uses nothing; the stored engines stay, so
// every iteration makes the same decision.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "battle/actions/reserved_position.h"
#include "battle/ai/range_table.h"
#include "battle/logic/npc_entries.h"
#include "battle/system/system.h"
#include "battle/units/npc_unit.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_object.h"
#include "bench/battle/bench_battle_floor.h"
#include "bench/battle/bench_npc_unit.h"
#include "tools/doc_json_reader.h"
#include "vlib/doc_reader.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

constexpr int kUnits = 40;
constexpr int kSkills = 10;
constexpr std::int32_t kFirstSkill = 0x10000600;
constexpr std::int32_t kSquareRange = 0x22000600;  // the 5 x 5 square around the user

logic::range_table_t SquareTable() {
    std::ostringstream offsets;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
            if (x != 0 || y != 0) offsets << (offsets.tellp() > 0 ? ", " : "") << x << ", " << y;
    const std::string json =
        "{\"" + std::to_string(kSquareRange) + "\": {\"1\": [0, [" + offsets.str() + "]]}}";
    std::vector<std::uint8_t> bytes;
    std::string error;
    json_to_doc(json, {}, bytes, error);
    const std::uint8_t* pos = bytes.data();
    return logic::read_range_table(doc_open(pos, bytes.data() + bytes.size(), false));
}

std::vector<std::string> Tables() {
    std::ostringstream skills, master;
    skills << "table btSkill\n";
    master << "table btMaster\nrecord\nid 300\n";
    for (int k = 0; k < kSkills; ++k) {
        // Hostile skills over the square; the first is the basic attack.
        skills << "record\nid " << kFirstSkill + k << "\narea_range_id " << kSquareRange
               << "\nflag_bytes[8] " << (k == 0 ? 0xA0 : 0x20) << "\n";
        master << "learn_skill[" << k << "] " << kFirstSkill + k << "\nlearn_from[" << k
               << "] 0\nlearn_to[" << k << "] 99\nlearn_rate[" << k << "] 100\n";
    }
    return {skills.str(), master.str(),
            "table btUnit\nrecord\nid 10\nkind 1\nsize 1\nrecord\nid 300\nkind 1\nsize 1\n"};
}

struct floor_fixture_t {
    bench_battle_floor_t floor{80, 50, false, Tables()};
    std::shared_ptr<unit::unit_t> leader;
    std::shared_ptr<unit::unit_t> user;
    std::vector<std::shared_ptr<unit::unit_t>> others;

    floor_fixture_t() {
        battle::system_t* system = floor.system;
        if (floor.cells.empty()) return;
        logic::set_range_table_for_testing(SquareTable());
        const vessik::stratum::point_t centre = floor.centre();
        // The user in the middle of a 7 x 7 crowd: the player, then enemies.
        const std::vector<vessik::stratum::point_t> cells = floor.cells_around_centre(3);
        if (cells.size() < kUnits) return;
        for (int k = 0; k < kUnits; ++k) {
            const auto cell =
                k == 0 ? centre : cells[(static_cast<std::size_t>(k) * 11) % cells.size()];
            const bool player = k == 1;
            auto made = std::make_shared<bench_npc_t>(unit::unit_t::args_new(
                system, system->serial_counter, info::find_unitinf(player ? 10 : 300),
                {cell.x, cell.y}, 4, system->seed, player ? 0x01u : 0x0100u));
            system->units[made->id()] = made;
            if (k == 0)
                user = made;
            else if (player)
                leader = made;
            else
                others.push_back(made);
        }
        system->listeners.entries[{0, false}] = leader;
    }
    ~floor_fixture_t() { logic::release_range_table(); }
};

void BM_AiSkillChoiceTenCandidatesEightDirections(benchmark::State& state) {
    floor_fixture_t fixture;
    if (!fixture.user) return state.SkipWithError("no floor");
    battle::act::act_list_t acts;
    logic::action_slot_t slot;
    std::int32_t result = 0;
    for (auto _ : state) {
        acts.clear();
        logic::reserved_position_guard_t guard;
        result =
            logic::ai_try_skill(acts, slot, fixture.user, fixture.leader, 0, false, guard, -1, 2);
        benchmark::DoNotOptimize(result);
    }
    state.counters["used"] = static_cast<double>(result);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AiSkillChoiceTenCandidatesEightDirections)->Unit(benchmark::kMicrosecond);

}  // namespace
