// Values by kind and the actions that change them: the lookup from either
// participant, the writes into the unit and the party's shared values, the
// restoring action's amounts and lines, the stat lowering's cues, the level
// change, the curse and unsealing, the TP after a damaging use, and the
// evaluators of the restoring action and the curse.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/damage/hit_tests.h"
#include "battle/damage/repair_action.h"
#include "battle/damage/seal_actions.h"
#include "battle/damage/stat_actions.h"
#include "battle/resolver/use_context.h"
#include "battle/resolver/value_lookup.h"
#include "battle/system/system.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/hit_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace {

namespace act = vessik::battle::act;
namespace battle = vessik::battle;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

// Fills the real parameters that a test leaves out of its row. NaN equals nothing, so an amount
// that slips into a result from there fails the comparison instead of passing as zero.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Stands for a parameter that is not given. The unsealing test passes it in place of an item kind,
// and the action then frees all the kinds the user wears.
constexpr std::int32_t kUnset = INT32_MIN;
constexpr std::int32_t kReacting = 304;            // an enemy record with byte 70 bit 5
constexpr std::int32_t kHealBlock = 0x24000700;    // kind 45: masks 0x08, factor -1
constexpr std::int32_t kTpGuard = 0x24000701;      // kind 142
constexpr std::int32_t kBoost = 0x24000702;        // kind 115, key 1: x0.5 + 2
constexpr std::int32_t kNarrowBoost = 0x24000703;  // the same, its word at 24 is 1

// Ten columns by four rows, with open cells at x 1 to 8 and y 1 to 2. The tests put their units on
// row 1, the player at x 1, so a unit's x must stay at 8 or below.
const std::vector<std::string> kFloor = {
    "##########",  //
    "#11111111#",  //
    "#11111111#",  //
    "##########",  //
};

