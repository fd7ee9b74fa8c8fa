// The side and back step strategies of enemies: the seed of their shared
// engines, the once-per-round observation with its chance, the target
// choice over the leader and the companions, and the aging of the pending
// unit.
#include "battle/ai/step_strategies.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/tests/logic_test_support.h"
#include "data/rules/keyed_engines.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace {

namespace logic = vessik::battle::logic;
namespace data = vessik::data;
using vessik::battle::unit::unit_t;
using vessik::Xorshift::xorshift_t;

constexpr std::int32_t kPlayerKind = 10;  // its basic attack has a range
constexpr std::int32_t kCompanionKind = 20;
constexpr std::int32_t kEnemyKind = 300;
// Conditions carrying the strategies' effects: side step at rates 1.0, 0.5
// and 0.0; back step at rate 1.0 excluding kShielded.
constexpr std::int32_t kSideSure = 0x24000A01;
constexpr std::int32_t kSideHalf = 0x24000A02;
constexpr std::int32_t kSideNever = 0x24000A03;
constexpr std::int32_t kBackSure = 0x24000B01;
constexpr std::int32_t kShielded = 0x24000C01;
// Held by the enemy itself, this condition keeps the back step from choosing anyone.
constexpr std::int32_t kStay = 0x24000004;

// Two rooms joined by one corridor cell at (7, 3).
const std::vector<std::string> kTwoRooms = {
    "###########", "#111111#22#", "#111111#22#", "#111111+22#",
    "#111111#22#", "#111111#22#", "###########",
};

// Each test draws a floor, places units on it, and lets a strategy observe them. Draw has to come
// first, because the placing helpers read the marks and the system that it sets.
class StepStrategyTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 20\nkind 1\nsize 1\nbase_stat[0] 30\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n");
        // Only kind 10 learns a skill here, and that skill's record below carries an area range.
        // Kinds 20 and 300 have no such skill in these tables.
        WriteRecords(
            "table btMaster\nrecord\nid 10\n"
            "learn_skill[0] 0x10000300\nlearn_from[0] 1\nlearn_to[0] 99\n");
        WriteRecords("table btSkill\nrecord\nid 0x10000300\narea_range_id 0x22000002\n");
        WriteRecords(
            "table btCondition\nrecord\nid 0x24000A01\nrecord\nid 0x24000A02\n"
            "record\nid 0x24000A03\nrecord\nid 0x24000B01\nrecord\nid 0x24000C01\n"
            "record\nid 0x24000004\n");
        // Kind 157 is the side step and 158 the back step, with the rate in amount[0]; for 158,
        // param[0] names the condition that excludes a target. Kind 40 is neither, so kShielded
        // and kStay give their holder no strategy.
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000A01\nkind 157\namount[0] 1.0\n"
            "record\nid 0x24000A02\nkind 157\namount[0] 0.5\n"
            "record\nid 0x24000A03\nkind 157\namount[0] 0.0\n"
            "record\nid 0x24000B01\nkind 158\namount[0] 1.0\nparam[0] 0x24000C01\n"
            "record\nid 0x24000C01\nkind 40\n"
            "record\nid 0x24000004\nkind 40\n");
        Unload();
        // An engine is seeded only when it is first asked for, so one left over from another test
        // would keep its advanced state and break the comparisons with the seed.
        data::keyed_engines().clear();
    }
    void TearDown() override {
        data::keyed_engines().clear();
        LogicTest::TearDown();
    }

    // Sets both the drawn marks and the system. The floor is kept as a member because the helpers
    // look their marks up in it after this call has returned.
    void Draw(const std::vector<std::string>& drawn) {
        floor_ = battle_test::ParseFloor(drawn);
        system_ = &Floor(floor_.rows);
    }
    // The mark must occur in the drawing. The default health makes an able player; the back step
    // cases pass 0.5 for a fallen one.
    std::shared_ptr<battle_test::plain_unit_t> Player(char mark, double hp = 10.0) {
        const auto at = floor_.marks.at(mark);
        return AddUnit(*system_, kPlayerKind, at.x, at.y, 0x01, hp);
    }
    // A companion `rank`-th in the march, in the listener map.
    std::shared_ptr<battle_test::act_unit_double_t> Companion(char mark, std::uint32_t rank) {
        const auto at = floor_.marks.at(mark);
        auto made = Npc(*system_, kCompanionKind, 0x02, at.x, at.y);
        // The two maps are inverses of each other, rank to unit and unit id to rank, and have to
        // be filled together. The rank decides which of several touching companions is taken.
        system_->listeners.entries[{rank, false}] = made;
        system_->listener_keys[made->id()] = {rank, false};
        return made;
    }
    // An enemy holding the conditions.
    std::shared_ptr<battle_test::act_unit_double_t> Enemy(char mark,
                                                          const std::vector<std::int32_t>& held) {
        const auto at = floor_.marks.at(mark);
        auto made = Npc(*system_, kEnemyKind, 0x100, at.x, at.y);
        for (const std::int32_t id : held) Hold(*made, id);
        return made;
    }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
    // calling test runs on without the condition.
    static void Hold(unit_t& unit, std::int32_t condition) {
        ASSERT_TRUE(unit.add_passive(info::conditioninf_by_id(condition), 99).exists);
    }
    // Strategies tell one round from the next by this counter, so raising it is enough to allow a
    // new observation.
    void NextRound() { ++system_->turn.second_counter; }
    // One drawn case: the enemy at 'e' (or 'E' in the corridor), the leader
    // at 'p', companions of ranks 1 and 2 at 'a' and 'b'; `expected` names
    // the chosen unit ("" none).
    void RunSideCase(const std::vector<std::string>& drawn, const char* expected);
    void RunBackCase(const std::vector<std::string>& drawn, bool player_fallen,
                     const std::vector<std::int32_t>& a_holds, const char* expected);
    // An empty or unknown name gives null, which is also what Observe returns when nobody was
    // chosen, so the two can be compared directly.
    static const unit_t* Named(const std::string& name, const unit_t* p, const unit_t* a,
                               const unit_t* b) {
        return name == "p" ? p : name == "a" ? a : name == "b" ? b : nullptr;
    }

    // The strategy refreshed from the unit, and one observation.
    template <typename Strategy>
    static std::shared_ptr<unit_t> Observe(Strategy& strategy, unit_t& unit, unit_t* leader) {
        // Refreshes only a strategy that says it is out of date, so repeated calls keep the data,
        // and with it the pending unit and the round already observed. Without the effect there is
        // no data and the result is null.
        if (strategy.dirty()) strategy.refresh(unit);
        if (strategy.data() == nullptr) return nullptr;
        strategy.data()->observe(strategy.parameter(), unit, leader);
        // The strategy holds its choice weakly, so the lock yields null both when nothing is
        // pending and when the unit is gone.
        return strategy.data()->pending.lock();
    }

    battle_test::ascii_floor_t floor_;
    // Null until Draw is called, and set again by each Draw. The fixture does not own what it
    // points to.
    vessik::battle::system_t* system_ = nullptr;
};

