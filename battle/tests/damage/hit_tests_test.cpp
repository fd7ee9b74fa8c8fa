// The hit tests of the curse, appraisal, capture and unequip: who is
// rejected before anything is kept, what the party's items decide, the
// attempt count of a capture, and which stream each chance is drawn from.
#include "battle/damage/hit_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/resolver/action_streams.h"
#include "battle/tests/hit_test_support.h"
#include "data/rules/game_style.h"

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;
using battle_test::HitTest;

// NaN stands for an effect without a chance, which is not the same as chance 0: a curse without
// one hits where a chance of 0 misses. NaN equals nothing, itself included, so code that reads it
// cannot find it with ==.
constexpr float kNoChance = std::numeric_limits<float>::quiet_NaN();
constexpr std::int32_t kCurseGuard = 0x24000600;  // a kind-107 passive

const std::vector<std::string> kFloor = {
    "##########",  //
    "#11111111#",  //
    "#11111111#",  //
    "##########",  //
};

// The player made in SetUp is the usual user of the tested actions. A test arranges items, streams
// and a target, builds an action and reads its code: 0 is a hit, other values say how it failed.
// The action keeps codes by unit, so a case that must be judged anew needs a new action.
class HitTestsTest : public HitTest {
protected:
    void SetUp() override {
        HitTest::SetUp();
        Passives({{kCurseGuard, 107}});
        system_ = &Floor(kFloor);
        player_ = Player(*system_, 1, 1);
        user_ = &Target(player_);
    }
    template <typename Action>
    std::unique_ptr<Action> Make(const info::skillinf_t& effect) {
        // The one-argument Make hides the base's template of that name, so the base has to be
        // named here and wherever another user is wanted.
        return HitTest::Make<Action>(*user_, effect);
    }
    std::int32_t Capture(logic::participant_t& user, logic::participant_t& target) {
        // A new action is made for each call, so no code kept from an earlier capture can answer
        // in its place.
        auto action = HitTest::Make<logic::capture_t>(user, Effect(0, kNoChance));
        return action->hit_code(target, logic::capture_target_of(*target.unit));
    }
    static std::int32_t Attempts() {
        const auto& counts = data::sections().cvalet.get();
        const auto found = counts.find(kValet);
        return found == counts.end() ? 0 : found->second;
    }

    battle::system_t* system_ = nullptr;
    std::shared_ptr<battle::unit::unit_t> player_;
    logic::participant_t* user_ = nullptr;
};

TEST_F(HitTestsTest, ACurseNeedsALivingTargetAndASealedWornPieceWhenItHasAChance) {
    struct row_t {
        const char* name;
        std::uint32_t flags;  // of the target, an enemy record unless 0x01
        std::int32_t record;
        double hp;
        bool curse_guard;
        std::int32_t parameter;
        float chance;
        bool sealed_piece;
        std::int32_t code;
        bool kept;
    };
    // A rejection leaves no entry in unit_answers, while a miss decided by the chance does: chance
    // 0 gives code 1 in both of its rows, kept only where a sealed piece was worn and the chance
    // was reached. Kind 107 rejects parameter 1 even though that effect has no chance, and lets
    // parameter 0 through.
    const row_t rows[] = {
        {"no chance hits an enemy, whatever the items", kEnemySide, kFoe, 20, false, 1, kNoChance,
         false, 0, true},
        {"no chance misses a fallen target", kEnemySide, kFoe, 0.5, false, 0, kNoChance, false, 1,
         false},
        {"no chance misses an object", kEnemySide, kObject, 20, false, 0, kNoChance, false, 1,
         false},
        {"a set parameter meets kind 107", kEnemySide, kFoe, 20, true, 1, kNoChance, true, 1,
         false},
        {"kind 107 guards only a set parameter", kEnemySide, kFoe, 20, true, 0, kNoChance, false, 0,
         true},
        {"chance 0 without a sealed worn piece", kEnemySide, kFoe, 20, false, 0, 0.0f, false, 1,
         false},
        {"chance 0 with a sealed worn piece misses", kEnemySide, kFoe, 20, false, 0, 0.0f, true, 1,
         true},
        {"chance 1 with a sealed worn piece hits", kEnemySide, kFoe, 20, false, 0, 1.0f, true, 0,
         true},
    };
    int x = 2;
    for (const row_t& row : rows) {
        Items().clear();
        // Worn by the player; a sealed piece in the bag counts for nothing.
        Wear(kWeapon, 0, true);
        if (row.sealed_piece) Wear(kArmour, kPlayerKind, true);
        const auto foe = Foe(*system_, x++, 2, row.flags, row.record);
        foe->raw_hp = row.hp;
        if (row.curse_guard) Give(*foe, kCurseGuard);
        auto& target = Target(foe);
        auto curse = Make<logic::curse_t>(Effect(row.parameter, row.chance));
        EXPECT_EQ(curse->hit_code(target), row.code) << row.name;
        EXPECT_EQ(curse->unit_answers.contains(foe->id()), row.kept) << row.name;
        EXPECT_EQ(curse->is_hit(target), row.code == 0) << row.name;
    }

    // Without a chance the player is hit too, and the dungeon record is
    // left alone.
    SaveDungeon();
    auto curse = Make<logic::curse_t>(Effect(0, kNoChance));
    EXPECT_EQ(curse->hit_code(*user_), 0);
    EXPECT_FALSE(DungeonChanged());
}