// Fixture for running a single action by hand. A test builds an effect with Row, wraps it with
// Make, adds a hit record with Subject and calls apply, then checks the stored values, the record
// and Lines. Actions get raw pointers to the current act and to the user, so call Act before
// making the action that is to write into it, and do not use an older action afterwards.
class StatActionsTest : public battle_test::HitTest {
protected:
    void SetUp() override {
        HitTest::SetUp();
        // The tests rely on these numbers: base_stat[0] gives the player 50 HP and the foes 20.
        // The value 0x20 in flags70 is bit 5, which records 10 and 304 carry because the cue tests
        // use them as targets.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\nflags70 0x20\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 302\nkind 1\nsize 1\nbase_stat[0] 20\nflags70 2\n"
            "record\nid 304\nkind 1\nsize 1\nbase_stat[0] 20\nflags70 0x20\n"
            "record\nid 0x21000007\nkind 7\n"
            "record\nid 0x21000008\nkind 8\n");
        // The boosts share key 1, factor 0.5 and addend 2, and differ only in their third integer,
        // so a different result between them comes from that word alone.
        Passives({{kHealBlock, 45, {0x08, 0x08, 0, 0}, {-1.0f, 0, 0}},
                  {kTpGuard, 142},
                  {kBoost, 115, {1, 0, 0, 0}, {0.5f, 2.0f, 0}},
                  {kNarrowBoost, 115, {1, 0, 1, 0}, {0.5f, 2.0f, 0}}});
        Config({{3, data_test::Int(30)}, {4, data_test::Int(30)}});
        // Group 2 holds the message lines and group 1 the unit names by record id. In the expected
        // lines <num><col> comes out as the number followed by [], so a heal of 7 reads "heals
        // 7[]".
        Texts(R"({"2": {"3": "<unit> rises", "4": "<unit> falls",
                        "10": "<unit> gains <num><col> TP", "11": "<unit> loses <num><col> TP",
                        "14": "<unit> loses <num><col>", "16": "<unit> heals <num><col>",
                        "18": "<unit> loses <num><col> MP", "19": "<unit> gains <num><col> MP",
                        "82": "<unit> is cursed", "83": "<item> is freed",
                        "84": "<unit> is freed", "145": "Nothing is sealed",
                        "146": "<item> stays"},
                  "1": {"10": "Hero", "300": "Imp", "304": "Ogre"}})");
        auto& vars = data::ivalue_section();
        // Fifteen entries make index 14 the last valid one, and the reset drops whatever an
        // earlier test left in this shared section.
        vars.assign(15, 0);
        vars[14] = 40;  // the MP maximum
        system_ = &Floor(kFloor);
        player_ = Player(*system_, 1, 1);
        user_ = &Target(player_);
        // The three start values differ from one another, so a write that lands in the wrong one
        // shows up. MP and TP also lie below their maxima of 40 and 30, which leaves room for a
        // gain.
        unit::set_player_mp(20);
        unit::set_player_tp(25);
        unit::set_player_dp(8.0f);
        // The tests address pieces by index in the order of their Wear calls, so the store has to
        // start empty.
        Items().clear();
    }
    void TearDown() override {
        // The act was built on the system and the player, so it is dropped before the base class
        // takes its own state down.
        act_.reset();
        HitTest::TearDown();
    }

    // An effect row of `kind` with five integer and four real parameters.
    info::skillinf_t Row(std::int32_t kind, std::array<std::int32_t, 5> p,
                         std::array<float, 4> f = {kNaN, kNaN, kNaN, kNaN},
                         std::vector<std::pair<std::size_t, std::uint8_t>> bytes = {}) {
        // The new row starts zeroed, so bytes no parameter covers read as 0. The kind goes to
        // offset 28, the integers to 32 through 51 and the reals to 52 through 67. Extra bytes are
        // written last, and their offsets must stay below 88.
        auto& row = rows_.emplace_back();
        std::memcpy(&row[28], &kind, 4);
        std::memcpy(&row[32], p.data(), 20);
        std::memcpy(&row[52], f.data(), 16);
        for (const auto& [offset, value] : bytes) row[offset] = value;
        return info::skillinf_t(row.data());
    }
    // The act order of a use by the user (its reaction flag set or not).
    act::action_t& Act(std::uint8_t reactions = 1) {
        // Replaces the current act, and with it the subjects and lines gathered so far. Loops call
        // this once per case so that Lines shows only that case.
        act_ = std::make_unique<act::action_t>(system_, info::skillinf_t{}, 0, reactions,
                                               act::user_t(*player_, false, false), false);
        return *act_;
    }
    // The target's act record, hit.
    act::subject_t& Subject(const unit::unit_t& target) {
        // The value 2 counts as a hit. The test of missed repairs sets 1 to get a miss.
        act::subject_t& subject = act_->subjects.emplace_back(target);
        subject.hit_result = 2;
        return subject;
    }
    template <typename Action>
    std::unique_ptr<Action> Make(const info::skillinf_t& effect) {
        // An act is made only if there is none, so several actions made in a row write into the
        // same act and their lines add up.
        if (!act_) Act();
        return std::make_unique<Action>(act_.get(), user_, &identified_, &use_, effect,
                                        info::skillinf_t{});
    }
    std::vector<std::string> Lines() const { return battle_test::SubOrderLines<0>(*act_); }
    // Uses the same record as a foe, so only the side differs between the two.
    std::shared_ptr<battle_test::act_unit_double_t> Companion(int x, int y) {
        return Npc(*system_, kFoe, kCompanionSide, x, y);
    }
    // Builds a real enemy unit, not the test double, because the level test needs set_level and
    // the level it reports back.
    std::shared_ptr<unit::enemy_unit_t> Enemy(int x, int y) {
        auto made = std::make_shared<unit::enemy_unit_t>(Args(*system_, kFoe, x, y, kEnemySide),
                                                         unit::enemy_creation_t{}, system_->ritem);
        made->set_hp_direct(20.0, false);
        // The unit is built by hand here, so it also has to be entered under its id for code that
        // finds units through the system.
        system_->units[made->id()] = made;
        return made;
    }

    battle::system_t* system_ = nullptr;
    std::shared_ptr<unit::unit_t> player_;
    // Points at the player's participant from SetUp and is used after further Target calls, so
    // those references must stay valid as participants are added.
    logic::participant_t* user_ = nullptr;
    battle::use_context_t use_{info::skillinf_t{}, 0, 0, {}, false};
    std::unique_ptr<act::action_t> act_;

private:
    // Effects are built on pointers into these rows. A deque does not move its elements when it
    // grows at the end, so earlier effects stay readable; a vector would break them.
    std::deque<std::array<std::uint8_t, 88>> rows_;
};

TEST_F(StatActionsTest, TheLookupReadsEitherParticipantByKind) {
    const auto foe = Foe(*system_, 3, 1);
    // Makes the foe's level a known number, so the check of kind 28 further down can tell whose
    // level was read.
    foe->unit_level = 7;
    logic::participant_t& target = Target(foe);
    const double copy = target.hp_ceiling;
    ASSERT_EQ(copy, foe->max_hp());
    const struct {
        std::int32_t kind;
        double hp;  // of the foe
        double value;
    } cases[] = {
        {10, 20, 50},               // the user's HP
        {11, 20, 20},               // the party's MP
        {12, 20, 25},               // the party's TP
        {7, 20, 40},                // the party's MP maximum
        {8, 20, 30},                // the party's TP maximum
        {16, 20, target.stats[2]},  // the target's third stat
        {19, 20, copy},             // the target's copy of its maximum
        {23, 20, 20},               // the target's HP
        {23, 0.5, 0},               // a downed target reads 0
        {23, copy + 30, copy},      // capped at the copy
        {24, 20, 20},               // MP seen from the target is still the party's
        {28, 20, static_cast<double>(player_->level())},
        {27, 20, -4},  // the default
        {29, 20, -4},
        {0, 20, -4},
    };
    // The hp column matters to the kind 23 rows, where 0.5 reads as 0 and a value 30 above the
    // copy reads as the copy. The default of -4 cannot be mistaken for a real zero.
    for (const auto& c : cases) {
        foe->raw_hp = c.hp;
        EXPECT_EQ(logic::value_lookup(*user_, target, c.kind, -4.0), c.value) << c.kind;
    }
    foe->raw_hp = 20;
    // The participants are swapped here, so kind 28 gives the foe's 7, where the table above got
    // the player's level.
    EXPECT_EQ(logic::pair_value(target, *user_, 28), 7.0) << "the forwarder: first participant";
    EXPECT_EQ(logic::pair_value(target, *user_, 27), 0.0) << "the forwarder's default";
    // In a repair row the second integer is the kind to change and the third the kind to read. The
    // amount is (first real x the value read + second real) x third real. This test needs the
    // action only for value_of.
    auto action = Make<logic::repair_t>(Row(3, {0, 23, 10, 0, 0}));
    EXPECT_EQ(action->value_of(target, 10), 50.0) << "value_of reads from the user";
}

