// Cremation: how many pieces burn, which ones, the spared last piece of
// the item in use, the enemies' carried objects, and the same burns after
// reloading the same dungeon record.
#include "battle/actions/cremation_action.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "battle/acts/act_suborders.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/condition_test_support.h"
#include "battle/tests/item_test_support.h"
#include "battle/units/enemy_unit.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace data = vessik::data;
using row_t = battle_test::condition_row_t;

// Stands for a float parameter left unset: a row with NaN weights and a chance of 1 is expected to
// burn exactly one piece.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::int32_t kScroll = 0x21000061;  // burnable
constexpr std::int32_t kBook = 0x21000063;    // burnable
constexpr std::int32_t kHerb = 0x21000020;    // does not burn
constexpr std::int32_t kCharm = 0x21000070;   // burnable group, but equipment

// Swaps the global item list for one made by the test, runs the action on it and reads the list
// back, so a burn is judged by what remains and not by what the action reports. Text lines and
// popups are checked separately.
class CremationTest : public battle_test::ConditionTest {
protected:
    void SetUp() override {
        ConditionTest::SetUp();
        // Copied before a test can replace the list; TearDown puts this copy back, so the items of
        // one test don't leak into the next.
        saved_items_ = data::sections().items.get();
        // The herb's record matches the scroll's and the book's except that it has no model_id,
        // and that alone keeps it from burning in these tests. The charm shares their model_id but
        // is of kind 7.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 0x21000020\nkind 6\nequip_type 99\nflags68 1\n"
            "record\nid 0x21000061\nkind 6\nmodel_id 0x21000062\nequip_type 99\nflags68 1\n"
            "record\nid 0x21000063\nkind 6\nmodel_id 0x21000062\nequip_type 99\nflags68 1\n"
            "record\nid 0x21000070\nkind 7\nmodel_id 0x21000062\nflags68 1\n");
        // Every unit in the expected lines is named "Imp", so the sides can be told apart only by
        // the colour tag: 80ffff for the party, ff8000 for enemies.
        Texts(R"({"2": {"86": "<unit> lost <num>"}, "1": {"300": "Imp"}})");
        Open();
    }
    void TearDown() override {
        data::sections().items.change() = saved_items_;
        ConditionTest::TearDown();
    }

    static data::item_t Item(std::int32_t id, std::int32_t count) {
        return battle_test::ItemOf(id, data::kItemIdentified, count);
    }
    // Replaces the whole value, so no stack of an earlier case survives into the next one.
    static void Belongings(std::vector<data::item_t> items) {
        data::sections().items.change() = {std::move(items), 40};
    }
    // Stack counts by id (equipment counts 1 per piece).
    static std::map<std::int32_t, std::int32_t> Counts() {
        std::map<std::int32_t, std::int32_t> counts;
        // Stacks of one id are summed, which hides which stack lost a piece. A stack burnt to
        // nothing must leave the list: a leftover entry of 0 would still add its id to the map and
        // fail the comparisons.
        for (const auto& item : data::sections().items.get().items) counts[item.id] += item.count();
        return counts;
    }
    // p0 (0: the targets' items, else the user's), chance, weights of two
    // and three pieces.
    static row_t Row(std::int32_t whose, float chance, float two = kNaN, float three = kNaN) {
        row_t row(18, whose, chance, two);
        // The constructor takes only two floats after p0, so the third weight is written straight
        // into the record's bytes. Any change to the record's layout must move this offset too.
        std::memcpy(row.bytes.data() + 60, &three, 4);
        return row;
    }
    // Returns the concrete enemy type, through which the tests fill and read the carried objects.
    // The unit is also entered in the system's map under its own id, as the battle would hold it.
    std::shared_ptr<battle::unit::enemy_unit_t> Enemy(int x, int y) {
        auto made = std::make_shared<battle::unit::enemy_unit_t>(
            Args(*system_, kEnemyKind, x, y, 0x0100), battle::unit::enemy_creation_t{},
            system_->ritem);
        system_->units[made->id()] = made;
        return made;
    }
    template <int N>
    static std::vector<const act::burn_item_t<N>*> Popups(const act::action_t& act) {
        // Each N is a distinct suborder type. The test that burns the user's own items reads 3,
        // the one that burns the targets' items reads 6.
        return battle_test::SubOrdersOf<act::burn_item_t<N>>(act);
    }

private:
    data::item_list_value_t saved_items_;
};

