/*
 * Exercises the camp's io object with no battle running: battle questions answer false, null or a
 * neutral value, battle actions answer kNothing, and the rest works on item lists and stored game
 * data. SetUp writes the master tables first, since the items and stats are looked up there. A
 * test then fills either the stored belongings in data::sections() or the fixture's own list,
 * calls io and reads the same storage back. Variable 0 names the player, so the equip test sets it
 * before asking anything.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camp/io/camp_io.h"
#include "data/items/item_list.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "data/tests/item_test_support.h"

namespace {

using namespace vessik;
using namespace item_test;

class CampIoTest : public ItemTest {
protected:
    void SetUp() override {
        // The btUnit bytes hold the item masters as well as the hero, so the sword, potion and
        // ring resolve beside the stat record. Offset 52 is not written, which is where the third
        // stat's 0 comes from.
        ItemTest::SetUp();
        // The hero's base stats: 12.9, -0.5, 0 and 3.99, without growth.
        WriteTable("btUnit", 76,
                   ItemMasters() +
                       Unit(kStatHero, 1, 1).F32(44, 12.9f).F32(48, -0.5f).F32(56, 3.99f).bytes());
        WriteTable("btLevel", 12, Levels());
    }

    static constexpr std::int32_t kStatHero = 7;
    camp::camp_io_t io;
    data::item_list_value_t value;
    // Works directly on value, so tests fill value.items and read the outcome there. It has to be
    // declared after value, because members are initialised in declaration order.
    data::item_list_t list{value};
};

TEST_F(CampIoTest, BattleOnlyOperationsAnswerNotAvailable) {
    const data::item_t potion = Make(kPotion);
    // Starts true so that an action clearing it would show in the last expectation.
    bool sound = true;
    const inputter::state_t state;
    EXPECT_FALSE(io.in_battle());
    EXPECT_TRUE(io.around_player().items.empty());
    EXPECT_TRUE(io.around_player().objects.empty());
    // These two flags answer true outside battle, unlike the checks gathered below.
    EXPECT_TRUE(io.status_flag());
    EXPECT_TRUE(io.battle_flag_b());
    EXPECT_EQ(io.interface(), nullptr);
    EXPECT_EQ(io.squeeze_youkai(), nullptr);
    EXPECT_EQ(io.time_scale(), 1.0f);
    // The braces run every check before the first comparison, so a failure says that some check
    // answered true but not which.
    for (const bool check :
         {io.is_unit_alive(kHero), io.has_player(), io.can_summon(kOther), io.can_throw(0, 0),
          io.can_use_on(0, 1), io.can_place(0, false), io.can_drop(0),
          io.can_use_floor_item(potion), io.can_throw_floor_item(potion),
          io.can_pick_up_and_equip(potion), io.can_pick_up(potion), io.can_exchange_belonging(0),
          io.can_exchange_floor_item(potion), io.can_act_on_object(nullptr),
          io.can_use_skill(info::skillinf_t()), io.is_known(info::skillinf_t())})
        EXPECT_FALSE(check);
    for (const std::int32_t action :
         {io.use_skill(info::skillinf_t(), 0), io.use_skill_as(info::skillinf_t(), 0, 0),
          io.use_item_on(0, 0, 0), io.attack(info::skillinf_t(), 0),
          io.use_item_in_battle(0, state, 0), io.use_item_by_player(0, 0, 0),
          io.drop_item(0, sound), io.use_from_menu(potion, state, nullptr, nullptr),
          io.throw_from_menu(potion, sound, state, 0),
          io.use_skill_from_menu(data::item_t{}, 0, state),
          io.pick_up_and_equip(potion, sound, state), io.pick_up(potion, sound),
          io.exchange_from_menu(potion, sound, 0), io.act_on_object(nullptr),
          io.request(state, true)})
        EXPECT_EQ(action, camp::result::kNothing);
    EXPECT_TRUE(sound) << "a refused action leaves the caller's sound";
}

TEST_F(CampIoTest, PlayerAndGaugesReadTheStoredGameData) {
    EXPECT_EQ(io.player_id(), 0) << "no variables";
    EXPECT_EQ(io.gauge().maximum, 0);
    data::set_ivalue(0, kHero);
    // Index 13 becomes the last variable, so one at index 14 is still absent. The gauge then
    // answers 0 for both its numbers, although 30 is already stored.
    data::set_ivalue(13, 30);
    EXPECT_EQ(io.player_id(), kHero);
    EXPECT_EQ(io.gauge().maximum, 0) << "14 variables: no maximum yet";
    EXPECT_EQ(io.gauge().current, 0);
}

TEST_F(CampIoTest, StatsAreTruncatedTowardZero) {
    const camp::stat_result_t stats = io.stats_for(kStatHero, nullptr, true, 0);
    // 12.9 gives 12 and 3.99 gives 3, where rounding would give 13 and 4; -0.5 gives 0, where
    // rounding down would give -1.
    EXPECT_EQ(stats.value, (std::array<std::int32_t, 4>{12, 0, 0, 3}));
    EXPECT_EQ(stats.change, (std::array<std::int32_t, 4>{}));
    EXPECT_EQ(io.stats_for(0x7777, nullptr, true, 0).value, (std::array<std::int32_t, 4>{}))
        << "no character record: zeros";
}

TEST_F(CampIoTest, EquipmentTextsNameTheWornPiecesAndMarkThePreview) {
    data::item_t sword = Make(kSword);
    sword.extra = 2;
    // For equipment this field holds the wearer's id, not a count; that is how stats_for finds the
    // pieces of a unit.
    sword.count_or_owner = kHero;
    data::item_t ring = Make(kRing);
    ring.count_or_owner = kHero;
    data::sections().items.get().items = {sword, ring};
    data::item_t preview = Make(kSword);
    preview.extra = 5;

    const camp::stat_result_t plain = io.stats_for(kHero, nullptr, true, 0);
    EXPECT_FALSE(plain.equipment[0].empty());
    EXPECT_TRUE(plain.equipment[1].empty()) << "no shield worn";
    EXPECT_FALSE(plain.equipment[2].empty());

    const camp::stat_result_t marked = io.stats_for(kHero, &preview, true, 0xFF10A0FFu);
    // The text shows the previewed +5 in place of the worn +2. The colour tag takes the low 24
    // bits, so 0xFF10A0FF becomes 10a0ff without its top byte, and [] closes it.
    EXPECT_TRUE(std::string(marked.equipment[0].c_str()).ends_with(" [10a0ff]+5[]"))
        << marked.equipment[0].c_str();
    // A sword preview changes the weapon slot alone; the ring's text stays as worn.
    EXPECT_EQ(std::string(marked.equipment[2].c_str()), plain.equipment[2].c_str());
    // The colour counts only with the flag.
    EXPECT_EQ(std::string(io.stats_for(kHero, &preview, false, 0xFF10A0FFu).equipment[0].c_str()),
              plain.equipment[0].c_str());
    // Id 0 names nothing.
    for (const auto& text : io.stats_for(0, nullptr, true, 0).equipment) EXPECT_TRUE(text.empty());
}

TEST_F(CampIoTest, WornSetBonusesCountAndAPreviewedPieceChangesThem) {
    // Set bonuses (passive kind 88) of the sword (5 to stat 1) and the ring
    // (2), each with itself.
    const auto set_bonus = [](std::int32_t id, float additive) {
        return data_test::Record(48).I32(0, id).I32(12, 88).F32(32, additive).bytes();
    };
    WriteTable("btPassive", 48, set_bonus(kSword, 5.0f) + set_bonus(kRing, 2.0f));
    data::item_t sword = Make(kSword);
    sword.count_or_owner = kStatHero;
    data::sections().items.get().items = {sword};
    const data::item_t ring = Make(kRing);

    const camp::stat_result_t worn = io.stats_for(kStatHero, nullptr, true, 0);
    // The bonus is added before truncation: -0.5 + 5 = 4.5 gives 4. Truncating the base first
    // would give 5.
    EXPECT_EQ(worn.value, (std::array<std::int32_t, 4>{12, 4, 0, 3})) << "-0.5 + 5";
    EXPECT_EQ(worn.change, (std::array<std::int32_t, 4>{}));
    // -0.5 + 5 + 2 = 6.5 gives 6, and the change is the difference of the truncated values: 6 - 4
    // = 2.
    EXPECT_EQ(io.stats_for(kStatHero, &ring, true, 0).change,
              (std::array<std::int32_t, 4>{0, 2, 0, 0}))
        << "the ring put on beside the sword";
    // The preview is the stored entry itself and the flag is false, so its bonus drops out: -0.5
    // gives 0, and 0 - 4 = -4.
    EXPECT_EQ(io.stats_for(kStatHero, &data::sections().items.get().items[0], false, 0).change,
              (std::array<std::int32_t, 4>{0, -4, 0, 0}))
        << "the worn sword left out";
}

TEST_F(CampIoTest, RemovingItemsCountsTheEntryThatLeaves) {
    struct case_t {
        const char* name;
        std::int32_t stack;  // 0: an equipment piece
        std::int32_t count;
        camp::removed_t result;
        std::int32_t left;  // the entry's stack afterwards; -1 gone
    };
    // The result is 2 in each case, even when nothing is removed, so only the removed number tells
    // what happened. It is the smaller of stack and count, 3 for 5 out of 3; an equipment piece
    // counts as one whatever the count.
    const case_t cases[] = {
        {"count 0 removes nothing", 3, 0, {2, 0}, 3}, {"part of a stack", 3, 2, {2, 2}, 1},
        {"more than the stack", 3, 5, {2, 3}, -1},    {"a single item", 1, 1, {2, 1}, -1},
        {"an equipment piece", 0, 4, {2, 1}, -1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        data::item_t item = c.stack == 0 ? Make(kSword) : Make(kPotion);
        // Skipped for equipment, where the same field would name a wearer.
        if (c.stack != 0) item.count_or_owner = c.stack;
        value.items = {item};
        const camp::removed_t removed = io.remove_items(&list, 0, c.count);
        EXPECT_EQ(removed.result, c.result.result);
        EXPECT_EQ(removed.removed, c.result.removed);
        if (c.left < 0)
            EXPECT_TRUE(value.items.empty());
        else
            EXPECT_EQ(value.items.at(0).count(), c.left);
    }
}

// Adding answers "the menu closes" whenever the belongings took the item,
// also when the vector had room and the new entry sits where the end stood.
TEST_F(CampIoTest, AddingAnItemAnswersThatTheBelongingsTookIt) {
    // Room 0 has to come first: neither clear nor reserve shrinks a vector, so after 8 the spare
    // capacity would remain.
    for (const std::size_t room : {0u, 8u}) {
        SCOPED_TRACE(room);
        std::vector<data::item_t>& items = data::sections().items.change().items;
        items.clear();
        items.reserve(room);
        EXPECT_EQ(io.add_item(Make(kSword)), camp::result::kClose);
        EXPECT_EQ(io.add_item(Make(kPotion)), camp::result::kClose);
        EXPECT_EQ(data::sections().items.get().items.size(), 2u);
    }
}

TEST_F(CampIoTest, ModifiersMoveWithinTheLimitBothWays) {
    struct case_t {
        std::int32_t modifier, delta;
        bool can;
        camp::adjusted_t result;
        std::int32_t after;
    };
    // The limit is 99 either way, and change reports the part that fitted: 98 + 5 stops at 99 with
    // change 1. A delta of 0 is allowed but answers -1, while a piece already at the limit is
    // refused by the check and still answers 2 with change 0.
    const case_t cases[] = {
        {5, 0, true, {-1, 0}, 5},      {98, 5, true, {2, 1}, 99},     {99, 1, false, {2, 0}, 99},
        {-98, -5, true, {2, -1}, -99}, {-99, -1, false, {2, 0}, -99}, {3, -4, true, {2, -4}, -1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.modifier << " by " << c.delta);
        data::item_t sword = Make(kSword);
        // The modifier is stored in an unsigned word; modifier() reads it back signed, so -98
        // survives the cast.
        sword.extra = static_cast<std::uint32_t>(c.modifier);
        value.items = {sword};
        // Asked before adjusting, since the adjustment changes the entry the check looks at.
        EXPECT_EQ(io.can_adjust_modifier(&list, 0, c.delta), c.can);
        const camp::adjusted_t adjusted = io.adjust_modifier(&list, 0, c.delta);
        EXPECT_EQ(adjusted.result, c.result.result);
        EXPECT_EQ(adjusted.change, c.result.change);
        EXPECT_EQ(value.items[0].modifier(), c.after);
    }
    value.items = {Make(kPotion)};
    EXPECT_FALSE(io.can_adjust_modifier(&list, 0, 1)) << "not equipment";
    EXPECT_FALSE(io.can_adjust_modifier(&list, 1, 1)) << "past the end";
}

TEST_F(CampIoTest, MovesTakeOneItemOrTheWholeStackAndSayWhetherAnyMoved) {
    data::item_list_value_t other_value;
    data::item_list_t other{other_value};
    data::item_t potions = Make(kPotion);
    potions.count_or_owner = 4;
    value.items = {potions};
    EXPECT_FALSE(io.can_move(&list, &list, 0)) << "one list";
    EXPECT_FALSE(io.can_move(&other, &list, 1)) << "past the end";
    // The destination comes first, then the source and the index into the source.
    EXPECT_TRUE(io.move_item(&other, &list, 0, /*whole_stack=*/false));
    EXPECT_EQ(value.items.at(0).count(), 3);
    EXPECT_EQ(other_value.items.at(0).count(), 1);
    EXPECT_TRUE(io.move_item(&other, &list, 0, /*whole_stack=*/true));
    EXPECT_TRUE(value.items.empty());
    // The remaining 3 join the 1 already there as a single entry of 4.
    EXPECT_EQ(other_value.items.at(0).count(), 4);
    EXPECT_FALSE(io.move_item(&other, &list, 0, true)) << "nothing left to move";
}

TEST_F(CampIoTest, EquipChecksRefuseAnIndexPastTheEnd) {
    data::set_ivalue(0, kHero);
    data::sections().items.get().items = {Make(kSword)};
    EXPECT_TRUE(io.can_equip(0, false));
    EXPECT_FALSE(io.can_equip(1, false));
    EXPECT_FALSE(io.can_equip(-1, true));
    EXPECT_EQ(io.equip(0, inputter::state_t{}), camp::result::kClose);
    // Equipping writes the player's id into the entry, and unequipping puts 0 back.
    EXPECT_EQ(data::sections().items.get().items[0].count_or_owner, kHero);
    EXPECT_EQ(io.unequip(0), camp::result::kClose);
    EXPECT_EQ(data::sections().items.get().items[0].count_or_owner, 0);
    // The answer of unequip therefore does not tell whether a piece was taken off.
    EXPECT_EQ(io.unequip(5), camp::result::kClose) << "also for no entry";
}

}  // namespace