TEST_F(StatActionsTest, WritesGoToTheUnitOrTheSharedPartyValues) {
    const auto companion = Companion(2, 1);
    const auto foe = Foe(*system_, 3, 1);
    logic::participant_t& ally = Target(companion);
    logic::participant_t& enemy = Target(foe);
    // The result is true for the HP row alone, even though the MP, TP and DP writes that reach the
    // party also take effect. Callers cannot use false as a sign that nothing was stored.
    const struct {
        const char* name;
        logic::participant_t* target;
        std::int32_t kind;
        double value;
        bool result;
        std::int32_t mp, tp;
        float dp;
    } cases[] = {
        {"a companion's TP is the party's", &ally, 25, 2.9, false, 20, 2, 8.0f},
        {"truncated toward zero", user_, 25, -2.9, false, 20, -2, 8.0f},
        {"the player's MP", user_, 24, 7.9, false, 7, 25, 8.0f},
        {"the player's DP keeps its fraction", user_, 26, 3.5, false, 20, 25, 3.5f},
        {"a companion has no MP of its own", &ally, 24, 5, false, 20, 25, 8.0f},
        {"nor DP", &ally, 26, 5, false, 20, 25, 8.0f},
        {"an enemy has no MP", &enemy, 24, 5, false, 20, 25, 8.0f},
        {"nor TP", &enemy, 25, 5, false, 20, 25, 8.0f},
        {"nor DP", &enemy, 26, 5, false, 20, 25, 8.0f},
        {"a kind that is no value", &enemy, 10, 5, false, 20, 25, 8.0f},
        {"HP", &enemy, 23, 7, true, 20, 25, 8.0f},
    };
    auto action = Make<logic::repair_t>(Row(3, {0, 23, 10, 0, 0}));
    // The values are shared by the whole party, so they are reset before each case. Otherwise the
    // 7 MP written by one row would still be there when the next expects 20. The row with -2.9
    // stores -2: set_value cuts the fraction but does not clamp at 0.
    for (const auto& c : cases) {
        unit::set_player_mp(20);
        unit::set_player_tp(25);
        unit::set_player_dp(8.0f);
        EXPECT_EQ(action->set_value(*c.target, c.kind, c.value), c.result) << c.name;
        EXPECT_EQ(unit::player_mp_stored(), c.mp) << c.name;
        EXPECT_EQ(unit::player_tp_stored(), c.tp) << c.name;
        EXPECT_EQ(unit::player_dp_stored(), c.dp) << c.name;
    }
    // The HP row comes last in the table and wrote 7; the other rows aimed at the foe left its HP
    // alone.
    EXPECT_EQ(foe->raw_hp, 7.0);
}

TEST_F(StatActionsTest, TheHpBoundIsTheCopyRefreshedOnlyWhenTheUnitReportsAChange) {
    auto action = Make<logic::repair_t>(Row(3, {0, 23, 10, 0, 0}));
    // The double reports no change, a plain unit reports every write.
    logic::participant_t& quiet = Target(Foe(*system_, 3, 1));
    logic::participant_t& loud = Target(AddUnit(*system_, kFoe, 4, 1, kEnemySide, 10.0));
    // Lowers both copies to 15 so that a bound taken from the copy can be told from one refreshed
    // from the unit.
    for (logic::participant_t* target : {&quiet, &loud}) target->hp_ceiling = 15.0;
    EXPECT_EQ(action->value_cap(quiet, 27, 23, 9.0), 15.0);
    // 18 is above the bound of 15 and is still accepted: set_value leaves limiting to its callers
    // and to the readers.
    EXPECT_TRUE(action->set_value(quiet, 23, 18.0));
    EXPECT_TRUE(action->set_value(loud, 23, 18.0));
    EXPECT_EQ(action->value_cap(quiet, 27, 23, 9.0), 15.0);
    EXPECT_EQ(action->value_cap(loud, 27, 23, 9.0), loud.unit->max_hp());

    // The party's bounds for the player only; the default elsewhere; any
    // kind but 27 reads as value_of.
    EXPECT_EQ(action->value_cap(*user_, 27, 24, 9.0), 40.0);
    EXPECT_EQ(action->value_cap(*user_, 27, 25, 9.0), 30.0);
    EXPECT_EQ(action->value_cap(*user_, 27, 26, 9.0), unit::player_dp_max());
    EXPECT_EQ(action->value_cap(quiet, 27, 25, 9.0), 9.0);
    EXPECT_EQ(action->value_cap(*user_, 27, 3, 9.0), 9.0);
    // The expected 25 is the party's TP from SetUp, read through kind 25. That it equals the kind
    // number is chance.
    EXPECT_EQ(action->value_cap(quiet, 25, 23, 9.0), 25.0);
}

