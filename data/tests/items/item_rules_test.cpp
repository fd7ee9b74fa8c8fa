// The rules of single items: making and comparing them, appends, the
// identification in and out of a dungeon and the roll of new equipment.
#include "data/items/item_rules.h"

#include <gtest/gtest.h>

#include "data/items/item.h"
#include "data/records/passive_table.h"
#include "data/save/script_vars.h"
#include "data/tests/item_test_support.h"

namespace {

using namespace vessik::data;
using namespace item_test;
using data_test::ConfigElements;
using data_test::Int;
using vessik::Xorshift::xorshift_t;

constexpr std::int32_t kGem = 0x21000020;     // kind 6, always identified
constexpr std::int32_t kMystic = 0x21000021;  // kind 6, never identified
constexpr std::int32_t kMarked = 0x21000022;  // kind 7, already holds the mark's effect
constexpr std::int32_t kForced = 0x21000023;  // kind 7, always gets append 1

// Adds four masters to the shared ones, each with one special property that the identification and
// append rules branch on.
class ItemRulesTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        WriteTable("btUnit", 76,
                   ItemMasters() + Unit(kGem, 6, 9, 0x01).bytes() +
                       Unit(kMystic, 6, 9, 0, 0x80).bytes() + Unit(kMarked, 7, 1).bytes() +
                       Unit(kForced, 7, 1, 0, 0x02).bytes());
        // The passive row gives kMarked the mark's effect from its master, without the 0x200 flag,
        // so adding the mark to it has to be refused.
        WriteTable("btPassive", 48, Passive(kMarked, 2, kMarkPassiveId) + Passive(kSword, 21));
    }
    static item_t With(item_t item, std::uint32_t flags, std::array<std::int32_t, 2> append = {},
                       std::int32_t owner = 0) {
        item.flags = flags;
        item.append = append;
        // Ordinary items keep their count in this same field, so an owner is written only to
        // equipment; otherwise a potion would end up with a count of 0.
        if (item.is_equipment()) item.count_or_owner = owner;
        return item;
    }
};

// Mode 0 leaves the identification flags clear, 1 sets unidentified, and 2 and 3 are used here for
// identified items. An ordinary item starts with a count of 1, equipment with owner 0.
TEST_F(ItemRulesTest, MakeSetsKindIdentificationAndCount) {
    const struct {
        std::int32_t id;
        std::int32_t mode;
        std::uint32_t flags;
        std::int32_t count_or_owner;
    } cases[] = {
        {kPotion, 0, 0, 1},
        {kPotion, 1, kItemUnidentified, 1},
        {kPotion, 3, kItemIdentified, 1},
        {kSword, 2, kItemEquipment | kItemIdentified, 0},
    };
    for (const auto& c : cases) {
        const item_t item = Make(c.id, c.mode);
        EXPECT_EQ(item.flags, c.flags) << c.id << " mode " << c.mode;
        EXPECT_EQ(item.count_or_owner, c.count_or_owner);
        EXPECT_EQ(item.append, (std::array<std::int32_t, 2>{0, 0}));
    }
    // A null master yields the empty item, recognised by id 0.
    EXPECT_EQ(item_t::make(nullptr, 2).id, 0);
}