TEST_F(CremationTest, TheBurnCountFollowsTheChanceAndTheWeights) {
    const auto user = Unit(0x01, 1, 1);
    // Weights count only for the targets' items: 1 and 0 give two pieces, 0 and 1 give three, and
    // 0 and 0 fall back to one. With p0 at 1 the same weight of 1 for a second piece is ignored. A
    // chance above 1 is as certain as 1, and one below 0 is the same as 0.
    const struct {
        const char* name;
        std::int32_t whose;
        float chance, two, three;
        std::int32_t count;
    } cases[] = {
        {"no chance", 0, 0.0f, 1.0f, 1.0f, 0},
        {"a negative chance", 0, -1.0f, kNaN, kNaN, 0},
        {"certain, no weights", 0, 1.0f, kNaN, kNaN, 1},
        {"certain, the user's own: one at most", 1, 1.0f, 1.0f, 0.0f, 1},
        {"certain second piece, no third", 0, 1.0f, 1.0f, 0.0f, 2},
        {"certain third piece", 0, 2.0f, 0.0f, 1.0f, 3},
        {"weights summing to 0", 0, 1.0f, 0.0f, 0.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle_test::condition_use_t<logic::cremation_t> use(
            *system_, user, user, Row(c.whose, c.chance, c.two, c.three));
        vessik::Xorshift::xorshift_t<32> engine{0x2468ACE};
        // Kept to compare the state after the call. A draw made for a certain answer would shift
        // every later pick from the same stream and change the pinned results.
        const vessik::Xorshift::xorshift_t<32> untouched = engine;
        EXPECT_EQ(use.action.burn_count(engine), c.count);
        EXPECT_EQ(engine.x, untouched.x) << "certain answers draw nothing";
    }
}

// With a chance of 1 one piece of the user's own burns: the used scroll's
// last piece is spared, so the book's stack loses one.
TEST_F(CremationTest, TheLastPieceOfTheItemInUseNeverBurns) {
    const auto user = Unit(0x01, 1, 1);
    // The result has to be the same for every state, because just one candidate is left: the herb
    // doesn't burn, the charm is equipment and the scroll is down to its spared piece.
    for (std::uint32_t state : {1u, 77u, 0xDEADBEEFu, 0x13579BDu}) {
        SCOPED_TRACE(state);
        SetStream(logic::kCremationStream, state);
        Belongings({Item(kScroll, 1), Item(kHerb, 4), Item(kBook, 5), Item(kCharm, 1)});
        // Index 3 is the charm in the list set just above; reordering that list would flag another
        // item.
        data::sections().items.change().items[3].flags |= data::kItemEquipment;
        battle_test::condition_use_t<logic::cremation_t> use(*system_, user, user, Row(1, 1.0f));
        // Id and entry index both name the scroll's stack, and must be set before the action runs
        // for its last piece to be spared.
        use.use.item_id = kScroll;
        use.use.entry_index = 0;
        // Left empty on purpose of the case: with p0 at 1 the burn falls on the user, so no target
        // is needed.
        logic::target_list_t targets;
        EXPECT_TRUE(use.action.global_before_compute(targets));
        EXPECT_EQ(Counts(), (std::map<std::int32_t, std::int32_t>{
                                {kScroll, 1}, {kHerb, 4}, {kBook, 4}, {kCharm, 1}}));
        EXPECT_EQ(battle_test::SubOrderLines<3>(use.act),
                  std::vector<std::string>{"[80ffff]Imp[] lost 1"});
        const auto popups = Popups<3>(use.act);
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0]->item, kBook);
        EXPECT_EQ(popups[0]->cell.x, 1);
        EXPECT_EQ(popups[0]->cell.y, 1);
        EXPECT_NE(popups[0]->alt_style, 0);
    }
}

// A target party and a target enemy each lose pieces; the enemy loses
// whole carried objects, drawn anew for it.
TEST_F(CremationTest, TheTargetsOfBothSidesBurn) {
    const auto user = Unit(0x0100, 3, 1);
    const auto party = Unit(0x01, 1, 1);
    // The herb, scroll and book it carries are single objects. Two pieces must burn and the herb
    // can't, so the outcome is fixed whatever the stream holds.
    const auto enemy = Enemy(2, 1);
    enemy->carry(Item(kHerb, 1));
    enemy->carry(Item(kScroll, 1));
    enemy->carry(Item(kBook, 1));
    Belongings({Item(kScroll, 3)});
    battle_test::condition_use_t<logic::cremation_t> use(*system_, user, party,
                                                         Row(0, 1.0f, 1.0f, 0.0f));
    logic::target_list_t targets;
    targets.push_back(std::make_unique<logic::participant_t>(party));
    targets.push_back(std::make_unique<logic::participant_t>(enemy));
    EXPECT_TRUE(use.action.global_before_compute(targets));

    // Two of the party's three scrolls are gone. Both have one id and so share one line, "lost 2",
    // while the enemy's scroll and book get a line and a popup each: three in all, in the order of
    // the target list.
    EXPECT_EQ(Counts(), (std::map<std::int32_t, std::int32_t>{{kScroll, 1}}));
    const auto& carried = enemy->status().carried;
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(carried.front().id, kHerb);
    const auto lines = battle_test::SubOrderLines<6>(use.act);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[80ffff]Imp[] lost 2");
    EXPECT_EQ(lines[1], "[ff8000]Imp[] lost 1");
    EXPECT_EQ(lines[2], "[ff8000]Imp[] lost 1");
    const auto popups = Popups<6>(use.act);
    ASSERT_EQ(popups.size(), 3u);
    EXPECT_EQ(popups[1]->item, kScroll) << "in id order";
    EXPECT_EQ(popups[2]->item, kBook);
    EXPECT_EQ(popups[2]->cell.x, 2);
}