// The high word is NOT (v8 xor v10 xor parameter) and the low word NOT (v9 xor v11 xor parameter).
// In the third row 0x30 xor 0x12 xor 1 is 0x23, whose complement is 0xFFFFFFDC, and 0 xor 5 xor 1
// is 4, giving 0xFFFFFFFB. Two zero words would make a xorshift engine yield zeros for ever, so
// that case takes the default state.
TEST_F(StepStrategyTest, EngineSeedsComeFromIntegerVariablesEightToEleven) {
    struct case_t {
        std::int32_t v8, v9, v10, v11, parameter;
        std::uint64_t state;
    };
    const case_t cases[] = {
        {0, 0, 0, 0, 0, 0xFFFFFFFFFFFFFFFFull},  // NOT 0 in both words
        {0, 0, 0, 0, 1, 0xFFFFFFFEFFFFFFFEull},   {0x30, 0, 0x12, 5, 1, 0xFFFFFFDCFFFFFFFBull},
        {0, 0, -1, -1, 0, 0x0139408DCBBF7A44ull},  // both words 0: the default state
        {7, 0, 7, 0, -1, 0x0139408DCBBF7A44ull},
    };
    for (const case_t& c : cases) {
        data::set_ivalue(8, c.v8);
        data::set_ivalue(9, c.v9);
        data::set_ivalue(10, c.v10);
        data::set_ivalue(11, c.v11);
        EXPECT_EQ(logic::strategy_engine_seed(c.parameter), c.state) << c.v8 << " " << c.parameter;
    }
}