TEST_F(StatActionsTest, ARepairGainsAtLeastOneAndTruncatesOrRestoresToFull) {
    // The first real is 0 and the third 1, so the second is the whole amount: 7.9 becomes 7 and 5
    // HP become 12. Kind 27 ignores these reals and gives the bound of 20, so raw HP ends at 25
    // while current_hp reads 20. The line shows the 20 that was added, not the 15 that were
    // missing.
    const struct {
        const char* name;
        std::int32_t read;
        float f1;
        double raw_after;
        double reads;
        std::vector<std::string> lines;
    } cases[] = {
        {"0.2 still gains 1", 10, 0.2f, 6, 6, {"[ff8000]Imp[] heals 1[]"}},
        {"7.9 gains 7", 10, 7.9f, 12, 12, {"[ff8000]Imp[] heals 7[]"}},
        // The bound is added to the old value; the readers clamp.
        {"to full", 27, 0.0f, 25, 20, {"[ff8000]Imp[] heals 20[]"}},
    };
    for (const auto& c : cases) {
        Act();
        const auto foe = Foe(*system_, 3, 1);
        foe->raw_hp = 5;
        logic::participant_t& target = Target(foe);
        ASSERT_EQ(target.hp_ceiling, 20.0);
        auto repair = Make<logic::repair_t>(Row(3, {0, 23, c.read, 0, 0}, {0.0f, c.f1, 1.0f, 0}));
        act::subject_t& subject = Subject(*foe);
        EXPECT_TRUE(repair->apply(subject, target)) << c.name;
        EXPECT_EQ(foe->raw_hp, c.raw_after) << c.name;
        EXPECT_EQ(target.current_hp(), c.reads) << c.name;
        ASSERT_TRUE(subject.hp_change) << c.name;
        EXPECT_EQ(subject.hp_change->hp_before, 5.0) << c.name;
        EXPECT_EQ(Lines(), c.lines) << c.name;
        // Takes the foe off the floor so that the next case can put its own on the same cell.
        system_->units.erase(foe->id());
    }
}

TEST_F(StatActionsTest, TheUsersKind115EntriesBoostAHealOfTheirKey) {
    // The plain heal is 4. A boost that applies adds 0.5 x 4 + 2 = 4 more, for a gain of 8, and
    // one that does not apply leaves the 4 unchanged.
    const struct {
        const char* name;
        std::int32_t boost;
        std::int32_t read;  // key 1 boosts a heal that reads stat 2
        std::uint8_t byte85;
        double gain;
    } cases[] = {
        {"the key's kind", kBoost, 2, 0, 0.5 * 4 + 2 + 4},
        {"another kind", kBoost, 3, 0, 4},
        {"word 24 = 1 without byte 85 bit 2", kNarrowBoost, 2, 0, 4},
        {"word 24 = 1 with byte 85 bit 2", kNarrowBoost, 2, 0x04, 8},
    };
    for (const auto& c : cases) {
        Act();
        const auto booster = Foe(*system_, 2, 1);
        Give(*booster, c.boost);
        // Boosts are looked up on the user of the action, so the booster takes that part. Make
        // would pass the player, which is why the repair is constructed directly.
        logic::participant_t& user = Target(booster);
        const auto foe = Foe(*system_, 3, 1);
        foe->raw_hp = 5;
        logic::participant_t& target = Target(foe);
        // (0 x the stat + 4) x 1.
        logic::repair_t repair(
            act_.get(), &user, &identified_, &use_,
            Row(3, {0, 23, c.read, 0, 0}, {0.0f, 4.0f, 1.0f, 0}, {{85, c.byte85}}),
            info::skillinf_t{});
        EXPECT_TRUE(repair.apply(Subject(*foe), target)) << c.name;
        EXPECT_EQ(foe->raw_hp, 5 + c.gain) << c.name;
        system_->units.erase(foe->id());
        system_->units.erase(booster->id());
    }
}

