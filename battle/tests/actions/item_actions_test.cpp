// Refining and appending to the user's equipment, forgetting identified
// items, and the evaluator of forgetting.
#include "battle/actions/item_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/acts/act_suborders.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/logic/logic_config.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/condition_test_support.h"
#include "battle/tests/item_test_support.h"
#include "data/items/item_labels.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace data = vessik::data;
using row_t = battle_test::condition_row_t;

constexpr std::int32_t kSword = 0x21000070;   // kind 7
constexpr std::int32_t kShield = 0x21000071;  // kind 8
constexpr std::int32_t kHerb = 0x21000020;    // kind 6, may be forgotten
constexpr std::int32_t kMap = 0x21000021;     // kind 6, always identified
// Worn pieces carry this id as their owner, which is how the actions tell the user's equipment
// from another's. Text 300 names the unit "Imp".
constexpr std::int32_t kOwner = 300;          // the test units' record id
constexpr std::uint32_t kKnown = data::kItemIdentified;
constexpr std::uint32_t kUnknown = data::kItemUnidentified;
// Worn equipment counts as identified too, so Known lists it beside the identified herbs and maps.
constexpr std::uint32_t kWorn = data::kItemEquipment | data::kItemIdentified;

// The actions work on the belongings in the shared data store, not on anything held by the
// fixture. Each test fills that list, builds a use with its own act, runs the action and reads the
// list back together with the act's lines.
class ItemActionsTest : public battle_test::ConditionTest {
protected:
    void SetUp() override {
        ConditionTest::SetUp();
        // The store is shared beyond this fixture, so the list found here is put back in TearDown;
        // otherwise the swords and herbs of one test would reach the next.
        saved_items_ = data::sections().items.get();
        // Unit 302 differs from unit 300 by its flags70, and the tests use it as the object. The
        // herb and the map differ by flags68 alone: the map has it set and is never forgotten.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 302\nkind 1\nsize 1\nbase_stat[0] 20\nflags70 2\n"
            "record\nid 0x21000070\nkind 7\nflags68 1\n"
            "record\nid 0x21000071\nkind 8\nflags68 1\n"
            "record\nid 0x21000020\nkind 6\nequip_type 99\n"
            "record\nid 0x21000021\nkind 6\nequip_type 99\nflags68 1\n");
        // Names are looked up by the id in decimal: 0x21000070 is 553648240, so the sword's name
        // stands under that key.
        Texts(R"({"2": {"81": "<item> is sealed", "99": "<item> +<num>", "100": "<item> marked",
                        "101": "<item> became <item2>", "103": "<unit> forgets"},
                  "1": {"300": "Imp", "553648240": "Sword", "553648241": "Shield",
                        "553648160": "Herb", "553648161": "Map"}})");
        Open();
    }
    void TearDown() override {
        data::sections().items.change() = saved_items_;
        ConditionTest::TearDown();
    }

    static data::item_t Item(std::int32_t id, std::uint32_t flags, std::int32_t count_or_owner,
                             std::int32_t refinement = 0) {
        // One field serves two purposes: for worn pieces it holds the owner's record id, for herbs
        // and maps the count. The forgetting tests also use distinct counts to tell equal herbs
        // apart.
        data::item_t item = battle_test::ItemOf(id, flags, count_or_owner);
        // The refinement goes into extra, and modifier() reads it back in the checks.
        item.extra = static_cast<std::uint32_t>(refinement);
        return item;
    }
    static void Belongings(std::vector<data::item_t> items) {
        // The whole list is replaced, so a case starts from exactly these items and nothing is
        // left from the case before.
        data::sections().items.change() = {std::move(items), 40};
    }
    static const std::vector<data::item_t>& Belongings() {
        return data::sections().items.get().items;
    }
    // The ids of the belongings still identified, in list order.
    static std::vector<std::int32_t> Known() {
        std::vector<std::int32_t> ids;
        for (const auto& item : Belongings())
            if (!item.is_unidentified()) ids.push_back(item.id);
        return ids;
    }
    static std::size_t CountUnknown() {
        std::size_t n = 0;
        for (const auto& item : Belongings()) n += item.is_unidentified() ? 1 : 0;
        return n;
    }
    static row_t Row(std::int32_t kind, std::int32_t p0, std::int32_t p1,
                     std::int32_t p2 = INT32_MIN) {
        // The row's parameters count from 0 here: p0 goes in through the constructor, p1 and p2
        // through param. A p2 not given is the smallest 32-bit integer.
        return row_t(kind, p0, battle_test::kNoChance, battle_test::kNoChance)
            .param(1, p1)
            .param(2, p2);
    }

