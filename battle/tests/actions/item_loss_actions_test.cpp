// The item-loss actions: carried items scattered around a struck party
// member (and lost where no cell is left), fragile pieces breaking on the
// breakage stream, equipment dropped onto the member's cell or over the
// floor by rings, and equipment taken off by slot.
#include "battle/actions/item_loss_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "battle/acts/act_suborders.h"
#include "battle/damage/hit_tests.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/condition_test_support.h"
#include "battle/tests/item_test_support.h"
#include "battle/units/enemy_unit.h"
#include "data/save/data_store.h"
#include "data/tests/data_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
namespace data = vessik::data;
using row_t = battle_test::condition_row_t;
constexpr float kNan = battle_test::kNoChance;

constexpr std::int32_t kHerb = 0x21000090;
constexpr std::int32_t kBread = 0x21000091;
constexpr std::int32_t kRope = 0x21000092;
constexpr std::int32_t kLamp = 0x21000093;
// The breaking tests need the id the action itself treats as fragile. SetUp writes the record as
// 0x21000061 and the name "Vase" under 553648225, the same number in decimal, so both literals
// must follow this constant if it changes.
constexpr std::int32_t kVase = logic::kFragileItem;
constexpr std::int32_t kSword = 0x21000094;   // kind 7
constexpr std::int32_t kShield = 0x21000095;  // kind 8
constexpr std::int32_t kRing = 0x21000096;    // kind 9
constexpr std::int32_t kKeeper = 0x24000090;  // passive 12
// A piece counts as worn when its count_or_owner holds the record id of the unit wearing it, so
// Worn() pieces match the units made by Member() without naming one.
constexpr std::int32_t kOwner = 300;          // the enemy kind the fixture's units are

