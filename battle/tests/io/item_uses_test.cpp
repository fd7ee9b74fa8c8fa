// Item use from the camp's menus over a running battle: the appraisal's
// chance and what it identifies, the passive identification, the floor
// item a use picks, which belongings count as usable, and what the uses
// answer the menu.
#include "battle/io/item_uses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/driver/battle_main.h"
#include "battle/driver/driver_clock.h"
#include "battle/io/battle_io.h"
#include "battle/resolver/use_context.h"
#include "battle/system/auto_save.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/tests/driver/driver_floor_support.h"
#include "battle/units/player_unit.h"
#include "core/advance_info.h"
#include "core/input_info.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace battle = vessik::battle;
namespace data = vessik::data;
namespace io_ops = vessik::battle::io_ops;

namespace {

using battle_test::g_now;

constexpr std::int32_t kHero = 10;
// A floor item's own record.
constexpr std::int32_t kItemObject = 500;
// Items: a herb and a pebble (kind 6, no use kind), an appraisal scroll
// (use kind 1), a blade (kind 7, worn as equipment), a costly potion whose
// skill the player cannot pay for, and a stone without a skill.
constexpr std::int32_t kHerb = 0x02000101;
constexpr std::int32_t kPebble = 0x02000103;
constexpr std::int32_t kScroll = 0x020000B1;
constexpr std::int32_t kBlade = 0x02000011;
constexpr std::int32_t kPotion = 0x02000104;
constexpr std::int32_t kStone = 0x02000105;
// Conditions that give the identifying passives (kinds 143 and 144).
constexpr std::int32_t kKnowsBelongings = 0x24000B01;
constexpr std::int32_t kKnowsPickedUp = 0x24000B02;
// The scroll's own presentation id.
constexpr std::int32_t kScrollPresentation = 0x23000005;

class ItemUsesTest : public battle_test::DriverFloorTest {
protected:
    void SetUp() override {
        DriverFloorTest::SetUp();
        WriteRecords(
            "table btUnit\nrecord\nid 10\nkind 1\nsize 1\nrecord\nid 500\nkind 3\nsize 1\n"
            "record\nid 0x02000101\nkind 6\nsize 1\n"
            "record\nid 0x02000103\nkind 6\nsize 1\n"
            "record\nid 0x020000B1\nkind 6\nsubtype 1\nsize 1\n"
            "record\nid 0x02000011\nkind 7\nsize 1\n"
            "record\nid 0x02000104\nkind 6\nsize 1\n"
            "record\nid 0x02000105\nkind 6\nsize 1\n");
        WriteRecords(
            "table btSkill\nrecord\nid 0x02000011\nrecord\nid 0x020000B1\n"
            "presentation_id 0x23000005\nrecord\nid 0x02000101\nrecord\nid 0x02000103\n"
            "record\nid 0x02000104\nmp_cost 99\n");
        WriteRecords("table btCondition\nrecord\nid 0x24000B01\nrecord\nid 0x24000B02\n");
        WriteRecords(
            "table btPassive\nrecord\nid 0x24000B01\nkind 143\nrecord\nid 0x24000B02\nkind "
            "144\n");
        Belongings({});
    }