// The burns come from a copy of the cremation stream, which itself moves
// one step per use: the same saved state burns the same pieces.
TEST_F(CremationTest, TheSameSaveBurnsTheSamePieces) {
    const auto user = Unit(0x01, 1, 1);
    const auto run = [&] {
        Belongings({Item(kScroll, 4), Item(kBook, 4), Item(kScroll, 4), Item(kBook, 4)});
        // A chance of 0.9 with equal weights leaves none, one, two or three pieces possible, so
        // the outcome really depends on the stream.
        battle_test::condition_use_t<logic::cremation_t> use(*system_, user, user,
                                                             Row(0, 0.9f, 0.5f, 0.5f));
        logic::target_list_t targets;
        targets.push_back(std::make_unique<logic::participant_t>(user));
        use.action.global_before_compute(targets);
        std::vector<std::int32_t> counts;
        // Reads the entries one by one instead of through Counts(), so that two stacks of the same
        // id stay apart and a burn from the wrong one is noticed.
        for (const auto& item : data::sections().items.get().items)
            counts.push_back(item.count_or_owner);
        return counts;
    };
    std::vector<std::vector<std::int32_t>> outcomes;
    // Starts at 1 because a xorshift generator never leaves state 0.
    for (std::uint32_t state = 1; state <= 40; ++state) {
        SetStream(logic::kCremationStream, state);
        const auto first = run();
        // Steps a separate engine once from the same state. The stored stream must match it
        // however many draws the burn itself took.
        vessik::Xorshift::xorshift_t<32> stepped{state};
        stepped.discard(1);
        EXPECT_EQ(Stream(logic::kCremationStream), stepped.x) << "one step per use";
        // The first run moved the stored stream, so it is set back before the repeat; run()
        // restocks the items itself.
        SetStream(logic::kCremationStream, state);
        EXPECT_EQ(run(), first) << state;
        outcomes.push_back(first);
    }
    // Sorted first because std::unique drops only neighbouring duplicates; what remains is the
    // number of distinct outcomes.
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_GT(std::unique(outcomes.begin(), outcomes.end()) - outcomes.begin(), 2)
        << "different states burn differently";
}

}  // namespace

// Outputs worked out from the stream's steps by hand (the count, then per
// piece a group by its total and an item of the group, each from one
// uniform real of two steps).
TEST_F(CremationTest, PinnedBurnsOfTheCremationStream) {
    const auto user = Unit(0x0100, 3, 1);
    const auto party = Unit(0x01, 1, 1);
    using counts_t = std::map<std::int32_t, std::int32_t>;
    // The first two cases share items and weights and differ only in state: one loses three of
    // four pieces, the other both books. The last two do the same for a chance of 0.5, where one
    // state burns a scroll and the other nothing.
    const struct {
        const char* name;
        std::uint32_t state;
        std::int32_t whose;
        float chance, two, three;
        std::vector<data::item_t> items;
        counts_t left;
    } cases[] = {
        {"three pieces",
         0x12345678,
         0,
         1.0f,
         0.5f,
         0.5f,
         {Item(kScroll, 2), Item(kBook, 2)},
         counts_t{{kScroll, 1}}},
        {"two pieces",
         0xCAFEBABE,
         0,
         1.0f,
         0.5f,
         0.5f,
         {Item(kScroll, 2), Item(kBook, 2)},
         counts_t{{kScroll, 2}}},
        {"the user's own, burnt",
         0x12345678,
         1,
         0.5f,
         kNaN,
         kNaN,
         {Item(kScroll, 3), Item(kBook, 1)},
         counts_t{{kScroll, 2}, {kBook, 1}}},
        {"the user's own, spared",
         0xCAFEBABE,
         1,
         0.5f,
         kNaN,
         kNaN,
         {Item(kScroll, 3), Item(kBook, 1)},
         counts_t{{kScroll, 3}, {kBook, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetStream(logic::kCremationStream, c.state);
        Belongings(c.items);
        // With p0 at 0 the enemy acts and the party's items burn as the target's; with 1 the party
        // acts, so its items burn as the user's own.
        const auto& owner = c.whose == 0 ? user : party;
        battle_test::condition_use_t<logic::cremation_t> use(
            *system_, owner, party, Row(c.whose, c.chance, c.two, c.three));
        logic::target_list_t targets;
        targets.push_back(std::make_unique<logic::participant_t>(party));
        // True is expected for the spared case as well, so the result doesn't tell whether
        // anything burned.
        EXPECT_TRUE(use.action.global_before_compute(targets));
        EXPECT_EQ(Counts(), c.left);
    }
    // Pins the generator itself: shifts of 13 left, 17 right and 5 left turn 0x12345678 into
    // 0x87985AA5, which is this number. If this fails, the cases above fail because of the
    // generator and not the burn rules.
    EXPECT_EQ(vessik::Xorshift::xorshift_t<32>{0x12345678}.next(), 2274908837u);
}