// A test fills the carried items with Belongings(), builds a row with Drop() or Equip(), runs the
// action through a condition_use_t, then compares what is left in Ids() or Belongings() with what
// lies in FloorItems(). The carried items live in the global data sections, not in the fixture, so
// they are saved and put back around each test.
class ItemLossTest : public battle_test::ConditionTest {
protected:
    void SetUp() override {
        ConditionTest::SetUp();
        // Taken before a test can replace the list; TearDown writes this copy back, so one test's
        // items don't leak into the next.
        saved_items_ = data::sections().items.get();
        // Loose goods are kind 6 and the vase kind 10. The three equipment records take kinds 7, 8
        // and 9 in a row, matching the first, second and third bits of a slot mask.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 0x21000090\nkind 6\nsize 1\n"
            "record\nid 0x21000091\nkind 6\nsize 1\n"
            "record\nid 0x21000092\nkind 6\nsize 1\n"
            "record\nid 0x21000093\nkind 6\nsize 1\n"
            "record\nid 0x21000061\nkind 10\nsize 1\n"
            "record\nid 0x21000094\nkind 7\nsize 1\n"
            "record\nid 0x21000095\nkind 8\nsize 1\n"
            "record\nid 0x21000096\nkind 9\nsize 1\n");
        // The keeper id needs a record in both tables: the condition that Give() puts on a unit,
        // and the passive of kind 12 found under the same id.
        WriteRecords("table btCondition\nrecord\nid 0x24000090\n");
        WriteRecords("table btPassive\nrecord\nid 0x24000090\nkind 12\n");
        // Group 2 holds the line templates and group 1 the names that fill them, keyed by decimal
        // id: 553648273 is 0x21000091, the bread. An inserted name comes out wrapped in colour
        // marks, which the expected lines below include.
        Texts(R"({"2": {"104": "<unit> drops things", "221": "<item> flies off",
                        "228": "<item> comes off", "246": "<item> broke",
                        "247": "<num> of <item> broke"},
                  "1": {"300": "Imp", "553648273": "Bread", "553648225": "Vase"}})");
    }
    void TearDown() override {
        data::sections().items.change() = saved_items_;
        ConditionTest::TearDown();
    }

    static data::item_t Item(std::int32_t id, std::int32_t count) {
        return battle_test::ItemOf(id, 0, count);
    }
    // For equipment count_or_owner means the wearer, not an amount, so the owner goes in through
    // Item()'s count. An owner of 0 makes a piece that is carried but not worn.
    static data::item_t Worn(std::int32_t id, std::int32_t owner = kOwner) {
        data::item_t item = Item(id, owner);
        item.flags = data::kItemEquipment;
        return item;
    }
    static void Belongings(std::vector<data::item_t> items) {
        data::sections().items.change() = {std::move(items), 20};
    }
    // Refers to the live list, so a read after the action sees its result. The elements move when
    // the action removes one, so index it afresh.
    static const std::vector<data::item_t>& Belongings() {
        return data::sections().items.get().items;
    }
    // Keeps the list's order, so comparing with an expected vector checks the order as well as the
    // contents.
    static std::vector<std::int32_t> Ids() {
        std::vector<std::int32_t> ids;
        for (const auto& item : Belongings()) ids.push_back(item.id);
        return ids;
    }
    // The floor items by cell order of the index.
    std::vector<const unit::litem_t*> FloorItems() const {
        // The pointers are borrowed from system_->lowers, which owns the objects; clearing that
        // index leaves them dangling. The cast passes over objects on the floor that are not
        // items.
        std::vector<const unit::litem_t*> items;
        for (const auto& [cell, object] : system_->lowers)
            if (const auto* item = dynamic_cast<const unit::litem_t*>(object.get()))
                items.push_back(item);
        return items;
    }
    std::shared_ptr<battle_test::act_unit_double_t> Member(int x = 4, int y = 3) {
        return Unit(0x01, x, y);
    }
    // p1 limits how many items land on the floor, with 0 for no limit; p3 picks the hit result
    // when a passive of kind 12 keeps the items. Parameters count from zero, so p3 is param(2).
    static row_t Drop(std::int32_t p1, std::int32_t p2 = 0, std::int32_t p3 = 0) {
        row_t row(32, p1, kNan, kNan);
        row.param(1, p2).param(2, p3);
        return row;
    }
    // Serves both equipment actions: kind 68 drops pieces and kind 70 takes them off. Bit n of
    // slots selects slot n, counted from zero. For kind 68, p2 of 0 drops onto the member's own
    // cell and 1 scatters around it.
    static row_t Equip(std::int32_t kind, std::int32_t slots, std::int32_t p2, float chance) {
        row_t row(kind, slots, chance, kNan);
        row.param(1, p2).param(2, 0);
        return row;
    }

private:
    data::item_list_value_t saved_items_;
};

TEST_F(ItemLossTest, PassiveTwelveKeepsEverythingAndBlocksWhenParameterThreeIsZero) {
    Open();
    // Both rows leave the items alone and make apply return false; they differ in the hit result,
    // 1 (blocked) for p3 of 0 and 2 for p3 of 1.
    const struct {
        std::int32_t p3;
        std::int32_t result;
    } cases[] = {{0, 1}, {1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p3);
        Belongings({Item(kHerb, 1), Item(kBread, 2)});
        const auto member = Member();
        Give(*member, kKeeper);
        battle_test::condition_use_t<logic::drop_items_t> use(*system_, member, member,
                                                              Drop(0, 0, c.p3));
        EXPECT_FALSE(use.action.apply(use.subject(), use.target));
        EXPECT_EQ(use.subject().hit_result, c.result);
        EXPECT_EQ(Belongings().size(), 2u);
        EXPECT_TRUE(system_->lowers.empty());
        // The next round puts a new member on the same cell, so this one has to leave the floor
        // first.
        system_->units.erase(member->id());
    }
}