TEST_F(HitTestsTest, AnAppraisalNeedsAnItemThatStillNeedsIdentifying) {
    const auto item = [](std::int32_t id, std::uint32_t flags) {
        data::item_t made;
        made.id = id;
        made.master = id != 0 ? info::find_unitinf(id).bytes() : nullptr;
        made.flags = flags;
        made.count_or_owner = 1;
        return made;
    };
    struct row_t {
        const char* name;
        std::vector<data::item_t> items;
        std::int32_t code;
    };
    // Flag 0x10 settles an item as identified even beside 0x08, as the 0x18 charm shows; 0x08
    // alone marks it as unidentified. With neither flag the master record decides, which is why
    // kWeapon and kKnown differ at flags 0. One item in need is enough for a hit.
    const row_t rows[] = {
        {"every item identified", {item(kWeapon, 0x10), item(kCharm, 0x18)}, 1},
        {"an unidentified item", {item(kWeapon, 0x10), item(kCharm, 0x08)}, 0},
        {"an entry of id 0", {item(0, 0)}, 0},
        {"no flag, the master needs identifying", {item(kWeapon, 0)}, 0},
        {"no flag, the master needs none", {item(kKnown, 0)}, 1},
    };
    const auto foe = Foe(*system_, 3, 2);
    for (const row_t& row : rows) {
        Items() = row.items;
        SaveDungeon();
        const auto s9 = Stream(logic::kFirstHitStream);
        SaveDungeon();
        auto appraise = Make<logic::appraise_t>(Effect(0, 1.0f));
        EXPECT_EQ(appraise->hit_code(Target(foe)), row.code) << row.name;
        // A miss for want of items draws nothing and leaves the record.
        EXPECT_EQ(DungeonChanged(), row.code == 0) << row.name;
        // A chance of 1.0 is certain and draws nothing, so the stream stays put in the rows that
        // hit too, although the dungeon record changes there.
        EXPECT_EQ(Stream(logic::kFirstHitStream), s9) << row.name;
    }
    // Without a chance the items do not matter.
    Items().clear();
    EXPECT_EQ(Make<logic::appraise_t>(Effect(0, kNoChance))->hit_code(Target(foe)), 0);
}