    static data::item_t Item(std::int32_t id, std::uint32_t flags, std::int32_t count = 1) {
        data::item_t item;
        item.id = id;
        item.flags = flags;
        item.count_or_owner = count;
        if (id != 0) item.master = info::find_unitinf(id).bytes();
        return item;
    }
    static void Belongings(const std::vector<data::item_t>& items) {
        data::sections().items.change().items = items;
    }
    static const std::vector<data::item_t>& Stored() { return data::sections().items.get().items; }
    std::shared_ptr<battle::unit::litem_t> Lay(battle::system_t& system, const data::item_t& item,
                                               int x, int y) {
        const battle::unit::object_args_t args{&system,
                                               battle::unit::next_object_id(system.serial_counter),
                                               info::find_unitinf(kItemObject),
                                               nullptr,
                                               {x, y}};
        auto made = std::make_shared<battle::unit::litem_t>(args, item);
        system.lowers.add(made);
        return made;
    }
};

// The appraisal identifies the chosen item in any case; only a successful
// draw (btConfig 76 the chance; absent it is 0) identifies every
// unidentified belonging and gives the use the wide appraisal's
// presentation, in a copy the use owns.
TEST_F(ItemUsesTest, TheAppraisalIdentifiesWidelyOnlyOnASuccessfulDraw) {
    struct case_t {
        const char* name;
        bool configured;
        bool success;
    };
    const case_t cases[] = {{"no chance configured", false, false}, {"a sure chance", true, true}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.configured)
            Config({{76, data_test::Double(1.0)}});
        else
            Config({{10, data_test::Int(99)}});
        Belongings({Item(kScroll, 0x10), Item(kHerb, 0x08), Item(kPebble, 0x08)});
        Start();
        const data::item_t chosen = Item(kHerb, 0x08);
        battle::use_context_t use =
            battle::use_context_t::for_entry(0, info::skillinf_by_id(kScroll), 0);
        io_ops::perform_item_use(*driver_, player_, Stored()[0], use, State(), nullptr, &chosen);

        EXPECT_FALSE(Stored()[1].is_unidentified()) << "the chosen item";
        EXPECT_EQ(Stored()[2].is_unidentified(), !c.success) << "the other belonging";
        EXPECT_EQ(use.skill.presentation_id(),
                  static_cast<std::uint32_t>(c.success ? io_ops::kWideAppraisalEffect
                                                       : kScrollPresentation));
        EXPECT_EQ(use.owned.size(), c.success ? 1u : 0u);
        EXPECT_EQ(info::skillinf_by_id(kScroll).presentation_id(),
                  static_cast<std::uint32_t>(kScrollPresentation))
            << "the table's record stays as it was";
        const auto handed = std::static_pointer_cast<io_ops::menu_items_t>(use.keep_b);
        ASSERT_NE(handed, nullptr);
        EXPECT_EQ(handed->success, c.success);
        // The chosen item, then the belongings still unidentified after it:
        // the pebble (the chosen herb's id is known by then).
        EXPECT_EQ(handed->items.size(), c.success ? 2u : 1u);
        EXPECT_EQ(driver_->last_command, battle::kCommandUse);
        Stop();
    }
}