private:
    data::item_list_value_t saved_items_;
};

TEST_F(ItemActionsTest, RefinementRaisesTheFirstMatchingPieceUpToTheCap) {
    // The line reports the real gain and not the amount asked for: 95 raised by 10 would be 105,
    // stops at 99 and is announced as +4.
    const struct {
        const char* name;
        const char* cap;  // btConfig integer 10; null: absent
        std::int32_t before, amount, after;
        std::vector<std::string> lines;
    } cases[] = {
        {"the default cap is 99", nullptr, 95, 10, 99, {"+4"}},
        {"a configured cap", "12", 10, 5, 12, {"+2"}},
        {"below the cap", "12", 3, 5, 8, {"+5"}},
        {"at the cap nothing is said", nullptr, 99, 1, 99, {}},
    };
    const auto user = Unit(0x01, 1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The configuration is set in both branches, because a cap of 12 left from an earlier case
        // would spoil those that expect the default.
        if (c.cap != nullptr)
            Config({{10, data_test::Int(std::stoi(c.cap))}});
        else
            Config({});
        // Only the user's first sword: not the shield, not another's sword.
        Belongings({Item(kShield, kWorn, kOwner), Item(kSword, kWorn, 301, 0),
                    Item(kSword, kWorn, kOwner, c.before), Item(kSword, kWorn, kOwner, 0)});
        // The last parameter, 7, asks for kind 7. The shield at index 0 is kind 8 and the sword at
        // index 1 belongs to 301, so index 2 is the first match.
        battle_test::condition_use_t<logic::refine_t> use(*system_, user, user,
                                                          Row(14, c.amount, 7));
        logic::target_list_t targets;
        // A piece already at the cap still counts as a match: the result is true although nothing
        // changes and no line is queued.
        EXPECT_TRUE(use.action.global_before_compute(targets));
        EXPECT_EQ(Belongings()[2].modifier(), c.after);
        EXPECT_EQ(Belongings()[0].modifier(), 0);
        EXPECT_EQ(Belongings()[1].modifier(), 0);
        // The second sword of the same owner stays at 0, since refinement stops at the first
        // match.
        EXPECT_EQ(Belongings()[3].modifier(), 0);
        std::vector<std::string> expected;
        const std::string label = [&] {
            // The expected label is built from a separate item with the refinement before the use.
            // Narrowing it character by character works as long as the label is plain ASCII.
            const std::wstring wide = data::item_label_with_count(Item(kSword, kWorn, 0, c.before));
            return std::string(wide.begin(), wide.end());
        }();
        for (const auto& number : c.lines) expected.push_back(label + " " + number);
        EXPECT_EQ(battle_test::SubOrderLines<4>(use.act), expected)
            << "the label is taken before the change";
    }
}

TEST_F(ItemActionsTest, RefinementWithoutAMatchingPieceIsFalse) {
    const auto user = Unit(0x01, 1, 1);
    // One sword belongs to 301 and the other has owner 0. Neither is the user's, so a piece
    // without an owner is not taken as a match.
    Belongings({Item(kSword, kWorn, 301), Item(kSword, kWorn, 0)});
    battle_test::condition_use_t<logic::refine_t> use(*system_, user, user, Row(14, 3, 7));
    logic::target_list_t targets;
    EXPECT_FALSE(use.action.global_before_compute(targets));
    EXPECT_TRUE(battle_test::SubOrderLines<4>(use.act).empty());
}