TEST_F(ItemLossTest, ParameterOneZeroDropsEveryItemThatIsNotWorn) {
    Open();
    // The sword is worn by the member's kind and stays. The shield is equipment too, but with
    // owner 0 nobody wears it, so it falls with the herb and the bread: three items on the floor.
    Belongings({Item(kHerb, 1), Worn(kSword), Item(kBread, 2), Worn(kShield, 0)});
    const auto member = Member();
    battle_test::condition_use_t<logic::drop_items_t> use(*system_, member, member, Drop(0));
    EXPECT_TRUE(use.action.apply(use.subject(), use.target));
    EXPECT_EQ(Ids(), std::vector<std::int32_t>{kSword});
    EXPECT_EQ(FloorItems().size(), 3u);
    // The scatter looks for cells around the member and leaves the member's own cell out.
    for (const auto* item : FloorItems()) EXPECT_NE(item->cell(), (unit::cell_t{4, 3}));
    ASSERT_NE(use.act.scatter_rec, nullptr);
    EXPECT_EQ(use.act.scatter_rec->entries.size(), 3u);
    // The three items share a single line, which names the unit and not the goods.
    EXPECT_EQ(battle_test::SubOrderLines<4>(use.act),
              std::vector<std::string>{"[80ffff]Imp[] drops things"});
}

// A room of one cell: the search never finds a place, so every item is
// lost and none of them counts against the limit of one.
TEST_F(ItemLossTest, AnItemWithNoCellIsLostWithoutCountingAgainstTheLimit) {
    system_ = &FloorAt({"#####", "#1###", "#####"}, 1001, 3);
    // Two items against a limit of one: had the lost herb or bread used up the limit, the other
    // would still be carried.
    Belongings({Item(kHerb, 1), Item(kBread, 1)});
    const auto member = Member(1, 1);
    battle_test::condition_use_t<logic::drop_items_t> use(*system_, member, member, Drop(1));
    EXPECT_TRUE(use.action.apply(use.subject(), use.target));
    EXPECT_TRUE(Belongings().empty());
    EXPECT_TRUE(FloorItems().empty());
}

// With a limit of one, the item dropped is the first of the order the
// scatter stream deals: i from 1 to n - 1 swaps with j = d mod (i + 1), d
// the stream's next state shifted right by one.
TEST_F(ItemLossTest, TheScatterStreamDealsTheOrder) {
    Open();
    const std::vector<std::int32_t> ids = {kHerb, kBread, kRope, kLamp};
    for (const std::uint32_t seed : {0x2468ACE1u, 0x0BADF00Du, 0x13579BDFu}) {
        SCOPED_TRACE(seed);
        // Items left from the previous seed would break the count of one below.
        system_->lowers.clear();
        Belongings({Item(kHerb, 1), Item(kBread, 1), Item(kRope, 1), Item(kLamp, 1)});
        SetStream(logic::kScatterStream, seed);
        std::vector<std::int32_t> order = {0, 1, 2, 3};
        auto engine = battle_test::Engine32(seed);
        for (std::uint32_t i = 1; i < order.size(); ++i) {
            std::uint32_t d = engine.next() >> 1;
            // Redraws a value from the incomplete last block, which would favour low remainders.
            // For i = 2 the divisor is 3 and 0x7FFFFFFF / 3 is 715827882, so d of 2147483646 or
            // more is drawn again. For i = 1 and i = 3 the range divides evenly, the second
            // condition is false and nothing is redrawn.
            while (d / (i + 1) >= 0x7FFFFFFFu / (i + 1) && 0x7FFFFFFFu % (i + 1) != i)
                d = engine.next() >> 1;
            std::swap(order[i], order[d % (i + 1)]);
        }
        const auto member = Member();
        battle_test::condition_use_t<logic::drop_items_t> use(*system_, member, member, Drop(1));
        EXPECT_TRUE(use.action.apply(use.subject(), use.target));
        ASSERT_EQ(FloorItems().size(), 1u);
        EXPECT_EQ(FloorItems()[0]->item.id, ids[static_cast<std::size_t>(order[0])]);
        EXPECT_EQ(Belongings().size(), 3u);
        // Equal states show that the action drew exactly as many numbers as this model, redraws
        // included, and nothing more from the stream.
        EXPECT_EQ(Stream(logic::kScatterStream), engine.x);
        system_->units.erase(member->id());
    }
}