// The belongings' passive identification: with passive 143 every
// unidentified belonging becomes identified; an empty entry alone starts
// the pass, which changes nothing; without the passive nothing happens.
TEST_F(ItemUsesTest, ThePassiveIdentifiesTheBelongings) {
    struct case_t {
        const char* name;
        bool passive;
        std::vector<data::item_t> items;
        std::vector<bool> unidentified_after;
    };
    const case_t cases[] = {
        {"with the passive", true, {Item(0, 0), Item(kHerb, 0x08)}, {true, false}},
        {"only an empty entry", true, {Item(0, 0)}, {true}},
        {"without the passive", false, {Item(kHerb, 0x08)}, {true}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        Belongings(c.items);
        battle::system_t& system = Start();
        if (c.passive) Hold(kKnowsBelongings);
        io_ops::refresh_identification(system);
        ASSERT_EQ(Stored().size(), c.unidentified_after.size());
        for (std::size_t i = 0; i < Stored().size(); ++i)
            EXPECT_EQ(Stored()[i].is_unidentified(), c.unidentified_after[i]) << i;
        Stop();
    }
}

// A picked item is identified, with its own record, only under passive
// 144.
TEST_F(ItemUsesTest, PickedItemsAreIdentifiedUnderTheirPassive) {
    for (const bool passive : {false, true}) {
        SCOPED_TRACE(passive);
        battle::system_t& system = Start();
        if (passive) Hold(kKnowsPickedUp);
        std::vector<data::item_t> picked = {Item(kHerb, 0x08), Item(0, 0x08)};
        io_ops::identify_on_pickup(system, picked);
        EXPECT_EQ(picked[0].is_unidentified(), !passive);
        EXPECT_EQ(picked[1].flags, 0x08u) << "an empty item is left alone";
        Stop();
    }
}

// The floor item with exactly the data is used before one that differs
// only in the stack count; the count-only match is the fallback; another
// item, or no player, finds none.
TEST_F(ItemUsesTest, TheEqualFloorItemIsFoundBeforeOneDifferingInCount) {
    battle::system_t& system = Start();
    const auto two = Lay(system, Item(kHerb, 0x10, 2), 4, 4);
    const auto one = Lay(system, Item(kHerb, 0x10, 1), 4, 4);
    Lay(system, Item(kPebble, 0x10, 1), 6, 6);
    EXPECT_EQ(io_ops::floor_item_for(system, Item(kHerb, 0x10, 1)), one);
    EXPECT_EQ(io_ops::floor_item_for(system, Item(kHerb, 0x10, 2)), two);
    EXPECT_EQ(io_ops::floor_item_for(system, Item(kHerb, 0x10, 5)), two) << "the first by count";
    EXPECT_EQ(io_ops::floor_item_for(system, Item(kPebble, 0x10, 1)), nullptr) << "not underfoot";
    EXPECT_EQ(io_ops::floor_item_for(system, Item(kHerb, 0x08, 1)), nullptr)
        << "another identification";

    const auto state = State();
    driver_->last_command = 7;
    EXPECT_EQ(io_ops::use_underfoot(system, *driver_, Item(kPebble, 0x10), state, nullptr, nullptr),
              -1);
    EXPECT_EQ(driver_->last_command, 7);
    EXPECT_EQ(io_ops::use_underfoot(system, *driver_, Item(kHerb, 0x10), state, nullptr, nullptr),
              6);
    EXPECT_EQ(driver_->last_command, battle::kCommandUse);
    Stop();
}

// 1 usable now, -1 not now (the cost), 0 not a usable item: equipment,
// an item without a skill, an index outside the belongings, no player.
TEST_F(ItemUsesTest, ItemUsabilityByEntry) {
    struct case_t {
        const char* name;
        std::int32_t index;
        bool with_player;
        std::int32_t usability;
    };
    const case_t cases[] = {
        {"a herb", 0, true, 1},       {"a potion too costly", 1, true, -1},
        {"equipment", 2, true, 0},    {"a stone without a skill", 3, true, 0},
        {"past the end", 4, true, 0}, {"below 0", -1, true, 0},
        {"no player", 0, false, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        Belongings(
            {Item(kHerb, 0x10), Item(kPotion, 0x10), Item(kBlade, 0x11), Item(kStone, 0x10)});
        battle::system_t& system = Start(c.with_player);
        EXPECT_EQ(io_ops::item_usability(system, c.index), c.usability);
        Stop();
    }
}

// A belonging's use answers 6 once handed to the driver, -1 (nothing
// played) outside the belongings, without a skill or without a player.
TEST_F(ItemUsesTest, AnEntrysUseIsHandedToTheBattle) {
    struct case_t {
        const char* name;
        std::int32_t index;
        bool with_player;
        bool targeted;
        std::int32_t result;
    };
    const case_t cases[] = {
        {"a herb", 0, true, false, 6},        {"a herb, aimed", 0, true, true, 6},
        {"a stone", 1, true, false, -1},      {"a stone, aimed", 1, true, true, -1},
        {"past the end", 2, true, false, -1}, {"past the end, aimed", 2, true, true, -1},
        {"no player", 0, false, false, -1},   {"no player, aimed", 0, false, true, -1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        Belongings({Item(kHerb, 0x10), Item(kStone, 0x10)});
        battle::system_t& system = Start(c.with_player);
        driver_->last_command = 7;
        const auto state = State();
        const std::int32_t result =
            c.targeted ? io_ops::use_entry_targeted(system, *driver_, c.index, 0, state)
                       : io_ops::use_entry(system, *driver_, c.index, state, nullptr, nullptr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(driver_->last_command, c.result == 6 ? battle::kCommandUse : 7);
        Stop();
    }
}

// The targeted use of the floor item under the player, asked through the
// battle's interface, is handed to the driver like the belongings' uses;
// an item without a skill, or one not lying under the player, gives -1
// and nothing is played.
TEST_F(ItemUsesTest, AFloorItemsTargetedUseThroughTheInterfaceIsHandedToTheBattle) {
    struct case_t {
        const char* name;
        std::int32_t id;
        int x;
        std::int32_t result;
    };
    const case_t cases[] = {
        {"a herb underfoot", kHerb, 4, 6},
        {"a stone without a skill underfoot", kStone, 4, -1},
        {"a herb two cells away", kHerb, 6, -1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = Start();
        Lay(system, Item(c.id, 0x10), c.x, 4);
        const std::shared_ptr<battle::io_t> io = battle::make_io();
        ASSERT_NE(io, nullptr);
        driver_->last_command = 7;
        EXPECT_EQ(io->use_skill_from_menu(Item(c.id, 0x10), 0, State()), c.result);
        EXPECT_EQ(driver_->last_command, c.result == 6 ? battle::kCommandUse : 7);
        Stop();
    }
}

}  // namespace