TEST_F(StatActionsTest, ARepairMissesAnUnhitFallenOrObjectTarget) {
    const auto fallen = Foe(*system_, 3, 1);
    // Less than one HP counts as fallen, since such a value reads as 0.
    fallen->raw_hp = 0.5;
    const auto object = Foe(*system_, 4, 1, kEnemySide, kObject);
    const auto standing = Foe(*system_, 5, 1);
    auto repair = Make<logic::repair_t>(Row(3, {0, 23, 27, 0, 0}));
    EXPECT_FALSE(repair->apply(Subject(*fallen), Target(fallen)));
    EXPECT_FALSE(repair->apply(Subject(*object), Target(object)));
    act::subject_t& missed = Subject(*standing);
    // Everything else about this target would allow the heal, so the miss comes from the hit
    // result alone.
    missed.hit_result = 1;
    EXPECT_FALSE(repair->apply(missed, Target(standing)));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(StatActionsTest, AHealTheTargetsEntriesExcludeTurnsIntoDamageWithItsCues) {
    // The factor of -1 turns the heal of 5 into a loss of 5: 5 HP fall to 0 and 9 HP leave 4. Cue
    // 12 marks the hurt, 17 a fallen foe and 16 a fallen ally. Bit 5 of byte 81 holds cue 12 back
    // but not the fall cue.
    const struct {
        const char* name;
        bool companion;
        std::uint8_t byte81;
        double hp;
        std::vector<std::uint32_t> cues;
    } cases[] = {
        {"a foe falls", false, 0, 5, {12, 17}},
        {"an ally falls", true, 0, 5, {12, 16}},
        {"byte 81 bit 5 keeps the hurt cue", false, 0x20, 5, {17}},
        {"a survivor gives no fall cue", false, 0, 9, {12}},
    };
    for (const auto& c : cases) {
        Act();
        // The reacting record is needed here, as its flag at byte 70 goes with the cues; the
        // record used elsewhere for foes does not have it.
        const auto target_unit =
            Npc(*system_, kReacting, c.companion ? kCompanionSide : kEnemySide, 3, 1, c.hp);
        Give(*target_unit, kHealBlock);
        logic::participant_t& target = Target(target_unit);
        // Heals 5; byte 84 bit 7 is what the kind-45 masks (0x08) reject.
        auto repair = Make<logic::repair_t>(
            Row(3, {0, 23, 10, 0, 0}, {0.0f, 5.0f, 1.0f, 0}, {{81, c.byte81}, {84, 0x80}}));
        act::subject_t& subject = Subject(*target_unit);
        EXPECT_TRUE(repair->apply(subject, target)) << c.name;
        EXPECT_EQ(target_unit->raw_hp, std::max(c.hp - 5, 0.0)) << c.name;
        EXPECT_EQ(subject.voices, c.cues) << c.name;
        const char* name = c.companion ? "[80ffff]Ogre[]" : "[ff8000]Ogre[]";
        EXPECT_EQ(Lines(), std::vector<std::string>{std::string(name) + " loses 5[]"}) << c.name;
        system_->units.erase(target_unit->id());
    }

    // Without the reaction flag no cue is given.
    Act(0);
    // The same fall as in the first case, so the empty cue list can only come from the act's flag
    // of 0.
    const auto quiet = Npc(*system_, kReacting, kEnemySide, 3, 1, 5);
    Give(*quiet, kHealBlock);
    auto repair =
        Make<logic::repair_t>(Row(3, {0, 23, 10, 0, 0}, {0.0f, 5.0f, 1.0f, 0}, {{84, 0x80}}));
    act::subject_t& subject = Subject(*quiet);
    EXPECT_TRUE(repair->apply(subject, Target(quiet)));
    EXPECT_TRUE(subject.voices.empty());
}

TEST_F(StatActionsTest, PartyValueRepairsRecordTheirChangeAndLine) {
    Act();
    auto mp = Make<logic::repair_t>(Row(3, {0, 24, 10, 0, 0}, {0.0f, 6.0f, 1.0f, 0}));
    act::subject_t& subject = Subject(*player_);
    EXPECT_TRUE(mp->apply(subject, *user_));
    EXPECT_EQ(unit::player_mp_stored(), 26);
    ASSERT_TRUE(subject.extra_results);
    // A group holds the value before, the value after, the maximum and the change. Group 0 is MP
    // and group 1 is TP, and group 1 stays unset until a TP repair runs.
    EXPECT_EQ(subject.extra_results->groups[0], (std::array<std::int32_t, 4>{20, 26, 40, 6}));
    EXPECT_FALSE(subject.extra_results->has(1));

    // Applied to the same subject, so both changes gather in one record and both lines in one act.
    auto tp = Make<logic::repair_t>(Row(3, {0, 25, 10, 0, 0}, {0.0f, 3.0f, 1.0f, 0}));
    EXPECT_TRUE(tp->apply(subject, *user_));
    EXPECT_EQ(unit::player_tp_stored(), 28);
    EXPECT_EQ(subject.extra_results->groups[1], (std::array<std::int32_t, 4>{25, 28, 30, 3}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"[80ffff]Hero[] gains 6[] MP",
                                                 "[80ffff]Hero[] gains 3[] TP"}));
}