TEST_F(ItemLossTest, TwoPiecesOfAStackOfThreeBreak) {
    // 226 is the chance that a stack breaks at all; 227, 228 and 229 are the weights of losing
    // one, two or three pieces. With weight on 228 alone, two pieces break whatever the stream
    // gives.
    Config({{226, data_test::Double(1.0)},
            {227, data_test::Double(0.0)},
            {228, data_test::Double(1.0)},
            {229, data_test::Double(0.0)}});
    Open();
    Belongings({Item(kVase, 3)});
    SetStream(logic::kBreakageStream, 0x2468ACE1u);
    const auto member = Member();
    battle_test::condition_use_t<logic::drop_items_t> use(*system_, member, member, Drop(0));
    EXPECT_TRUE(use.action.apply(use.subject(), use.target));
    // A certain chance draws nothing, the weighted count takes two steps
    // (one uniform real) and the shuffle's copy one more.
    auto engine = battle_test::Engine32(0x2468ACE1u);
    engine.discard(3);
    EXPECT_EQ(Stream(logic::kBreakageStream), engine.x);
    ASSERT_EQ(FloorItems().size(), 1u);
    // Three pieces less the two broken leave one, which still lands on the floor as an ordinary
    // item.
    EXPECT_EQ(FloorItems()[0]->item.count_or_owner, 1);
    ASSERT_NE(use.act.scatter_rec, nullptr);
    ASSERT_EQ(use.act.scatter_rec->entries.size(), 1u);
    const auto& entry = use.act.scatter_rec->entries[0];
    EXPECT_EQ(entry.kind, 1);
    EXPECT_EQ(std::string(entry.log_line.c_str()), "2 of [ffff40]Vase[] broke");
}