TEST_F(HitTestsTest, AnUnequipTakesOnlyFromTheSlotsItsParameterSelects) {
    struct row_t {
        const char* name;
        std::int32_t parameter;
        std::vector<std::int32_t> worn;
        bool sealed;
        std::int32_t code;
    };
    // The parameter is a set of bits, bit n for slot n: 4 is 1 << 2 and selects the charm's slot,
    // 3 selects slots 0 and 1 for the weapon and the armour, and 0 selects none, so even three
    // worn pieces give nothing to take.
    const row_t rows[] = {
        {"parameter 0 never hits", 0, {kWeapon, kArmour, kCharm}, false, 1},
        {"slot 2 ignores slots 0 and 1", 4, {kWeapon, kArmour}, false, 1},
        {"slot 2 with a charm worn", 4, {kWeapon, kCharm}, false, 0},
        {"slot 0 or 1, both worn", 3, {kWeapon, kArmour}, false, 0},
        {"a sealed piece cannot come off", 1, {kWeapon}, true, 1},
    };
    for (const row_t& row : rows) {
        Items().clear();
        // If carried pieces counted, the second row would hit, since its parameter selects the
        // slot of this charm.
        Wear(kCharm, 0);  // carried, not worn
        for (const std::int32_t id : row.worn) Wear(id, kPlayerKind, row.sealed);
        auto unequip = Make<logic::unequip_t>(Effect(row.parameter, kNoChance));
        EXPECT_EQ(unequip->hit_code(*user_), row.code) << row.name;
    }
    // Outside the party (a companion is not a party member) it never hits.
    Items().clear();
    Wear(kWeapon, kFoe);
    const auto foe = Foe(*system_, 3, 2);
    const auto companion = Npc(*system_, kFoe, kCompanionSide, 4, 2);
    for (const auto& unit : {std::shared_ptr<battle::unit::unit_t>(foe),
                             std::shared_ptr<battle::unit::unit_t>(companion)}) {
        // Parameter 7 selects all three slots and there is no chance to fail, so the miss comes
        // from who the target is.
        auto unequip = Make<logic::unequip_t>(Effect(7, kNoChance));
        EXPECT_EQ(unequip->hit_code(Target(unit)), 1);
        EXPECT_TRUE(unequip->unit_answers.empty());
    }
}

TEST_F(HitTestsTest, ARankFlaggedTargetDrawsFromTheSecondHitStream) {
    Items().clear();
    // With a chance set, a curse is rejected before any draw unless a sealed piece is worn, so
    // this piece is what lets the streams be reached.
    Wear(kWeapon, kPlayerKind, true);
    Stream(logic::kFirstHitStream) = battle_test::Engine32(0x0BADF00D);
    Stream(logic::kSecondHitStream) = battle_test::Engine32(0x0DEADBEE);
    // u = 0.9115 from the first stream, then 0.7453 and 0.5287 from the
    // second: a chance of 0.8 misses the player and hits both enemies.
    const auto foe = Foe(*system_, 3, 2);
    const auto boss = Foe(*system_, 5, 2, kBossSide);
    auto curse = Make<logic::curse_t>(Effect(0, 0.8f));
    EXPECT_EQ(curse->hit_code(*user_), 1);
    EXPECT_EQ(Stream(logic::kFirstHitStream).x, 0xE956F276u);
    EXPECT_EQ(Stream(logic::kSecondHitStream).x, 0x0DEADBEEu);
    EXPECT_EQ(curse->hit_code(Target(foe)), 0);
    EXPECT_EQ(curse->hit_code(Target(boss)), 0);
    EXPECT_EQ(Stream(logic::kFirstHitStream).x, 0xE956F276u);
    EXPECT_EQ(Stream(logic::kSecondHitStream).x, 0x875766AEu);
    // A kept code is answered again without a draw.
    EXPECT_EQ(curse->hit_code(*user_), 1);
    EXPECT_EQ(Stream(logic::kFirstHitStream).x, 0xE956F276u);
}