TEST_F(ItemActionsTest, EveryWeaponTheUserWearsTakesTheAppend) {
    const auto user = Unit(0x01, 1, 1);
    // Indexes 0 and 3 are the user's swords. Both must change, unlike refinement, which would stop
    // at index 0.
    Belongings({Item(kSword, kWorn, kOwner), Item(kShield, kWorn, kOwner), Item(kSword, kWorn, 301),
                Item(kSword, kWorn, kOwner)});
    battle_test::condition_use_t<logic::append_t> use(*system_, user, user, Row(15, 3, 1));
    logic::target_list_t targets;
    EXPECT_TRUE(use.action.global_before_compute(targets));
    // The appends were empty before, so the new one lands in the first slot.
    EXPECT_EQ(Belongings()[0].append[0], 3);
    EXPECT_EQ(Belongings()[3].append[0], 3);
    EXPECT_EQ(Belongings()[1].append[0], 0) << "not a weapon";
    EXPECT_EQ(Belongings()[2].append[0], 0) << "another's weapon";
    // One line for each sword changed; the pieces passed over add none.
    EXPECT_EQ(battle_test::SubOrderLines<4>(use.act).size(), 2u);
}

TEST_F(ItemActionsTest, AnAppendNamesItsLineByTheAppend) {
    const auto user = Unit(0x01, 1, 1);
    // Append 0x29 seals the piece and uses the text "is sealed"; append 2 uses "became", whose
    // line ends with the "[]" that closes the new name. With act at 0 the use still returns true
    // but says nothing.
    const struct {
        const char* name;
        std::int32_t append, act;
        bool sealed;
        std::size_t lines;
        std::string ending;
    } cases[] = {
        {"a seal", 0x29, 1, true, 1, " is sealed"},
        {"an ordinary append", 2, 1, false, 1, "[]"},
        {"the act switch off", 2, 0, false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Belongings({Item(kSword, kWorn, kOwner)});
        battle_test::condition_use_t<logic::append_t> use(*system_, user, user,
                                                          Row(15, c.append, c.act));
        logic::target_list_t targets;
        EXPECT_TRUE(use.action.global_before_compute(targets));
        // The seal is a flag on the item itself, and ordinary appends must leave it clear.
        EXPECT_EQ((Belongings()[0].flags & data::kItemSealed) != 0, c.sealed);
        const auto lines = battle_test::SubOrderLines<4>(use.act);
        // This stops the test if the count is wrong, so lines[0] below is not read from an empty
        // list.
        ASSERT_EQ(lines.size(), c.lines);
        if (c.lines == 1) {
            EXPECT_TRUE(lines[0].ends_with(c.ending)) << lines[0];
            EXPECT_EQ(lines[0].find("became") != std::string::npos, !c.sealed) << lines[0];
        }
    }
}

TEST_F(ItemActionsTest, FewerThanThreeForgettableItemsAreAllForgotten) {
    const auto user = Unit(0x01, 1, 1);
    // Just the two herb stacks can be forgotten, at indexes 0 and 3. The map and the worn sword do
    // not count towards the three.
    Belongings({Item(kHerb, kKnown, 2), Item(kMap, kKnown, 1), Item(kSword, kWorn, kOwner),
                Item(kHerb, kKnown, 1)});
    // A count of 1 asks for one, but two forgettable items go together.
    battle_test::condition_use_t<logic::forget_item_t> use(*system_, user, user, Row(29, 1, 0, 0));
    // Forgetting runs through apply, once for a hit unit, whereas refining and appending run in
    // global_before_compute.
    EXPECT_TRUE(use.action.apply(use.subject(), use.target));
    EXPECT_EQ(Known(), (std::vector<std::int32_t>{kMap, kSword}));
    // Forgetting swaps the flags: the identified one is cleared and the unidentified one set, so
    // the item never carries both.
    EXPECT_EQ(Belongings()[0].flags & (kKnown | kUnknown), kUnknown);
    EXPECT_EQ(battle_test::SubOrderLines<4>(use.act),
              std::vector<std::string>{"[80ffff]Imp[] forgets"});
}

TEST_F(ItemActionsTest, TheCountSaysHowManyOfThreeOrMoreAreForgotten) {
    const auto user = Unit(0x01, 1, 1);
    // Of five forgettable herbs, -1 means half rounded up, (5 + 1) / 2 = 3, and 9 is cut to the
    // five there are. A count of 0 forgets nothing, yet apply still returns true.
    const struct {
        const char* name;
        std::int32_t count;
        std::size_t forgotten;  // of five
    } cases[] = {
        {"half rounded up", -1, 3},
        {"two", 2, 2},
        {"more than there are", 9, 5},
        {"none", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sixth item is a map and is not one of the five; if it were counted, half would still
        // be 3, so the last check in the loop looks at it directly.
        Belongings({Item(kHerb, kKnown, 1), Item(kHerb, kKnown, 2), Item(kHerb, kKnown, 3),
                    Item(kHerb, kKnown, 4), Item(kHerb, kKnown, 5), Item(kMap, kKnown, 1)});
        battle_test::condition_use_t<logic::forget_item_t> use(*system_, user, user,
                                                               Row(29, c.count, INT32_MIN, 0));
        EXPECT_TRUE(use.action.apply(use.subject(), use.target));
        EXPECT_EQ(CountUnknown(), c.forgotten);
        EXPECT_FALSE(Belongings()[5].is_unidentified()) << "always identified";
    }
}

TEST_F(ItemActionsTest, TheForgottenItemsFollowTheForgettingStream) {
    const auto user = Unit(0x01, 1, 1);
    const auto run = [&](std::uint32_t state) {
        // This 29 is the number of the random stream; the 29 given to Row below is the effect's
        // kind. Setting the state fixes which items are drawn.
        SetStream(29, state);
        Belongings({Item(kHerb, kKnown, 1), Item(kHerb, kKnown, 2), Item(kHerb, kKnown, 3),
                    Item(kHerb, kKnown, 4), Item(kHerb, kKnown, 5), Item(kHerb, kKnown, 6)});
        battle_test::condition_use_t<logic::forget_item_t> use(*system_, user, user,
                                                               Row(29, 3, INT32_MIN, 0));
        EXPECT_TRUE(use.action.apply(use.subject(), use.target));
        std::vector<std::int32_t> forgotten;
        for (const auto& item : Belongings())
            if (item.is_unidentified()) forgotten.push_back(item.count_or_owner);
        // A changed state proves the choice really drew from this stream; without that, two equal
        // results would show nothing.
        EXPECT_NE(Stream(29), state);
        return forgotten;
    };
    const auto first = run(0x1234567);
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(run(0x1234567), first) << "the same stream state forgets the same items";
}

TEST_F(ItemActionsTest, ForgettingNeedsALivingHitPartyUnitThatIsNoObject) {
    const auto party = Unit(0x01, 1, 1);
    const auto foe = Unit(0x0100, 2, 1);
    // Record 302 with the party's 0x01 makes an object on the user's own side, so being an object
    // is the one reason it is refused.
    const auto object = Npc(*system_, 302, 0x01, 3, 1);
    const auto fallen = Unit(0x01, 4, 1);
    // Half a hit point is above zero but still counts as down, so a test for raw_hp > 0 would not
    // do here.
    fallen->raw_hp = 0.5;
    const struct {
        const char* name;
        std::shared_ptr<battle_test::act_unit_double_t> target;
        std::int32_t hit;
    } cases[] = {
        {"not hit", party, 1}, {"an enemy", foe, 2}, {"an object", object, 2}, {"down", fallen, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Belongings({Item(kHerb, kKnown, 1)});
        battle_test::condition_use_t<logic::forget_item_t> use(*system_, party, c.target,
                                                               Row(29, 1, 0, 0));
        // The hit result is set by hand: 2 stands for a hit and 1 for none, so the enemy, the
        // object and the fallen unit are refused for what they are.
        use.subject().hit_result = c.hit;
        // A forgettable herb is at hand in each case, so the refusal comes from the target and not
        // from an empty choice.
        EXPECT_FALSE(use.action.apply(use.subject(), use.target));
        EXPECT_EQ(CountUnknown(), 0u);
    }
}

TEST_F(ItemActionsTest, TheComputerUnitsForgetOnlyWhereThereIsSomethingToForget) {
    const auto party = Unit(0x01, 1, 1);
    const auto foe = Unit(0x0100, 2, 1);
    const auto object = Npc(*system_, 302, 0x01, 3, 1);
    const row_t row = Row(29, 1, 0, 0);
    // With one identified herb, the foe finds the effect useful against a party unit but neutral
    // against a foe or an object.
    Belongings({Item(kHerb, kKnown, 1)});
    EXPECT_EQ(logic::forget_item_evaluate(*foe, *party, row.record(), 0), logic::kVerdictUseful);
    EXPECT_EQ(logic::forget_item_evaluate(*foe, *foe, row.record(), 0), logic::kVerdictNeutral);
    EXPECT_EQ(logic::forget_item_evaluate(*foe, *object, row.record(), 0), logic::kVerdictNeutral);
    // Nothing here can be forgotten: the herb is already unidentified, the map is always
    // identified and the sword is worn. The same party target therefore drops from useful to
    // neutral.
    Belongings({Item(kHerb, kUnknown, 1), Item(kMap, kKnown, 1), Item(kSword, kWorn, kOwner)});
    EXPECT_EQ(logic::forget_item_evaluate(*foe, *party, row.record(), 0), logic::kVerdictNeutral);
}

}  // namespace

// Outputs worked out from the stream's steps by hand: the belongings
// shuffled first (p2 set), then the forgettable ones, then the first two of
// those forgotten.
TEST_F(ItemActionsTest, PinnedForgettingOfTheForgettingStream) {
    const auto user = Unit(0x01, 1, 1);
    // The second shuffle is why the forgotten items need not lead the list: from 0xCAFEBABE the
    // belongings end as 3, 4, 1, 2, 5, yet 2 and 5 are forgotten.
    const struct {
        std::uint32_t state;
        std::vector<std::int32_t> order, forgotten;
        std::uint32_t after;
    } cases[] = {
        {0x12345678, {2, 5, 4, 3, 1}, {2, 5}, 3306712617u},
        {0xCAFEBABE, {3, 4, 1, 2, 5}, {2, 5}, 4115003222u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The starting state must be set before the use, since both shuffles draw from this one
        // stream in turn. Changing the order or the number of draws changes the pinned results.
        SetStream(29, c.state);
        Belongings({Item(kHerb, kKnown, 1), Item(kHerb, kKnown, 2), Item(kHerb, kKnown, 3),
                    Item(kHerb, kKnown, 4), Item(kHerb, kKnown, 5)});
        battle_test::condition_use_t<logic::forget_item_t> use(*system_, user, user,
                                                               Row(29, 2, INT32_MIN, 1));
        EXPECT_TRUE(use.action.apply(use.subject(), use.target));
        std::vector<std::int32_t> order, forgotten;
        for (const auto& item : Belongings()) {
            // The counts 1 to 5 record each herb's place before the shuffle, so reading them in
            // list order gives the new order.
            order.push_back(item.count_or_owner);
            if (item.is_unidentified()) forgotten.push_back(item.count_or_owner);
        }
        // The forgotten counts were collected in the shuffled list's order; sorting makes them
        // comparable with the ascending pairs in the table.
        std::sort(forgotten.begin(), forgotten.end());
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(forgotten, c.forgotten);
        // The final state also pins how many draws were made, which the order and the choice alone
        // might not show.
        EXPECT_EQ(Stream(29), c.after);
    }
}