// The engine lives in the keyed engines under the pair of -1 and the parameter. Once made, it
// ignores later changes to the seed variables; only the reset of the game data lets the next
// request seed it again.
TEST_F(StepStrategyTest, TheEngineIsMadeOnceAndAfreshAfterTheGameDataReset) {
    const xorshift_t<64>& first = logic::strategy_engine(0);
    EXPECT_EQ(first.value(), 0xFFFFFFFFFFFFFFFFull);
    const auto found = data::keyed_engines().find({-1, 0});
    ASSERT_NE(found, data::keyed_engines().end()) << "kept in the game data's keyed engines";
    // Moves the engine off its seed, since otherwise a kept engine and one remade from the same
    // seeds would look the same.
    found->second.next();
    const std::uint64_t advanced = found->second.value();
    data::set_ivalue(8, 1);
    EXPECT_EQ(logic::strategy_engine(0).value(), advanced) << "new seeds do not remake it";

    data::reset_sections();
    // Set after the reset, so the new seed is certain to see it: with variable 8 at 1 the high
    // word is NOT 1, and the low word stays NOT 0.
    data::set_ivalue(8, 1);
    EXPECT_EQ(logic::strategy_engine(0).value(), 0xFFFFFFFEFFFFFFFFull);
}

// Contact counts diagonally: in the third case b at (1, 2) touches the enemy at (2, 1). A touching
// leader comes before any companion, then the lower rank wins. The leader must share the enemy's
// room even when a companion is to be chosen, so in the fifth case a and b both touch and still
// nobody is taken. An enemy in the corridor is in no room and finds no target.
TEST_F(StepStrategyTest, SideStepTakesTheLeaderOrTheFirstTouchingCompanionInOneRoom) {
    struct case_t {
        const char* name;
        std::vector<std::string> drawn;
        const char* expected;  // "p" the leader, "a"/"b" a companion, "" none
    };
    // e: the enemy, p: the leader, a: rank 1, b: rank 2.
    const case_t cases[] = {
        {"leader touches",
         {"###########", "#1ep11b#22#", "#11111a#22#", "#111111+22#", "###########"},
         "p"},
        {"leader apart: the smaller rank of two touching",
         {"###########", "#1e11p1#22#", "#ba1111#22#", "#111111+22#", "###########"},
         "a"},
        {"a companion apart",
         {"###########", "#1e11p1#22#", "#b11111#22#", "#111a11+22#", "###########"},
         "b"},
        {"nobody touches",
         {"###########", "#1e11p1#22#", "#111111#22#", "#1b1a11+22#", "###########"},
         ""},
        {"the leader in another room",
         {"###########", "#1111e1#p2#", "#1111ab#22#", "#111111+22#", "###########"},
         ""},
        {"the enemy in the corridor",
         {"###########", "#111111#22#", "#1111pa#22#", "#11111bE22#", "###########"},
         ""},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        RunSideCase(c.drawn, c.expected);
    }
}

void StepStrategyTest::RunSideCase(const std::vector<std::string>& drawn, const char* expected) {
    {
        // The inner block makes the units and the strategy go out of scope before the battle is
        // released at the end, and the release lets the next case start on a fresh floor.
        Draw(drawn);
        // The drawing marks an enemy standing in the corridor with a capital E, and exactly one of
        // the two marks is expected.
        const char e = floor_.marks.count('e') != 0 ? 'e' : 'E';
        const auto enemy = Enemy(e, {kSideSure});
        const auto leader = Player('p');
        const auto a = Companion('a', 1);
        const auto b = Companion('b', 2);
        logic::side_step_t strategy;
        const auto target = Observe(strategy, *enemy, leader.get());
        const unit_t* wanted = Named(expected, leader.get(), a.get(), b.get());
        EXPECT_EQ(target.get(), wanted);
        // The fresh flag is raised only by an observation that found a target.
        EXPECT_EQ(strategy.data()->fresh, wanted != nullptr);
        EXPECT_EQ(logic::strategy_engine(1).value(), logic::strategy_engine_seed(1))
            << "a sure chance takes no draw";
    }
    vessik::battle::_BTL_Release();
}

// The leader starts at (5, 5), out of reach of the enemy at (2, 2). Even an observation that finds
// nobody uses up the round, so moving next to the enemy changes nothing until the counter goes up.
TEST_F(StepStrategyTest, OneObservationPerRound) {
    Draw(kTwoRooms);
    const auto enemy = Npc(*system_, kEnemyKind, 0x100, 2, 2);
    Hold(*enemy, kSideSure);
    const auto leader = AddUnit(*system_, kPlayerKind, 5, 5, 0x01);
    logic::side_step_t strategy;
    EXPECT_EQ(Observe(strategy, *enemy, leader.get()), nullptr);

    leader->place({3, 2, 4, 3}, 4);  // now touching, in the same round
    EXPECT_EQ(Observe(strategy, *enemy, leader.get()), nullptr) << "no second look";

    NextRound();
    EXPECT_EQ(Observe(strategy, *enemy, leader.get()), leader);
    // Moves the leader away again. The choice is not checked a second time within the round, so it
    // stays pending even though the two no longer touch.
    leader->place({5, 5, 6, 6}, 4);
    EXPECT_EQ(Observe(strategy, *enemy, leader.get()), leader) << "kept within the round";
    NextRound();
    EXPECT_EQ(Observe(strategy, *enemy, leader.get()), nullptr) << "a new round drops it";
}