TEST_F(HitTestsTest, CaptureCodes) {
    Stream(logic::kCaptureStream) = battle_test::Engine32(0x0BADF00D);  // u = 0.9115
    // An enemy with `share` of its maximum HP.
    const auto foe = [&](std::uint32_t flags, std::int32_t record = kFoe, double share = 1.0) {
        const auto made =
            Foe(*system_, 2 + static_cast<int>(system_->units.size()) % 7, 2, flags, record);
        made->raw_hp = made->max_hp() * share;
        return made;
    };
    struct row_t {
        const char* name;
        std::shared_ptr<battle::unit::unit_t> target;
        bool style_set;
        std::int32_t attempts_before;
        std::int32_t code;
        std::int32_t attempts_after;
    };
    // Code -1 means that the target cannot be captured at all, -4 that no game style is set, -2 a
    // miss at full HP and 1 a miss once weakened. Only the last three rows count an attempt. With
    // 2 counted before, the new attempt makes 3, reaches the limit and captures without a draw;
    // the weakened row draws 0.9115 against a chance of 0.5 and misses.
    const row_t rows[] = {
        {"a party member, before any test", player_, false, 0, -1, 0},
        {"a companion, count untouched", foe(kCompanionSide), true, 0, 0, 0},
        {"no game style set yet", foe(kEnemySide), false, 0, -4, 0},
        {"a boss", foe(kBossSide), true, 0, -1, 0},
        {"enemy side bit 2", foe(0x0500), true, 0, -1, 0},
        {"no capture record", foe(kEnemySide, kUncaught), true, 0, -1, 0},
        {"an object", foe(kEnemySide, kObject), true, 0, -1, 0},
        {"the third attempt of limit 3 hits", foe(kEnemySide), true, 2, 0, 3},
        {"a miss at full HP", foe(kEnemySide), true, 0, -2, 1},
        {"a miss when weakened", foe(kEnemySide, kFoe, 0.1), true, 0, 1, 1},
    };
    for (const row_t& row : rows) {
        if (row.style_set)
            data::reset_game_style();
        else
            data::clear_game_style_for_testing();
        // The counts live in the saved sections, not in the action, so they carry over between
        // rows. A start of 0 is left as a missing entry, the state before the first attempt.
        data::sections().cvalet.change().clear();
        if (row.attempts_before != 0)
            data::sections().cvalet.change()[kValet] = row.attempts_before;
        EXPECT_EQ(Capture(*user_, Target(row.target)), row.code) << row.name;
        EXPECT_EQ(Attempts(), row.attempts_after) << row.name;
    }
    // Only the weakened miss drew: the limit and a chance of 0 need none.
    EXPECT_EQ(Stream(logic::kCaptureStream).x, 0xE956F276u);
    data::reset_game_style();

    // A unit trying to capture itself.
    data::sections().cvalet.change().clear();
    auto& self = Target(foe(kEnemySide));
    // With the player as user the same full-HP enemy would give -2 and count one attempt, so -1
    // and 0 show that the target is compared with the user before the attempt is counted.
    EXPECT_EQ(Capture(self, self), -1);
    EXPECT_EQ(Attempts(), 0);
}

TEST_F(HitTestsTest, ACaptureCountsOneAttemptPerTargetAndActionAndDrawsFromTheCaptureStream) {
    // A weakened target is captured at the record's chance 0.5: u = 0.0834
    // hits, then u = 0.5066 misses.
    Stream(logic::kCaptureStream) = battle_test::Engine32(0x12345678);
    const auto first = Foe(*system_, 3, 2);
    const auto second = Foe(*system_, 5, 2);
    first->raw_hp = second->raw_hp = first->max_hp() * 0.1;
    auto capture = HitTest::Make<logic::capture_t>(*user_, Effect(0, kNoChance));
    auto& a = Target(first);
    auto& b = Target(second);
    EXPECT_EQ(capture->hit_code(a, logic::capture_target_of(*first)), 0);
    // A second draw would give 0.5066 and miss, so a 0 here can only be the kept code.
    EXPECT_EQ(capture->hit_code(a, logic::capture_target_of(*first)), 0);
    EXPECT_EQ(Attempts(), 1) << "asked twice, counted once, also on success";
    EXPECT_EQ(Stream(logic::kCaptureStream).x, 0x155B24A3u);
    // This is the second attempt under the shared count, still below the limit of 3, so the draw
    // decides: 0.5066 is not below 0.5.
    EXPECT_EQ(capture->hit_code(b, logic::capture_target_of(*second)), 1);
    EXPECT_EQ(Attempts(), 2);
    EXPECT_EQ(Stream(logic::kCaptureStream).x, 0x81B3AC98u);
    EXPECT_TRUE(capture->is_hit(a));
    EXPECT_FALSE(capture->is_hit(b));
}

}  // namespace