// same_kind decides whether two items match apart from count and owner, while less also orders by
// those two. Items of the same kind can therefore still have an order: one potion sorts before
// three. Identification is compared as it reads, not as raw bits, so a gem without flags equals an
// identified gem.
TEST_F(ItemRulesTest, SameKindAndOrderApplyTheIdentificationRule) {
    item_t three = Make(kPotion);
    three.count_or_owner = 3;
    item_t sword = Make(kSword);
    const struct {
        const char* name;
        item_t a;
        item_t b;
        bool same;
        bool a_less;
        bool b_less;
    } cases[] = {
        {"counts are not compared", Make(kPotion), three, true, true, false},
        {"no flag reads unidentified", Make(kPotion), Make(kPotion, 0), false, false, true},
        {"no flag on an always-identified master", Make(kGem), Make(kGem, 0), true, false, false},
        {"unidentified differs", Make(kPotion), Make(kPotion, 1), false, false, true},
        {"owner is not compared", sword, With(sword, sword.flags, {}, kHero), true, true, false},
        {"extra", sword,
         [&] {
             // With has no parameter for extra, so this case sets it on a copy of the sword.
             item_t s = sword;
             s.extra = 2;
             return s;
         }(),
         false, true, false},
        {"appends", With(sword, sword.flags, {1, 2}), With(sword, sword.flags, {1, 3}), false, true,
         false},
        {"high flag bits", sword, With(sword, sword.flags | 0x200), false, true, false},
        {"by id first", Make(kSword), Make(kAxe), false, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(item_t::same_kind(c.a, c.b), c.same) << c.name;
        EXPECT_EQ(item_t::less(c.a, c.b), c.a_less) << c.name;
        // Both directions are checked because two false results mean equal rank, as for the gems,
        // and two true results would break any sort that uses less.
        EXPECT_EQ(item_t::less(c.b, c.a), c.b_less) << c.name;
    }
}

// A free slot is filled first, and a full item has a slot replaced. Codes 0x29 and 0x13 never take
// a slot: they set the seal flag and the 0x200 mark flag instead. The result is false when nothing
// would change or the code is not allowed.
TEST_F(ItemRulesTest, AddAppendFillsSlotsAndKeepsTheSealAndMarkRules) {
    const std::uint32_t plain = kItemEquipment | kItemIdentified;
    // A code may be held twice, as {5, 0} plus 5 gives {5, 5}, but append 1 may not: {2, 1}
    // refuses another 1 even though the first slot differs. With {5, 6} and code 5 only the second
    // slot can change, so the result needs no random choice.
    const struct {
        const char* name;
        item_t item;
        std::int32_t code;
        bool result;
        std::array<std::int32_t, 2> append;
        std::uint32_t flags;
    } cases[] = {
        {"first free slot", Make(kSword), 5, true, {5, 0}, plain},
        {"second free slot", With(Make(kSword), plain, {5, 0}), 5, true, {5, 5}, plain},
        {"code 0", Make(kSword), 0, false, {0, 0}, plain},
        {"one slot holding the code", With(Make(kShield), plain, {3, 0}), 3, false, {3, 0}, plain},
        {"one slot replaced", With(Make(kShield), plain, {3, 0}), 4, true, {4, 0}, plain},
        {"append 1 held", With(Make(kSword), plain, {2, 1}), 1, false, {2, 1}, plain},
        {"both hold the code", With(Make(kSword), plain, {5, 5}), 5, false, {5, 5}, plain},
        {"the slot that differs", With(Make(kSword), plain, {5, 6}), 5, true, {5, 5}, plain},
        {"kind 9", Make(kRing), 5, false, {0, 0}, plain},
        {"seal", Make(kSword), 0x29, true, {0, 0}, plain | kItemSealed},
        {"seal of a sealed item",
         With(Make(kSword), plain | kItemSealed),
         0x29,
         false,
         {0, 0},
         plain | kItemSealed},
        {"seal of a self-sealing master", Make(kCursed), 0x29, false, {0, 0}, plain},
        {"mark", Make(kSword), 0x13, true, {0, 0}, plain | 0x200},
        {"mark whose effect is held", Make(kMarked), 0x13, false, {0, 0}, plain},
    };
    for (const auto& c : cases) {
        item_t item = c.item;
        EXPECT_EQ(item.try_append(c.code), c.result) << c.name;
        // try_append only reports what add_append would return, so the slots must still be
        // untouched here, before the real call.
        EXPECT_EQ(item.append, c.item.append) << c.name;
        EXPECT_EQ(item.add_append(c.code), c.result) << c.name;
        EXPECT_EQ(item.append, c.append) << c.name;
        EXPECT_EQ(item.flags, c.flags) << c.name;
    }
    item_t potion = Make(kPotion);
    // Appends belong to equipment, so an ordinary item refuses every ordinary code such as 5.
    EXPECT_FALSE(potion.try_append(5));
}

TEST_F(ItemRulesTest, UniformChoiceDrawsFromTheEngineKeptInTheScriptVariables) {
    const std::uint32_t plain = kItemEquipment | kItemIdentified;
    // A copy of the global state: stepping it predicts the seed that add_append will draw without
    // disturbing the real generator.
    auto global = vessik::core::global_random_state();
    const std::uint32_t seed = global.next();
    xorshift_t<32> engine{seed};
    // This draw advances the local engine exactly as the item's own choice should, which is why
    // engine.x can be compared with the script variable afterwards.
    const std::uint32_t slot = uniform_index(engine, 2);

    // Both slots hold codes other than 5, so either may be replaced and the choice has to be
    // drawn.
    item_t item = With(Make(kSword), plain, {3, 4});
    ASSERT_TRUE(item.add_append(5));
    EXPECT_EQ(item.append[slot], 5);
    EXPECT_EQ(static_cast<std::uint32_t>(ivalue_at(kAppendEngineVar)), engine.x);
    EXPECT_EQ(vessik::core::global_random_state(), global);  // one step

    // The next choice continues from the stored state; a trial leaves it.
    item = With(Make(kSword), plain, {3, 4});
    // Read before the trial: if try_append stored its draw, asking whether an append fits would
    // change which slot the real call replaces.
    const std::int32_t stored = ivalue_at(kAppendEngineVar);
    ASSERT_TRUE(item.try_append(6));
    EXPECT_EQ(ivalue_at(kAppendEngineVar), stored);
    ASSERT_TRUE(item.add_append(6));
    // The call inside this check also advances the local engine, and the comparison below depends
    // on that step.
    EXPECT_EQ(item.append[uniform_index(engine, 2)], 6);
    EXPECT_EQ(static_cast<std::uint32_t>(ivalue_at(kAppendEngineVar)), engine.x);
}

// Draws beyond the largest multiple of the count are rejected, so that the remainder favours no
// index. This draw is accepted for each count: it is odd, so count 2 gives 1; its digit sum 37
// leaves 1 for count 3; and its last three digits give 715 for count 1000.
TEST(UniformIndexTest, IsTheDrawModuloTheCountOverTheUnbiasedRange) {
    // The first draw of the standard seed is 723471715.
    const struct {
        std::uint32_t count;
        std::uint32_t index;
    } cases[] = {{1, 0}, {2, 1}, {3, 1}, {1000, 715}};
    for (const auto& c : cases) {
        // A new engine for each count, so that each case sees the same first draw.
        xorshift_t<32> engine;
        EXPECT_EQ(uniform_index(engine, c.count), c.index) << c.count;
    }
}

// Inside a dungeon the map remembers one outcome per id, 1 for unknown and 2 for known, so later
// finds of that id agree with the first. Without a map the item simply becomes known and nothing
// is recorded.
TEST_F(ItemRulesTest, IdentificationOutsideAndInsideADungeon) {
    const std::uint32_t none = 0;
    const std::uint32_t unknown = kItemUnidentified;
    const std::uint32_t known = kItemIdentified;
    const std::uint32_t equip = kItemEquipment;
    // The mode can override the remembered outcome for one item without changing the entry: mode 2
    // makes a potion known while its outcome stays 1. Identification by the player outweighs mode
    // 1. Cursed equipment and a sealed sword with an owner read unidentified although their entry
    // says known.
    const struct {
        const char* name;
        std::int32_t id;
        std::uint32_t flags;
        std::int32_t owner;
        bool in_dungeon;
        identify_state_t entry;  // before
        std::int32_t mode;
        std::uint32_t expect;
        bool had_entry;
        std::uint8_t outcome;  // after
    } cases[] = {
        {"outside", kPotion, unknown, 0, false, {}, 0, known, false, 0},
        {"always identified, mode 1", kGem, none, 0, true, {}, 1, known, false, 2},
        {"never identified, mode 0", kMystic, none, 0, true, {}, 0, unknown, false, 1},
        {"chance without rate", kPotion, none, 0, true, {}, 0, unknown, false, 1},
        {"identified by the player", kPotion, unknown, 0, true, {2, 1}, 1, known, true, 2},
        {"known, mode 0", kPotion, none, 0, true, {2, 0}, 0, known, true, 2},
        {"known, mode 0 keeps a flag", kPotion, unknown, 0, true, {2, 0}, 0, unknown, true, 2},
        {"unknown, mode 2", kPotion, unknown, 0, true, {1, 0}, 2, known, true, 1},
        {"unknown, mode 1", kPotion, known, 0, true, {1, 0}, 1, unknown, true, 1},
        {"self-sealing master",
         kCursed,
         equip | known,
         0,
         true,
         {2, 0},
         0,
         equip | unknown,
         true,
         2},
        {"sealed and worn",
         kSword,
         equip | known | kItemSealed,
         kHero,
         true,
         {2, 0},
         0,
         equip | unknown | kItemSealed,
         true,
         2},
    };
    for (const auto& c : cases) {
        identify_map_t map;
        // Zero means no entry, and writing it would be a different starting state, so both steps
        // are skipped for cases with an empty entry.
        if (c.entry.outcome != 0) map.record_outcome(c.id, c.entry.outcome);
        if (c.entry.identified != 0) map.identify(c.id);
        // Setting up the entry may mark the map stale; clearing that here means the check at the
        // end sees only what decide_identified did.
        map.clear_stale();
        xorshift_t<64> engine;
        vessik::Xorshift::streak_state_t streak;
        item_t item = Make(c.id);
        item.flags = c.flags;
        if (item.is_equipment()) item.count_or_owner = c.owner;
        const std::int32_t seal = (c.flags & kItemSealed) ? 0 : -1;
        // The return value tells whether the map already had an entry for the id, not whether the
        // item ended up identified.
        EXPECT_EQ(
            item.decide_identified(seal, c.mode, {c.in_dungeon ? &map : nullptr, &engine, &streak}),
            c.had_entry)
            << c.name;
        EXPECT_EQ(item.flags, c.expect) << c.name;
        EXPECT_EQ(map.state(c.id).outcome, c.outcome) << c.name;
        // Only a newly recorded outcome makes the map stale; finding an existing entry must not.
        EXPECT_EQ(map.stale(), c.in_dungeon && !c.had_entry) << c.name;
    }
}

// The result is true only when the call changed something. Identifying an unseen id also records
// it as known, hence {2, 1}; the empty id 0 is refused.
TEST_F(ItemRulesTest, IdentifyRecordsKnownAndIdentifiedOnce) {
    identify_map_t map;
    EXPECT_FALSE(map.identify(0));
    EXPECT_TRUE(map.identify(kPotion));
    EXPECT_EQ(map.state(kPotion), (identify_state_t{2, 1}));
    // Cleared so that the repeated call can be shown to leave the map unmarked.
    map.clear_stale();
    EXPECT_FALSE(map.identify(kPotion));
    EXPECT_FALSE(map.stale());
}

// Each kind of roll has its own engine with a fixed state, so results repeat from run to run and
// one roll does not shift the draws of another.
class EquipmentRollTest : public ItemRulesTest {
protected:
    void SetUp() override {
        ItemRulesTest::SetUp();
        std::vector<std::string> config = ConfigElements();
        // The largest size of the modifier, in either direction.
        config[10] = Int(5);
        WriteConfig(config);
        // Kind 7: append 3 at 50 %, append 4 never; the mark (group 19) and
        // the seal always.
        WriteTable("btDropped", 36, Drop(3, 50) + Drop(4, 0) + Drop(19, 100) + Drop(0x29, 100));
        engines_.append = {0x12345678, 0x9ABCDEF0};
        engines_.mark = {7, 0};
        engines_.seal = {11, 0};
        engines_.identify = {13, 0};
        drop_.floor_level = 10;
        drop_.floor_serial = 0x25000002;
        // Much wider than the limit of 5, so the modifier stays in bounds only if the roll applies
        // that limit.
        drop_.range_kind7 = {-100, 100};
    }
    equipment_engines_t engines_;
    drop_context_t drop_;
};

TEST_F(EquipmentRollTest, RollsAppendsMarkSealAndExtraFromFixedEngines) {
    // Copied before the roll, because roll_equipment advances engines_ in place.
    const xorshift_t<64> append = engines_.append;
    // Lies inside the limit of 5, so the expected modifier 4 comes from the range itself.
    drop_.range_kind7 = {-4, 4};
    item_t sword = Make(kSword, 0);
    sword.roll_equipment(drop_, engines_, 0, 2);
    // Golden: the draws of these engines give one append 3 in two slots.
    EXPECT_EQ(sword.append, (std::array<std::int32_t, 2>{3, 0}));
    EXPECT_EQ(sword.flags, kItemEquipment | kItemIdentified | kItemSealed | 0x200);
    EXPECT_EQ(sword.modifier(), 4);
    // Exactly one step of the append engine may be used; an extra draw would change every later
    // roll.
    EXPECT_EQ(engines_.append, xorshift_t<64>(append).discard(1));
}

// Append 4 has weight 0 and must not appear for any seed, and groups 19 and 0x29 show up as flags,
// not as slot values. That leaves 3 or an empty slot.
TEST_F(EquipmentRollTest, AppendsComeOnlyFromPositiveWeightsAndTheExtraStaysInItsBounds) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        // Only the append engine is reseeded; the others run on from one sword to the next, so the
        // modifier is tried at many states.
        engines_.append = {seed, seed * 7};
        item_t sword = Make(kSword);
        sword.roll_equipment(drop_, engines_, 0, 2);
        for (std::int32_t v : sword.append) EXPECT_TRUE(v == 0 || v == 3) << seed;
        EXPECT_LE(std::abs(sword.modifier()), 5) << seed;
    }
}

TEST_F(EquipmentRollTest, TheFirstFloorRollsNoSealAndForcedAppendsComeLast) {
    drop_.floor_serial = kNoSealFloorSerial;
    // The seal keeps its full weight, so only the floor serial can prevent it, while the mark is
    // ruled out by its weight of 0. With no other appends on offer, the 1 in the first slot must
    // come from the master.
    WriteTable("btDropped", 36, Drop(19, 0) + Drop(0x29, 100));
    item_t forced = Make(kForced);
    forced.roll_equipment(drop_, engines_, 0, 2);
    EXPECT_EQ(forced.flags & (kItemSealed | 0x200), 0u);
    EXPECT_EQ(forced.append[0], 1);

    // A new item's finish clears the seal; outside a dungeon it is known.
    item_t potion = Make(kPotion, 1);
    // The null map stands for being outside a dungeon, which turns the unidentified potion into a
    // known one.
    potion.finish_new(nullptr, engines_);
    EXPECT_EQ(potion.flags, kItemIdentified);
}

}  // namespace