TEST_F(StatActionsTest, LoweringTpGivesTheCueOfTheBandItCrosses) {
    // Cue 33 comes when TP drops from 25 to 8, and cue 34 when it reaches 0. Drops to 12 or 21
    // give none, so the edge of the low band lies above 8 and no higher than 12.
    const struct {
        std::int32_t before;
        float amount;
        std::int32_t after;
        std::vector<std::uint32_t> cues;
    } cases[] = {{25, 17.0f, 8, {33}}, {5, 5.0f, 0, {34}}, {15, 3.0f, 12, {}}, {25, 4.0f, 21, {}}};
    for (const auto& c : cases) {
        Act();
        unit::set_player_tp(c.before);
        // Here the first integer names the kind to lower and the first real is the amount, unlike
        // the layout of a repair row.
        auto lower = Make<logic::down_mtg_t>(Row(26, {25, 0, 0, 0, 0}, {c.amount, 0, 0, 0}));
        act::subject_t& subject = Subject(*player_);
        // The participant is shared by all the cases and keeps its flag, so it is cleared first to
        // show that this call sets it.
        user_->affected = false;
        EXPECT_TRUE(lower->apply(subject, *user_)) << c.before;
        EXPECT_TRUE(user_->affected) << c.before;
        EXPECT_EQ(unit::player_tp_stored(), c.after) << c.before;
        EXPECT_EQ(subject.voices, c.cues) << c.before;
        EXPECT_EQ(Lines(),
                  std::vector<std::string>{"[80ffff]Hero[] loses " +
                                           std::to_string(static_cast<int>(c.amount)) + "[] TP"})
            << c.before;
    }

    // The target's kind-142 passive guards its TP.
    Act();
    unit::set_player_tp(25);
    // The passive stays on the player from here on, so this check has to follow the loop that
    // lowers TP.
    Give(*player_, kTpGuard);
    auto lower = Make<logic::down_mtg_t>(Row(26, {25, 0, 0, 0, 0}, {17.0f, 0, 0, 0}));
    user_->affected = false;
    EXPECT_FALSE(lower->apply(Subject(*player_), *user_));
    EXPECT_EQ(unit::player_tp_stored(), 25);
    EXPECT_FALSE(user_->affected);
}

TEST_F(StatActionsTest, ALevelChangeStopsAtOneAndNeedsRoomToMove) {
    const auto enemy = Enemy(3, 1);
    enemy->set_level(2);
    ASSERT_EQ(enemy->level(), 2);
    logic::participant_t& target = Target(enemy);
    Act();
    // The three integers are changes chosen by the enemy's rank. All are -3 here, so the rank does
    // not matter: level 2 - 3 would be -1, and the result stops at 1.
    auto level = Make<logic::level_t>(Row(8, {-3, -3, -3, 0, 0}));
    EXPECT_TRUE(level->is_hit(target));
    EXPECT_TRUE(level->apply(Subject(*enemy), target));
    EXPECT_EQ(enemy->level(), 1);
    ASSERT_EQ(act_->suborders.size(), 2u);
    // The act gets the level display first and the text line second. A fall uses the same display
    // order as a rise, and it carries the new level.
    const auto* shown = dynamic_cast<const act::show_levelup_t*>(act_->suborders[0].get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->level, 1);
    EXPECT_EQ(shown->unit, enemy->id());
    EXPECT_EQ(Lines(), std::vector<std::string>{"[ff8000]Imp[] falls"});

    auto again = Make<logic::level_t>(Row(8, {-3, -3, -3, 0, 0}));
    EXPECT_FALSE(again->is_hit(target)) << "level 1 cannot fall";
    // Only the middle entry is 0. An enemy of rank 1 takes that one, and a change of 0 counts as a
    // miss.
    auto none = Make<logic::level_t>(Row(8, {5, 0, 5, 0, 0}));
    EXPECT_FALSE(none->is_hit(target)) << "no change for a rank-1 enemy";
    // A rise by 1 would have room, so the refusal comes from the target being in the party.
    auto party = Make<logic::level_t>(Row(8, {1, 1, 1, 0, 0}));
    EXPECT_FALSE(party->is_hit(*user_));
}

