// Floor items: identification by source and the drop presentation.
#include "battle/units/floor_items.h"

#include <gtest/gtest.h>

#include "battle/tests/floor_contents_support.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;
using vessik::Interface::command_kind_t;

// Two item records of one kind; only the second has flags68 1, which makes it an item that counts
// as known without being identified.
class FloorItemsTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 0x06000001\nkind 6\n"
            "record\nid 0x06000002\nkind 6\nflags68 1\n");
    }
    // Id 0 has no record to look up, so its master stays null.
    static data::item_t Item(std::int32_t id, std::uint32_t flags) {
        data::item_t item;
        item.id = id;
        item.master = id != 0 ? info::find_unitinf(id).bytes() : nullptr;
        item.flags = flags;
        item.count_or_owner = 1;
        return item;
    }
};

TEST_F(FloorItemsTest, TheSourceDecidesWhetherTheDungeonsKnowledgeApplies) {
    // Only the first record is identified in the dungeon; the second stays unknown there, which
    // the last case needs.
    data::dungeon_instance().change().identify.get().identify(0x06000001);
    constexpr std::uint32_t kUnknown = data::kItemUnidentified;
    constexpr std::uint32_t kKnown = data::kItemIdentified;
    // Sources 0 and 3 apply the dungeon's knowledge, and 1 and 6 leave the item alone. Source 5
    // applies it only to an item without flags: 0 becomes known, while an unidentified mark stays.
    const struct {
        const char* name;
        std::int32_t id, source;
        std::uint32_t flags, after;
    } cases[] = {
        {"initial: identified", 0x06000001, 0, kUnknown, kKnown},
        {"reward: identified", 0x06000001, 3, kUnknown, kKnown},
        {"item interface: kept", 0x06000001, 1, kUnknown, kUnknown},
        {"skill: kept", 0x06000001, 6, kUnknown, kUnknown},
        {"a drop with a flag: untouched", 0x06000001, 5, kUnknown, kUnknown},
        {"a drop without a flag: identified", 0x06000001, 5, 0, kKnown},
        {"an always-known record without a flag is left", 0x06000002, 0, 0, 0},
        {"id 0 keeps its flags", 0, 0, kUnknown, kUnknown},
        {"an id the dungeon has not identified", 0x06000002, 0, kUnknown, kUnknown},
    };
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    int x = 1;
    for (const auto& c : cases) {
        // Each item gets a cell of its own, x from 1 upwards. The object's record is the same for
        // all; the item inside carries the id under test.
        const auto added = battle::add_item(system, info::find_unitinf(0x06000001), {x++, 1},
                                            c.source, Item(c.id, c.flags), nullptr);
        ASSERT_TRUE(added.object) << c.name;
        EXPECT_EQ(added.object->item.flags, c.after) << c.name;
    }
    // Every case leaves an object on the floor, the one with id 0 included.
    EXPECT_EQ(system.lowers.size(), std::size(cases));
}

TEST_F(FloorItemsTest, ADropFallsAfterTheLiftTheWatchedObjectAndTheDelay) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const auto added = battle::add_item(system, info::find_unitinf(0x06000001), {2, 2}, 3,
                                        Item(0x06000001, 0), nullptr);
    // Without a node there is nothing to move, so this call must push no command.
    battle::drop_item_actor(system, nullptr, *added.object, nullptr, 0.0);
    const std::size_t before = pushed_.size();
    EXPECT_EQ(before, pushed_.size()) << "no node, no drop";
    battle::drop_item_actor(system, added.node, *added.object, nullptr, 0.0);
    // Lift, wait for the watched object, a further command, the delay and the fall. The steps are
    // pushed even with nothing to watch and a delay of 0.0, so their positions are fixed.
    ASSERT_EQ(pushed_.size(), before + 5);
    const auto& lift = pushed_[before];
    EXPECT_EQ(lift.kind, command_kind_t::lift_actor);
    EXPECT_EQ(lift.reals, (std::vector<double>{2.0}));
    EXPECT_EQ(pushed_[before + 1].kind, command_kind_t::wait_watch);
    EXPECT_EQ(pushed_[before + 1].after, -1) << "a chain of its own in the command container";
    EXPECT_TRUE(pushed_[before + 2].watch.expired()) << "nothing watched: no wait";
    EXPECT_EQ(pushed_[before + 3].kind, command_kind_t::wait);
    const auto& fall = pushed_[before + 4];
    EXPECT_EQ(fall.kind, command_kind_t::subside);
    EXPECT_EQ(fall.seconds, 1.0);
    // Holds the index of the delay pushed just before it, so the fall starts only when that wait
    // is over.
    EXPECT_EQ(fall.after, static_cast<int>(before) + 3);
}

}  // namespace
