// The floor-start steps: items that change as floors pass, the markers a
// dungeon reveals at once, and the MP display.
#include "battle/system/floor_start.h"

#include <gtest/gtest.h>

#include <bit>

#include "battle/tests/floor_contents_support.h"
#include "battle/units/enemy_unit.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;
namespace data = vessik::data;
using vessik::Interface::command_kind_t;

// Items that change between floors, the markers shown at the start of a floor, and the MP gauge
// are each run on a small floor with one player. Each test builds the battle with Battle(), then
// sets the saved data the step reads, clears the recorded commands and calls the step. Results are
// read from two places: the saved item list, and pushed_, which holds the commands sent to the
// interface. Clearing pushed_ just before a call matters, because the counts must cover that call
// alone.
constexpr std::int32_t kPlayer = 100;
constexpr std::int32_t kSeed = 0x21000010;    // grows, and turns into the flower
constexpr std::int32_t kFlower = 0x21000011;  // the target
constexpr std::int32_t kSword = 0x21000012;   // equipment
constexpr std::int32_t kBulb = 0x21000013;    // grows; its target has no record

class FloorStartTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 100\nbase_stat[0] 50\n"
            "record\nid 200\nkind 1\nbase_stat[0] 40\n"
            "record\nid 201\nkind 1\nbase_stat[0] 40\n"
            "record\nid 400\nkind 3\n"
            "record\nid 401\nkind 4\n"
            "record\nid 500\nkind 6\n"
            "record\nid 501\nkind 11\n"
            "record\nid 0x21000010\nkind 6\n"
            "record\nid 0x21000011\nkind 6\n"
            "record\nid 0x21000012\nkind 7\n"
            "record\nid 0x21000013\nkind 6\n");
        // The player's item change: seeds turn into flowers, growing by 0.3
        // a floor up to 2.0; enemy 201 is never marked.
        WriteRecords(
            "table btPassive\n"
            "record\nid 100\nkind 110\nparam[0] 0x21000010\nparam[1] 0x21000011\n"
            "amount[0] 0.3\namount[1] 2.0\n"
            "record\nid 100\nkind 110\nparam[0] 0x21000013\nparam[1] 0x2100FFFF\n"
            "amount[0] 0.3\namount[1] 2.0\n"
            "record\nid 201\nkind 85\n");
        Texts(R"({"0": {"209": "changed: "}})");
        data::set_ivalue(0, kPlayer);
    }

    // The id must have a record in the table written by SetUp, since the item takes its master
    // bytes from there.
    static data::item_t Item(std::int32_t id, float growth, bool equipment = false) {
        data::item_t item;
        item.id = id;
        item.master = info::find_unitinf(id).bytes();
        item.flags =
            equipment ? data::kItemEquipment | data::kItemIdentified : data::kItemIdentified;
        item.count_or_owner = 1;
        // The growth is a float kept as raw bits in an integer word, so 1.0 is stored as
        // 0x3F800000. For equipment the same word is a modifier, hence the plain zero.
        item.extra = equipment ? 0u : std::bit_cast<std::uint32_t>(growth);
        return item;
    }
    static std::vector<data::item_t>& Items() { return data::sections().items.change().items; }

    battle::system_t& Battle() {
        battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 1);
        AddPlayer(system, kPlayer, 2, 2);
        return system;
    }

    std::size_t Count(command_kind_t kind) const {
        std::size_t n = 0;
        for (const auto& p : pushed_) n += p.kind == kind;
        return n;
    }
};

TEST_F(FloorStartTest, ItemsChangeByTheirGrowthAndEquipmentNever) {
    battle::system_t& system = Battle();
    // Growths of 100 and 0 make the outcome certain either way, so the test does not depend on the
    // state of a random engine.
    Items() = {Item(kSeed, 100.0f), Item(kSeed, 0.0f), Item(kSword, 0.0f, true),
               Item(kSeed, 100.0f)};
    // The item is built from the sword's record and then given the seed's id. It now matches the
    // change rule by id, which leaves its being equipment as the reason it stays.
    Items()[2].id = kSeed;  // equipment of the source id
    pushed_.clear();
    EXPECT_TRUE(battle::change_items_at_floor_start(system));
    const auto& items = data::sections().items.get().items;
    EXPECT_EQ(items[0].id, kFlower) << "growth 100 always changes";
    EXPECT_EQ(items[1].id, kSeed) << "growth 0 never does";
    EXPECT_EQ(items[2].id, kSeed) << "equipment never does";
    // Had it been treated as a growing item, the word would now hold the bits of at least 1.0.
    EXPECT_EQ(items[2].extra, 0u) << "its modifier is no growth";
    EXPECT_EQ(items[3].id, kFlower);
    EXPECT_EQ(items[0].extra_real(), 0.0f) << "a changed item starts anew";
    EXPECT_EQ(Count(command_kind_t::log), 2u) << "one line per change";
    EXPECT_EQ(Count(command_kind_t::sound), 1u) << "one sound per call";
    for (const auto& p : pushed_) {
        if (p.kind == command_kind_t::sound) {
            EXPECT_EQ(p.text, "ef098");
        }
    }

    // Kept by the battle flag.
    Items() = {Item(kSeed, 100.0f)};
    // The new seed has growth 100 and would surely change without this flag, so an unchanged id
    // shows that the flag stops the step.
    system.battle_flags |= battle::kKeepItemsAtFloorStart;
    EXPECT_FALSE(battle::change_items_at_floor_start(system));
    EXPECT_EQ(data::sections().items.get().items[0].id, kSeed);
}