TEST_F(StatActionsTest, TheCurseSealsOrFreesWornPieces) {
    // Sealing all the target's pieces.
    Wear(kWeapon, kPlayerKind);
    Wear(kArmour, kPlayerKind);
    Wear(kArmour, 0);  // carried, not worn
    // A first integer of 1 seals and 0 frees. Two pieces are sealed here, but the act gets a
    // single line about their owner.
    auto seal = Make<logic::curse_t>(Row(9, {1, 0, 0, 0, 0}));
    EXPECT_TRUE(seal->apply(Subject(*player_), *user_));
    EXPECT_EQ(Items()[0].flags & data::kItemSealed, data::kItemSealed);
    EXPECT_EQ(Items()[1].flags & data::kItemSealed, data::kItemSealed);
    EXPECT_EQ(Items()[2].flags & data::kItemSealed, 0u);
    EXPECT_EQ(Lines(), std::vector<std::string>{"[80ffff]Hero[] is cursed"});

    // Freeing one: chosen among the user's sealed pieces.
    Act();
    // Starts from the two pieces sealed above, so the halves of this test cannot be swapped. The
    // real of 1 limits the freeing to one piece.
    auto free_one = Make<logic::curse_t>(Row(9, {0, 0, 0, 0, 0}, {1.0f, 0, 0, 0}));
    EXPECT_TRUE(free_one->apply(Subject(*player_), *user_));
    // Which piece is freed is left open, so the test counts what stays sealed and checks only the
    // end of the line, because the item's name varies with the choice.
    const int sealed_left = ((Items()[0].flags & data::kItemSealed) != 0) +
                            ((Items()[1].flags & data::kItemSealed) != 0);
    EXPECT_EQ(sealed_left, 1);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].find(" is freed"), std::string::npos);
}

TEST_F(StatActionsTest, FreeingOneWithNothingSealedOnlySaysSo) {
    Wear(kWeapon, kPlayerKind);
    const auto foe = Foe(*system_, 3, 1);
    auto free_one = Make<logic::curse_t>(Row(9, {0, 0, 0, 0, 0}, {1.0f, 0, 0, 0}));
    // Takes a snapshot for DungeonChanged, which then shows that finding no sealed piece uses up
    // no random number.
    SaveDungeon();
    EXPECT_FALSE(free_one->apply(Subject(*foe), Target(foe)));
    EXPECT_EQ(Lines(), std::vector<std::string>{"Nothing is sealed"});
    EXPECT_EQ(Items()[0].flags & data::kItemSealed, 0u);
    EXPECT_FALSE(DungeonChanged()) << "no draw";
}

TEST_F(StatActionsTest, UnsealingTheUserFreesAllOrOneKind) {
    Wear(kWeapon, kPlayerKind, true);
    Wear(kArmour, kPlayerKind, true);
    Wear(kArmour, 300, true);  // another owner's
    logic::target_list_t targets;
    // The first integer is the item kind to free. Kind 8 matches the armour, so the weapon stays
    // sealed, and so does the armour of the other owner.
    auto one_kind = Make<logic::decurse_t>(Row(79, {8, 0, 0, 0, 0}));
    EXPECT_TRUE(one_kind->global_before_compute(targets));
    EXPECT_NE(Items()[0].flags & data::kItemSealed, 0u);
    EXPECT_EQ(Items()[1].flags & data::kItemSealed, 0u);
    EXPECT_NE(Items()[2].flags & data::kItemSealed, 0u);
    EXPECT_EQ(Lines().size(), 1u);

    // A fresh act drops the line of the first unsealing. The player's weapon is still sealed,
    // which leaves the second action something to free.
    Act();
    auto all = Make<logic::decurse_t>(Row(79, {kUnset, 0, 0, 0, 0}));
    EXPECT_TRUE(all->global_before_compute(targets));
    EXPECT_EQ(Items()[0].flags & data::kItemSealed, 0u);
    EXPECT_NE(Items()[2].flags & data::kItemSealed, 0u);
    EXPECT_EQ(Lines(), std::vector<std::string>{"[80ffff]Hero[] is freed"});
}

TEST_F(StatActionsTest, TpAfterADamagingPartyUseGoesToThePlayersRecord) {
    // The list starts without the player, so the action has to add a participant and a subject for
    // it before it can record the gain.
    const auto foe = Foe(*system_, 3, 1);
    logic::target_list_t targets;
    targets.push_back(std::make_unique<logic::participant_t>(foe));
    auto add = Make<logic::add_tp_t>(Row(58, {4, 0, 0, 0, 0}));
    EXPECT_FALSE(add->global_after_compute(targets, 2)) << "no damage taken";
    EXPECT_EQ(unit::player_tp_stored(), 25);

    // A target that took damage is the condition for the TP. It stays set, so the later drop
    // passes the same check.
    targets[0]->damage_taken = 3.0;
    EXPECT_TRUE(add->global_after_compute(targets, 2));
    EXPECT_EQ(unit::player_tp_stored(), 29);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[1]->unit, player_.get());
    ASSERT_EQ(act_->subjects.size(), 1u);
    EXPECT_EQ(act_->subjects[0].id, player_->id());
    EXPECT_EQ(Lines(), std::vector<std::string>{"[80ffff]Hero[] gains 4[] TP"});

    // 2 - 5 would be -3, but 0 is stored. This action limits the result itself, unlike set_value,
    // which stores negative TP as it comes.
    unit::set_player_tp(2);
    auto drop = Make<logic::add_tp_t>(Row(58, {-5, 0, 0, 0, 0}));
    EXPECT_TRUE(drop->global_after_compute(targets, 2));
    EXPECT_EQ(unit::player_tp_stored(), 0) << "never below 0";
    EXPECT_EQ(targets.size(), 2u) << "the player is found among the targets";
}