TEST_F(ItemLossTest, TheBreakageCountFollowsItsChanceAndWeights) {
    // The drawn number is cut to the pieces there are: three drawn from a stack of 2 breaks 2. An
    // empty stack breaks none even at a certain chance, and when all three weights are 0 the count
    // is 1.
    const struct {
        const char* name;
        double chance, one, two, three;
        std::int32_t units, broken;
    } cases[] = {
        {"no pieces", 1.0, 1.0, 0.0, 0.0, 0, 0},
        {"chance 0", 0.0, 1.0, 0.0, 0.0, 3, 0},
        {"one piece", 1.0, 0.0, 0.0, 1.0, 1, 1},
        {"three drawn", 1.0, 0.0, 0.0, 1.0, 5, 3},
        {"three cut to the pieces", 1.0, 0.0, 0.0, 1.0, 2, 2},
        {"no weights", 1.0, 0.0, 0.0, 0.0, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config({{226, data_test::Double(c.chance)},
                {227, data_test::Double(c.one)},
                {228, data_test::Double(c.two)},
                {229, data_test::Double(c.three)}});
        EXPECT_EQ(logic::breakage_count(c.units), c.broken);
    }
}

TEST_F(ItemLossTest, OwnCellModeDropsOnePieceAtMost) {
    Open();
    Belongings({Worn(kSword), Worn(kShield)});
    const auto member = Member();
    const auto npc = Unit(unit::kOrdinaryEnemyFlag, 6, 3);
    // Mask 3 is binary 11, so the sword's and the shield's slots both qualify, yet with p2 of 0
    // one piece falls. The shield is the one that goes.
    battle_test::condition_use_t<logic::drop_equip_t> use(*system_, npc, member,
                                                          Equip(68, 3, 0, kNan));
    // This action works from the whole target list before the per-target step, so the member is
    // passed in a list and not through apply().
    logic::target_list_t targets;
    targets.push_back(std::make_unique<logic::participant_t>(member));
    EXPECT_TRUE(use.action.global_before_compute(targets));
    ASSERT_EQ(FloorItems().size(), 1u);
    EXPECT_EQ(FloorItems()[0]->item.id, kShield);
    EXPECT_EQ(FloorItems()[0]->cell(), (unit::cell_t{4, 3}));
    EXPECT_EQ(Ids(), std::vector<std::int32_t>{kSword});
    // The piece that was not dropped stays worn; being selected by the mask doesn't unequip it.
    EXPECT_EQ(Belongings()[0].count_or_owner, kOwner);
    EXPECT_NE(dynamic_cast<const act::drop_items_t*>(use.act.suborders.front().get()), nullptr);
    EXPECT_NE(dynamic_cast<const act::discard_object_t<4>*>(use.act.suborders.back().get()),
              nullptr);
    EXPECT_EQ(battle_test::SubOrderLines<4>(use.act).size(), 1u);
}

// A user without a computer controller (a party member's own use) keeps
// the cells of a ring in grid order; a computer user's pieces land in the
// nearest ring all the same.
TEST_F(ItemLossTest, ScatteredPiecesFillTheNearestRingFirst) {
    Open();
    const auto member = Member();
    const auto party_user = AddUnit(*system_, kPlayerKind, 7, 5, 0x01);
    const auto npc = Unit(unit::kOrdinaryEnemyFlag, 7, 1);
    for (const bool party : {true, false}) {
        SCOPED_TRACE(party);
        // Both rounds aim at the same ring, so the first round's pieces must be off it.
        system_->lowers.clear();
        Belongings({Worn(kSword), Worn(kShield)});
        const std::shared_ptr<unit::unit_t> user =
            party ? std::shared_ptr<unit::unit_t>(party_user) : npc;
        battle_test::condition_use_t<logic::drop_equip_t> use(*system_, user, member,
                                                              Equip(68, 3, 1, kNan));
        logic::target_list_t targets;
        targets.push_back(std::make_unique<logic::participant_t>(member));
        EXPECT_TRUE(use.action.global_before_compute(targets));
        EXPECT_TRUE(Belongings().empty());
        std::map<std::int32_t, unit::cell_t> cells;
        for (const auto* item : FloorItems()) cells[item->item.id] = item->cell();
        ASSERT_EQ(cells.size(), 2u);
        // Grid order starts at the top left of the ring around (4, 3): the shield, placed first,
        // gets (3, 2) and the sword (4, 2). For the computer user just the distance is checked.
        if (party) {
            EXPECT_EQ(cells[kShield], (unit::cell_t{3, 2}));
            EXPECT_EQ(cells[kSword], (unit::cell_t{4, 2}));
        }
        // Ring distance is the larger of the two axis distances: (3, 2) is 1 away from (4, 3),
        // diagonals included, while (6, 3) would be 2.
        for (const auto& [id, cell] : cells)
            EXPECT_EQ(std::max(std::abs(cell.x - 4), std::abs(cell.y - 3)), 1) << id;
        EXPECT_EQ(battle_test::SubOrderLines<4>(use.act).size(), 2u);
    }
}

TEST_F(ItemLossTest, SlotMaskFiveTakesOffTheFirstAndThirdSlots) {
    Open();
    Belongings({Worn(kSword), Worn(kShield), Worn(kRing)});
    const auto member = Member();
    // Mask 5 is binary 101: bit 0 is the sword's slot and bit 2 the ring's, while bit 1, the
    // shield's, is clear.
    battle_test::condition_use_t<logic::unequip_t> use(*system_, member, member,
                                                       Equip(70, 5, 0, kNan));
    EXPECT_TRUE(use.action.apply(use.subject(), use.target));
    // Taking a piece off sets its owner to 0 and leaves it among the belongings, so the indexes
    // still match the list as it was filled.
    EXPECT_EQ(Belongings()[0].count_or_owner, 0);
    EXPECT_EQ(Belongings()[1].count_or_owner, kOwner);
    EXPECT_EQ(Belongings()[2].count_or_owner, 0);
    EXPECT_EQ(battle_test::SubOrderLines<4>(use.act).size(), 2u);
}

}  // namespace