// Only a rate strictly between 0 and 1 consults the engine. A failed draw leaves the engine
// advanced, while a passed one that then finds no target leaves it where it started, as if nothing
// had been drawn.
TEST_F(StepStrategyTest, TheChanceDrawsOnlyWhenItIsUncertainAndATargetlessPassCostsNothing) {
    Draw(kTwoRooms);
    const auto leader = AddUnit(*system_, kPlayerKind, 5, 5, 0x01);  // touches nobody
    // Two engine states: one whose first uniform real passes 0.5 and one
    // whose real fails it.
    xorshift_t<64> passing{}, failing{};
    bool have_passing = false, have_failing = false;
    // Tries seeds until both outcomes have turned up. Starting from 1 keeps the second word
    // nonzero, so no probe begins in the all-zero state.
    for (std::uint32_t s = 1; !(have_passing && have_failing); ++s) {
        xorshift_t<64> probe{s * 2654435761u, s};
        // Copied before the draw, because canonical advances the probe and the cases need the
        // state that leads to the result.
        const xorshift_t<64> start = probe;
        if (vessik::Xorshift::canonical(probe) < 0.5) {
            passing = start;
            have_passing = true;
        } else {
            failing = start;
            have_failing = true;
        }
    }
    struct case_t {
        const char* name;
        std::int32_t condition;
        xorshift_t<64> start;
        bool advanced;
    };
    const case_t cases[] = {
        {"passed chance, no target", kSideHalf, passing, false},
        {"failed chance", kSideHalf, failing, true},
        {"rate 0.0", kSideNever, failing, false},
        {"rate 1.0", kSideSure, failing, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const auto enemy = Npc(*system_, kEnemyKind, 0x100, 2, 2);
        Hold(*enemy, c.condition);
        // Places the chosen state under the side step's key, parameter 1, before the first
        // observation, so no seeding from the variables takes place.
        data::keyed_engines()[{-1, 1}] = c.start;
        logic::side_step_t strategy;
        EXPECT_EQ(Observe(strategy, *enemy, leader.get()), nullptr);
        xorshift_t<64> drawn = c.start;
        drawn.discard(2);  // one uniform real takes two draws
        EXPECT_EQ(logic::strategy_engine(1), c.advanced ? drawn : c.start);
        // Takes the enemy off the floor, as the next case puts its own on the same cell (2, 2) of
        // the same system.
        system_->units.erase(enemy->id());
    }
}

// A refresh without the effect still clears the dirty flag, so the lack of data is a settled state
// and not a request for another refresh. Aging has to cope with that null data.
TEST_F(StepStrategyTest, WithoutTheEffectAStrategyHasNoData) {
    Draw(kTwoRooms);
    const auto enemy = Npc(*system_, kEnemyKind, 0x100, 2, 2);
    logic::side_step_t side;
    logic::back_step_t back;
    side.refresh(*enemy);
    back.refresh(*enemy);
    EXPECT_FALSE(side.dirty());
    EXPECT_EQ(side.data(), nullptr);
    EXPECT_EQ(back.data(), nullptr);
    side.age();  // nothing to age

    // Both conditions carry kind 157, with rates 0.5 and 1.0. They are neither added up to 1.5 nor
    // multiplied: the larger one counts.
    Hold(*enemy, kSideHalf);
    Hold(*enemy, kSideSure);
    side.refresh(*enemy);
    ASSERT_NE(side.data(), nullptr);
    EXPECT_EQ(side.data()->probability, 1.0) << "the largest rate of the kind";
}

// The first aging only takes away the fresh flag and the second drops the unit, so a choice
// survives exactly one aging. The leader at (3, 3) touches the enemy at (2, 2) diagonally.
TEST_F(StepStrategyTest, APendingUnitLivesForOneAgeAfterItsChoice) {
    Draw(kTwoRooms);
    const auto enemy = Npc(*system_, kEnemyKind, 0x100, 2, 2);
    Hold(*enemy, kSideSure);
    const auto leader = AddUnit(*system_, kPlayerKind, 3, 3, 0x01);
    logic::side_step_t strategy;
    ASSERT_EQ(Observe(strategy, *enemy, leader.get()), leader);
    strategy.age();
    EXPECT_EQ(strategy.data()->pending.lock(), leader);
    EXPECT_FALSE(strategy.data()->fresh);
    strategy.age();
    EXPECT_EQ(strategy.data()->pending.lock(), nullptr);
}

// The step needs a free cell opposite the chosen unit. In the wall case the enemy is at (1, 2) and
// a at (2, 2), so the cell opposite a is the wall at (0, 2); b at (1, 3) leaves (1, 1) open and is
// chosen despite its higher rank. An able player in contact stops the step altogether, whereas a
// fallen one does not and is itself chosen before the companions.
TEST_F(StepStrategyTest, BackStepStepsAwayFromATouchingCompanion) {
    struct case_t {
        const char* name;
        std::vector<std::string> drawn;
        bool player_fallen;
        // Conditions given to a before the observation. kShielded is the one kBackSure excludes,
        // so a is passed over and the search goes on to b instead of ending.
        std::vector<std::int32_t> a_holds;
        const char* expected;
    };
    // e: the enemy, p: the player (the leader), a: rank 1, b: rank 2. The
    // step goes to the cell opposite the chosen unit.
    const case_t cases[] = {
        {"the first able party unit touches: no step this round",
         {"##########", "#1111111##", "#1eb1111##", "#1pa1111##", "##########"},
         false,
         {},
         ""},
        {"a fallen player is not able",
         {"##########", "#1111111##", "#11eb111##", "#11pa111##", "##########"},
         true,
         {},
         "p"},
        {"the smaller rank",
         {"##########", "#1111111##", "#11eb111##", "#111a111##", "#p111111##", "##########"},
         false,
         {},
         "a"},
        {"an excluded condition passes the unit over",
         {"##########", "#1111111##", "#11eb111##", "#111a111##", "#p111111##", "##########"},
         false,
         {kShielded},
         "b"},
        {"a wall behind the enemy",
         {"##########", "#11111111#", "#ea111111#", "#b1111111#", "#1111111p#", "##########"},
         false,
         {},
         "b"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        RunBackCase(c.drawn, c.player_fallen, c.a_holds, c.expected);
    }
}

void StepStrategyTest::RunBackCase(const std::vector<std::string>& drawn, bool player_fallen,
                                   const std::vector<std::int32_t>& a_holds, const char* expected) {
    {
        Draw(drawn);
        const auto enemy = Enemy('e', {kBackSure});
        // Health of 0.5 already counts as fallen, although it is above zero.
        const auto player = Player('p', player_fallen ? 0.5 : 10.0);
        const auto a = Companion('a', 1);
        const auto b = Companion('b', 2);
        // Must run before Observe, which looks at the conditions a holds at that moment.
        for (const std::int32_t id : a_holds) Hold(*a, id);
        logic::back_step_t strategy;
        const auto target = Observe(strategy, *enemy, player.get());
        EXPECT_EQ(target.get(), Named(expected, player.get(), a.get(), b.get()));
    }
    // Runs once the block above has let go of the units and the strategy; the next case draws a
    // new floor.
    vessik::battle::_BTL_Release();
}

// The back step's data extends the common data with the excluded conditions, hence the cast. The
// list is built from param[0] of the held effect, here 0x24000C01.
TEST_F(StepStrategyTest, ABackStepExcludesWhatItsEffectsNameAndStopsUnderTheStayCondition) {
    Draw(kTwoRooms);
    const auto enemy = Npc(*system_, kEnemyKind, 0x100, 3, 2);
    Hold(*enemy, kBackSure);
    logic::back_step_t strategy;
    strategy.refresh(*enemy);
    const auto* built = dynamic_cast<const logic::back_step_t::data_t*>(strategy.data());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->excluded_conditions, std::vector<std::int32_t>{kShielded});

    const auto leader = AddUnit(*system_, kCompanionKind, 4, 2, 0x02);  // touching
    Hold(*enemy, kStay);
    EXPECT_EQ(Observe(strategy, *enemy, leader.get()), nullptr);
    // The back step draws from the engine of parameter 0. Its state still equals the seed, so
    // giving up under the stay condition took no draw.
    EXPECT_EQ(logic::strategy_engine(0).value(), logic::strategy_engine_seed(0));
}

}  // namespace