TEST_F(StatActionsTest, TheHungerActionEndsTheHunger) {
    // The hunger is kept in the floor state, so the target list can stay empty.
    system_->floor_state.first_value = 1;
    logic::target_list_t targets;
    EXPECT_TRUE(Make<logic::reset_hunger_t>(Row(83, {}))->global_before_compute(targets));
    EXPECT_EQ(system_->floor_state.first_value, 0);
}

TEST_F(StatActionsTest, TheRepairEvaluatorWeighsTheMissingShare) {
    Config({{3, data_test::Int(30)},
            {4, data_test::Int(30)},
            {34, data_test::Double(0.9)},
            {35, data_test::Double(1.5)},
            {36, data_test::Double(1.0)},
            {37, data_test::Double(1.0)}});
    const auto user = Foe(*system_, 2, 1);
    // The foes have 20 HP, so 2 HP is a share of 0.1 and 19 HP one of 0.95, which is above the 0.9
    // in entry 34. Entries 36 and 37 are both 1 here, which leaves nothing to chance.
    const struct {
        const char* name;
        std::int32_t record;
        double hp;
        std::int32_t kind;
        bool blocked;
        std::int32_t verdict;
    } cases[] = {
        {"a hurt ally is worth a heal", kFoe, 2, 23, false, logic::kVerdictUseful},
        {"above the share of btConfig 34", kFoe, 19, 23, false, logic::kVerdictNeutral},
        {"an object", kObject, 2, 23, false, logic::kVerdictNeutral},
        {"a kind without a ratio", kFoe, 2, 27, false, logic::kVerdictNeutral},
        {"excluded by the candidate's kind 45", kFoe, 2, 23, true, logic::kVerdictNeutral},
    };
    int x = 3;
    // Candidates stay on the floor, so each takes the next column, from 3 to 7.
    for (const auto& c : cases) {
        const auto candidate = Foe(*system_, x++, 1, kEnemySide, c.record);
        candidate->raw_hp = c.hp;
        if (c.blocked) Give(*candidate, kHealBlock);
        // Byte 84 bit 7 is set in all these rows, but it matters only for the blocked candidate,
        // whose masks match it.
        const auto effect = Row(3, {0, c.kind, 10, 0, 0}, {0, 0, 0, 0}, {{84, 0x80}});
        EXPECT_EQ(logic::repair_evaluate(*user, *candidate, effect, 0), c.verdict) << c.name;
    }
    // lo = hi = 0: never.
    Config({{34, data_test::Double(0.9)},
            {35, data_test::Double(1.5)},
            {36, data_test::Double(0.0)},
            {37, data_test::Double(0.0)}});
    // After five cases x is 8, the last open column. One more case in the table would push this
    // unit into the wall.
    const auto hurt = Foe(*system_, x, 1);
    // 1 of 20 HP is well below the share limit, so the neutral verdict comes from the two zero
    // entries.
    hurt->raw_hp = 1;
    EXPECT_EQ(logic::repair_evaluate(*user, *hurt, Row(3, {0, 23, 10, 0, 0}), 0),
              logic::kVerdictNeutral);
}

TEST_F(StatActionsTest, TheCurseEvaluatorSparesCompanionsAndFullySealedParties) {
    const auto enemy = Foe(*system_, 2, 1);
    const auto companion = Companion(3, 1);
    const auto seal = Row(9, {1, 0, 0, 0, 0});
    const auto unseal = Row(9, {0, 0, 0, 0, 0});
    // The player's only piece is already sealed: another sealing would change nothing, while an
    // unsealing has something to free.
    Wear(kWeapon, kPlayerKind, true);
    EXPECT_EQ(logic::curse_evaluate(*enemy, *player_, seal, 0), logic::kVerdictNeutral);
    EXPECT_EQ(logic::curse_evaluate(*enemy, *player_, unseal, 0), logic::kVerdictUseful);
    // An unsealed piece beside the sealed one is enough to make the same sealing row useful, so
    // this line must come after the two checks above.
    Wear(kArmour, kPlayerKind, false);
    EXPECT_EQ(logic::curse_evaluate(*enemy, *player_, seal, 0), logic::kVerdictUseful);
    EXPECT_EQ(logic::curse_evaluate(*enemy, *companion, seal, 0), logic::kVerdictNeutral);
    // With an enemy as the target the verdict is useful although the test gives that enemy no
    // pieces; the check for pieces left to seal does not hold it back.
    EXPECT_EQ(logic::curse_evaluate(*companion, *enemy, seal, 0), logic::kVerdictUseful);
}

}  // namespace