TEST_F(FloorStartTest, GrowthRisesToAtLeastOneAndAtMostTheCap) {
    battle::system_t& system = Battle();
    // Each floor adds 0.3, and the result is then kept between 1.0 and 2.0: 0.5 gives 0.8 and is
    // raised to 1.0, 1.9 gives 2.2 and is cut to 2.0, and 1.2 gives 1.5.
    Items() = {Item(kBulb, 0.5f), Item(kBulb, 1.9f), Item(kBulb, 1.2f)};
    // The bulb's target id has no record, so it can never change. Its growth still rises and can
    // be read back whatever the roll, and the call answers false because no item changed.
    EXPECT_FALSE(battle::change_items_at_floor_start(system)) << "no target record";
    const auto& items = data::sections().items.get().items;
    EXPECT_FLOAT_EQ(items[0].extra_real(), 1.0f) << "raised to the minimum";
    EXPECT_FLOAT_EQ(items[1].extra_real(), 2.0f) << "capped";
    EXPECT_FLOAT_EQ(items[2].extra_real(), 1.5f);
}

TEST_F(FloorStartTest, MarkersFollowTheRevealFlags) {
    battle::system_t& system = Battle();
    // Each object gets its own column in row 3, so no two share a cell, and the returned id is
    // what a marker should later name.
    const auto add_lower = [&system](std::int32_t record, int x) {
        const unit::object_args_t args{&system,
                                       unit::next_object_id(system.serial_counter),
                                       info::find_unitinf(record),
                                       nullptr,
                                       {x, 3}};
        auto object = std::make_shared<unit::lower_t>(args);
        system.lowers.add(object);
        return object->id();
    };
    const std::uint32_t trap = add_lower(400, 2);
    // The id is dropped on purpose, as no case expects it. A zone wrongly taken for a trap would
    // show up as an extra id in the 0x400 and 0xE00 cases.
    add_lower(401, 3);  // a zone: not a trap of kind 3
    const std::uint32_t item = add_lower(500, 4);
    const std::uint32_t other_item = add_lower(501, 5);
    const auto enemy =
        std::make_shared<unit::enemy_unit_t>(Args(system, 200, 6, 2, unit::kOrdinaryEnemyFlag),
                                             unit::enemy_creation_t{true, 1, {}}, system.ritem);
    system.units[enemy->id()] = enemy;
    // This enemy is set up like the one before it, but its record has the passive of kind 85,
    // which keeps it out of the 0x200 and 0xE00 lists.
    const auto unmarked =
        std::make_shared<unit::enemy_unit_t>(Args(system, 201, 7, 2, unit::kOrdinaryEnemyFlag),
                                             unit::enemy_creation_t{true, 1, {}}, system.ritem);
    system.units[unmarked->id()] = unmarked;

    // Object ids are unsigned, while a marker command carries signed integers.
    const auto id = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
    // Bit 0x400 reveals traps, 0x800 items and 0x200 enemies, and 0xE00 is all three together. The
    // lists are compared in order, so traps must come before items and items before enemies.
    const struct {
        std::uint32_t reveal;
        std::vector<std::int32_t> marked;
    } cases[] = {
        {0x000, {}},
        {0x400, {id(trap)}},
        {0x800, {id(item), id(other_item)}},
        {0x200, {id(enemy->id())}},
        {0xE00, {id(trap), id(item), id(other_item), id(enemy->id())}},
        // The low byte holds the floor's turn-end flags, never a reveal.
        {0x0FF, {}},
    };
    for (const auto& c : cases) {
        data::dungeon_instance().change().floor_value = c.reveal;
        pushed_.clear();
        battle::show_start_markers(system);
        // The list stays empty if no marker command arrives. Since it keeps only the last
        // command's ids, the count below is needed to prove that one command carried them all.
        std::vector<std::int32_t> marked;
        for (const auto& p : pushed_)
            if (p.kind == command_kind_t::marker) marked = p.ints;
        EXPECT_EQ(marked, c.marked) << c.reveal;
        EXPECT_EQ(Count(command_kind_t::marker), c.marked.empty() ? 0u : 1u) << c.reveal;
    }
}

TEST_F(FloorStartTest, TheMpGaugeShowsTheStoredMpWithinItsMaximum) {
    // SetUp has already stored the player's id in variable 0, so the zero shows that the answer
    // depends on a battle existing and not on the variable alone.
    EXPECT_EQ(battle::active_player_record_id(), 0) << "no battle";
    battle::system_t& system = Battle();
    EXPECT_EQ(battle::active_player_record_id(), kPlayer);
    data::set_ivalue(14, 5);  // the maximum
    // With a maximum of 5, a stored 9 is shown as 5 and a stored -2 as 0. The command carries the
    // shown value first and the maximum second.
    for (const auto& [stored, shown] : {std::pair{3, 3}, {9, 5}, {-2, 0}}) {
        data::status_instance().change().first = stored;
        pushed_.clear();
        battle::show_mp(system);
        ASSERT_EQ(pushed_.size(), 1u);
        EXPECT_EQ(pushed_[0].kind, command_kind_t::show_mp);
        EXPECT_EQ(pushed_[0].ints, (std::vector<std::int32_t>{shown, 5})) << stored;
        EXPECT_FALSE(pushed_[0].flag);
    }
}

}  // namespace
