// Sweets turn the used item into one of the sweets group, drawn on the
// sweets stream; bombs are laid on free cells apart from each other, and
// their evaluator stops at p3 object units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/actions/bomb_action.h"
#include "battle/actions/sweets_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/ai_evaluation.h"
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
constexpr float kNan = battle_test::kNoChance;

constexpr std::int32_t kCandy = 0x21000090;
constexpr std::int32_t kHerb = 0x21000020;
constexpr std::int32_t kSweetA = 0x21000100;  // the sweets group, in table order
constexpr std::int32_t kSweetB = 0x21000101;
constexpr std::int32_t kSweetC = 0x21000102;
constexpr std::int32_t kBomb = 400;
constexpr std::size_t kSweetsStream = 26;
constexpr std::size_t kBombStream = 27;

// Calls sweets_t and take_bomb_t through global_before_compute directly, over a small record table
// and text table of its own. Tests replace the whole belongings list and set the stream states, so
// each expected draw can be recomputed from a reference engine.
class SweetsBombsTest : public battle_test::ConditionTest {
protected:
    void SetUp() override {
        ConditionTest::SetUp();
        // The belongings live in data::sections(), outside the fixture, so they are kept here
        // before a test replaces them and put back in TearDown. Otherwise one test's items would
        // reach the next.
        saved_items_ = data::sections().items.get();
        // The three sweets differ from the candy and the herb, apart from their ids, only in
        // flags74 2. A further record with that flag would change the modulus 3 that the expected
        // draws below use.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 400\nkind 1\nsize 1\nbase_stat[0] 1\nflags70 2\n"
            "record\nid 0x21000020\nkind 6\nequip_type 99\nflags68 1\n"
            "record\nid 0x21000090\nkind 6\nequip_type 99\nflags68 1\n"
            "record\nid 0x21000100\nkind 6\nequip_type 99\nflags68 1\nflags74 2\n"
            "record\nid 0x21000101\nkind 6\nequip_type 99\nflags68 1\nflags74 2\n"
            "record\nid 0x21000102\nkind 6\nequip_type 99\nflags68 1\nflags74 2\n");
        // The keys under "1" are record ids in decimal: 553648272 is 0x21000090, the candy, and
        // 553648384 to 553648386 are the three sweets. The log line takes its item names from
        // here.
        Texts(R"({"2": {"157": "<unit> lays <str>", "248": "got <item>",
                        "249": "<item> turned into <item2>"},
                  "1": {"400": "Bomb", "553648272": "Candy", "553648384": "Apple",
                        "553648385": "Pear", "553648386": "Plum"}})");
    }
    void TearDown() override {
        data::sections().items.change() = saved_items_;
        ConditionTest::TearDown();
    }
    static data::item_t Item(std::int32_t id, std::int32_t count) {
        return battle_test::ItemOf(id, 0, count);
    }
    static const std::vector<data::item_t>& Belongings() {
        return data::sections().items.get().items;
    }
    // One sweets use of the candy that the use context places at `index`.
    bool Eat(std::int32_t index) {
        const auto user = Unit(0x01, 2, 2);
        battle_test::condition_use_t<logic::sweets_t> use(*system_, user, user,
                                                          row_t(78, 0, kNan, kNan));
        // Id and index are set independently, so a test can pass an index that points at another
        // item or at nothing useful.
        use.use.item_id = kCandy;
        use.use.entry_index = index;
        logic::target_list_t targets;
        const bool done = use.action.global_before_compute(targets);
        // Overwritten on each call, also when the use returns false, so lines_ describes the last
        // use only and an empty list shows that a refused use logged nothing.
        lines_ = battle_test::SubOrderLines<4>(use.act);
        return done;
    }
    // The order matters: a drawn number is used as an index into this list, so it has to match the
    // order in which the action sees the group.
    std::vector<std::int32_t> Group() const { return {kSweetA, kSweetB, kSweetC}; }

    std::vector<std::string> lines_;

private:
    // Filled in SetUp and written back in TearDown, before the base class tears down.
    data::item_list_value_t saved_items_;
};

// The index points at the herb now: the candy is found by its id, keeps its
// place and stack, and becomes the drawn member of the group.
TEST_F(SweetsBombsTest, AStaleIndexFindsTheUsedItemById) {
    Open();
    data::sections().items.change() = {{Item(kHerb, 1), Item(kCandy, 3)}, 20};
    SetStream(kSweetsStream, 0x2468ACE1u);
    // Index 0 holds the herb, while the candy lies at index 1. A use that went by the index alone
    // would turn the wrong item.
    ASSERT_TRUE(Eat(0));
    auto engine = battle_test::Engine32(0x2468ACE1u);
    // The draw drops the lowest bit of the engine's number and takes the rest modulo the group
    // size: a raw 11 gives 5, and 5 % 3 = 2 picks kSweetC.
    const std::int32_t expected = Group()[(engine.next() >> 1) % 3];
    ASSERT_EQ(Belongings().size(), 2u);
    EXPECT_EQ(Belongings()[0].id, kHerb);
    EXPECT_EQ(Belongings()[1].id, expected);
    // The item carries its id and a pointer to its record separately. Both must change together,
    // or the item would show the new id with the candy's data.
    EXPECT_EQ(info::unitinf_t(Belongings()[1].master).id(), expected);
    EXPECT_EQ(Belongings()[1].count_or_owner, 3);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find("Candy"), std::string::npos) << lines_[0];
    EXPECT_NE(lines_[0].find(" turned into "), std::string::npos) << lines_[0];
}

