// The fixture of the view tests: a lit room with an east corridor and a
// south one, the player's unit, enemies and floor objects placed by cell,
// the player's sight set through the party record, and the view state
// (roster, encounter option, floor flags) put back after each test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_values.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/npc_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_ai.h"
#include "data/records/dungeon_record.h"
#include "data/save/data_store.h"

namespace battle_test {

// Room 1 spans x 1-5, y 1-4; its exits are (6, 2) east and (3, 5) south.
inline const std::vector<std::string> kViewFloor = {
    "##############",  //
    "#11111########",  //
    "#11111++++++++",  //
    "#11111########",  //
    "#11111########",  //
    "###+##########",  //
    "###+##########",  //
};
constexpr vessik::stratum::grid_no ViewCell(std::int32_t x, std::int32_t y) {
    return x + y * 14;
}

class ViewTest : public LogicTest {
protected:
    static constexpr std::uint32_t kEnemySide = vessik::battle::unit::kOrdinaryEnemyFlag;
    static constexpr std::int32_t kAuraObjectKind = 1014;
    static constexpr std::int32_t kPlainObjectKind = 1020;
    static constexpr std::int32_t kNap = 0x24000019;        // the harmless condition
    static constexpr std::int32_t kBlind = 0x24000400;      // passive kind 29
    static constexpr std::int32_t kHidden85 = 0x24000401;   // passive kind 85
    static constexpr std::int32_t kFloorAura = 0x24000402;  // passive kind 79
    static constexpr std::int32_t kFadeLow = 0x24000410;    // passive kind 91, 0.3
    static constexpr std::int32_t kFadeHigh = 0x24000411;   // passive kind 91, 0.5

    void SetUp() override {
        LogicTest::SetUp();
        // Each table is written whole, the logic kit's units with ours.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 1014\nkind 3\nsize 1\n"
            "record\nid 1020\nkind 3\nsize 1\n");
        WriteRecords(
            "table btCondition\n"
            "record\nid 0x24000019\nrecord\nid 0x24000400\n"
            "record\nid 0x24000401\nrecord\nid 0x24000402\n"
            "record\nid 0x24000410\nrecord\nid 0x24000411\n");
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000019\nkind 60\n"
            "record\nid 0x24000400\nkind 29\n"
            "record\nid 0x24000401\nkind 85\n"
            "record\nid 0x24000402\nkind 79\n"
            "record\nid 0x24000410\nkind 91\namount[0] 0.3\n"
            "record\nid 0x24000411\nkind 91\namount[0] 0.5\n");
        saved_exclamation_ = ::settings_values().BtlExclamation;
        vessik::battle::unit::pending_npc_units().clear();
    }
    void TearDown() override {
        ::settings_values().BtlExclamation = saved_exclamation_;
        vessik::data::dungeon_instance().change().floor_value = 0;
        vessik::battle::unit::pending_npc_units().clear();
        LogicTest::TearDown();
    }

    vessik::battle::system_t& ViewFloor() { return Floor(kViewFloor); }

    static void SetSight(std::int32_t radius) {
        vessik::data::status_instance().change().item_count = radius;
    }
    static void SetFloorFlags(std::uint32_t flags) {
        vessik::data::dungeon_instance().change().floor_value = flags;
    }

    // The player's unit at (x, y), alive and seeing two cells.
    std::shared_ptr<vessik::battle::unit::player_unit_t> Player(vessik::battle::system_t& system,
                                                                int x, int y) {
        SetSight(2);
        auto made = AddPlayer(system, kPlayerKind, x, y);
        made->set_hp_direct(50.0, false);
        return made;
    }
    static std::shared_ptr<vessik::battle::unit::enemy_unit_t> Enemy(
        vessik::battle::system_t& system, int x, int y, std::uint32_t flags = kEnemySide) {
        auto made = std::make_shared<vessik::battle::unit::enemy_unit_t>(
            Args(system, kEnemyKind, x, y, flags), vessik::battle::unit::enemy_creation_t{},
            system.ritem);
        made->set_hp_direct(20.0, false);
        system.units[made->id()] = made;
        return made;
    }
    static std::shared_ptr<vessik::battle::unit::lower_t> Object(vessik::battle::system_t& system,
                                                                 std::int32_t kind, int x, int y) {
        const vessik::battle::unit::object_args_t args{
            &system,
            vessik::battle::unit::next_object_id(system.serial_counter),
            info::find_unitinf(kind),
            nullptr,
            {x, y}};
        auto made = std::make_shared<vessik::battle::unit::lower_t>(args);
        system.lowers.add(made);
        return made;
    }
    static void Place(vessik::battle::unit::unit_t& unit, int x, int y) {
        const std::int32_t size = std::max(unit.size(), 1);
        unit.place({x, y, x + size, y + size}, unit.direction());
    }

private:
    std::int32_t saved_exclamation_ = 1;
};

}  // namespace battle_test
