// Fixtures of the party tests: a battle over a floor drawn as ASCII art
// (dungeon_test::DrawMap), unit records written by the record tool, and
// units made the way the battle makes them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "battle/tests/battle_test_support.h"
#include "battle/units/player_unit.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "data/rules/unit_passives.h"

namespace battle_test {

// A unit of no particular kind with fixed HP.
class plain_unit_t final : public vessik::battle::unit::unit_t {
public:
    plain_unit_t(const vessik::battle::unit::unit_args_t& args, double hp)
        : unit_t(args), hp_(hp) {}
    double hp() const override { return hp_; }
    bool set_hp(double value, bool /*raise_only*/, double /*max*/) override {
        hp_ = value;
        return true;
    }
    bool set_hp_direct(double value, bool raise_only) override {
        return set_hp(value, raise_only, 0);
    }
    vessik::battle::unit::sight_t sight_radius() const override { return {}; }
    std::int32_t level_cap() const override { return 1; }
    vessik::data::level_t::change_t set_level(std::int32_t) override { return {}; }
    vessik::data::level_t::change_t gain_exp(std::int32_t) override { return {}; }
    void normalise_exp(std::int32_t) override {}

private:
    double hp_;
};

class PartyTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        Unload();
    }
    void TearDown() override {
        pushed_.clear();  // the records keep units alive
        vessik::battle::_BTL_Release();
        Unload();
        BattleTest::TearDown();
    }
    static void Unload() {
        vessik::data::release_passive_caches();
        info::unload_master_tables();
        battle_config().unload();
    }

    // A battle whose floor is `rows`.
    vessik::battle::system_t& Floor(const std::vector<std::string>& rows) {
        EXPECT_TRUE(vessik::battle::_BTL_Initialize(false, true));
        vessik::battle::system_t* system = vessik::battle::current_system();
        EXPECT_TRUE(system->create_layout(
            [rows](vessik::ROGUE::CRogueMap& map) { dungeon_test::DrawMap(map, rows); }));
        return *system;
    }

    static vessik::battle::unit::unit_args_t Args(vessik::battle::system_t& system,
                                                  std::int32_t record, int x, int y,
                                                  std::uint32_t flags, std::int32_t facing = 4) {
        return vessik::battle::unit::unit_t::args_new(&system, system.serial_counter,
                                                      info::find_unitinf(record), {x, y}, facing,
                                                      system.seed, flags);
    }
    // A unit of `record` at (x, y), entered into the unit map.
    static std::shared_ptr<plain_unit_t> AddUnit(vessik::battle::system_t& system,
                                                 std::int32_t record, int x, int y,
                                                 std::uint32_t flags = 0, double hp = 10.0) {
        auto made = std::make_shared<plain_unit_t>(Args(system, record, x, y, flags), hp);
        system.units[made->id()] = made;
        return made;
    }
    // A companion of `record` at (x, y) standing `rank`-th in the march
    // (its order key), entered into the unit map.
    static std::shared_ptr<plain_unit_t> AddCompanion(vessik::battle::system_t& system,
                                                      std::int32_t record, int x, int y,
                                                      std::uint32_t rank) {
        auto made = AddUnit(system, record, x, y, 0x02);
        system.listener_keys[made->id()] = {rank, false};
        return made;
    }
    static std::shared_ptr<vessik::battle::unit::player_unit_t> AddPlayer(
        vessik::battle::system_t& system, std::int32_t record, int x, int y,
        std::int32_t facing = 4) {
        auto made = std::make_shared<vessik::battle::unit::player_unit_t>(
            Args(system, record, x, y, 1, facing));
        system.units[made->id()] = made;
        return made;
    }
};

}  // namespace battle_test