TEST_F(SweetsBombsTest, OneSeedGivesTheSamePairOverTwoUses) {
    Open();
    std::vector<std::vector<std::int32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        data::sections().items.change() = {{Item(kCandy, 1), Item(kCandy, 1)}, 20};
        // Resetting the stream at the start of each run makes the runs comparable. Within a run it
        // is left alone, so the second use continues where the first stopped.
        SetStream(kSweetsStream, 0x13579BDFu);
        ASSERT_TRUE(Eat(0));
        ASSERT_TRUE(Eat(1));
        runs.push_back({Belongings()[0].id, Belongings()[1].id});
    }
    EXPECT_EQ(runs[0], runs[1]);
    // One reference engine stepped twice covers both uses, which also shows that each use takes
    // exactly one step of the stream.
    auto engine = battle_test::Engine32(0x13579BDFu);
    const std::int32_t first = Group()[(engine.next() >> 1) % 3];
    const std::int32_t second = Group()[(engine.next() >> 1) % 3];
    EXPECT_EQ(runs[0], (std::vector<std::int32_t>{first, second}));
}

TEST_F(SweetsBombsTest, WithoutTheItemNothingChanges) {
    Open();
    data::sections().items.change() = {{Item(kHerb, 1)}, 20};
    // The stream is compared as well as the list: a use that finds no item has to give up before
    // drawing, or it would shift the results of later uses.
    const std::uint32_t before = Stream(kSweetsStream);
    EXPECT_FALSE(Eat(0));
    EXPECT_EQ(Belongings()[0].id, kHerb);
    EXPECT_EQ(Stream(kSweetsStream), before);
    EXPECT_TRUE(lines_.empty());
}

// p1 = p2 = 2: two bombs, never inside each other's grown area, one entry
// each in the bomb list, one line; the bomb stream takes one step.
TEST_F(SweetsBombsTest, BombsAreLaidApart) {
    Open();
    const auto user = Unit(0x0100, 7, 5);
    SetStream(kBombStream, 0xCAFEBABEu);
    const row_t row = row_t(45, kBomb, kNan, kNan).param(1, 2).param(2, 2).param(3, 1).param(4, 2);
    battle_test::condition_use_t<logic::take_bomb_t> use(*system_, user, user, row);
    logic::target_list_t targets;
    ASSERT_TRUE(use.action.global_before_compute(targets));
    std::vector<const battle::unit::unit_t*> bombs;
    // Bombs enter the same unit list as the user, so they are told apart by their record id.
    for (const auto& [id, object] : system_->units)
        if (const auto* unit = dynamic_cast<const battle::unit::unit_t*>(object.get());
            unit && unit->current_record().id() == kBomb)
            bombs.push_back(unit);
    ASSERT_EQ(bombs.size(), 2u);
    const auto& a = bombs[0]->area();
    const auto& b = bombs[1]->area();
    // The larger of the two axis distances must be at least 2, which leaves a cell between the
    // bombs. Bombs at (5, 5) and (6, 6) give 1 and fail, (5, 5) and (7, 5) give 2 and pass.
    EXPECT_GE(std::max(std::abs(a.x0 - b.x0), std::abs(a.y0 - b.y0)), 2);
    ASSERT_NE(use.act.scatter_rec, nullptr);
    EXPECT_EQ(use.act.scatter_rec->entries.size(), 2u);
    EXPECT_EQ(battle_test::SubOrderLines<4>(use.act).size(), 1u);
    // Two bombs were laid, yet the stream is expected exactly one step on, so its later draws do
    // not depend on how many bombs came.
    auto engine = battle_test::Engine32(0xCAFEBABEu);
    engine.next();
    EXPECT_EQ(Stream(kBombStream), engine.x);
    EXPECT_EQ(logic::take_bomb_evaluate(*user, *user, row.record(), 0), logic::kVerdictNeutral)
        << "two object units are more than p3";
    // The same two object units against a limit of 2 still count as useful: the evaluator turns
    // neutral only above p3, not at it.
    const row_t roomy = row_t(45, kBomb, kNan, kNan).param(3, 2);
    EXPECT_EQ(logic::take_bomb_evaluate(*user, *user, roomy.record(), 0), logic::kVerdictUseful);
}

// A floor too small to offer spawn cells takes no bomb and logs nothing.
TEST_F(SweetsBombsTest, WithoutFreeCellsNoBombComesAndNoLine) {
    system_ = &FloorAt({"#####", "#111#", "#111#", "#####"}, 1001, 3);
    const auto user = Unit(0x0100, 1, 1);
    const row_t row = row_t(45, kBomb, kNan, kNan).param(1, 2).param(2, 2).param(4, 1);
    battle_test::condition_use_t<logic::take_bomb_t> use(*system_, user, user, row);
    logic::target_list_t targets;
    // The result is true although nothing was laid, so it cannot tell whether bombs came. The bomb
    // list, which stays null, shows that.
    EXPECT_TRUE(use.action.global_before_compute(targets));
    EXPECT_EQ(use.act.scatter_rec, nullptr);
    EXPECT_TRUE(battle_test::SubOrderLines<4>(use.act).empty());
}

}  // namespace
