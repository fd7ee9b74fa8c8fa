// The selection loop of a computer unit's skill choice: which candidate is
// rolled and used, the fallback to the basic attack, the chain, and which
// of the controller's engines a decision moves.
#include "battle/ai/ai_choice.h"

#include <gtest/gtest.h>

#include <functional>

#include "battle/actions/warping.h"
#include "battle/logic/npc_entries.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/resolver/use_context.h"
#include "battle/tests/ai_choice_test_support.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
namespace data = vessik::data;
using battle_test::AiChoiceTest;

// One room of 10 x 3.
const std::vector<std::string> kFloor = {
    "############",  //
    "#1111111111#",  //
    "#1111111111#",  //
    "#1111111111#",  //
    "############",  //
};

// The actions' stand-in: records each use and answers by the test's script
// (1 without one).
class recording_resolver_t final : public battle::skill_resolver_i {
public:
    // A copy of the request's fields, since the request is passed by reference and belongs to the
    // caller, while the tests read these after the choice has returned. The member order must
    // match the braced list in resolve_effect.
    struct use_t {
        std::int32_t skill = 0;
        std::shared_ptr<void> target;
        bool turned = false;
        std::uint8_t flags = 0;
        bool keep_miss = false;
        bool has_evaluation = false;
    };
    std::int32_t resolve_effect(logic::resolve_request_t& request) override {
        // Recorded before the script answers, so a refused use is listed too, and a script that
        // kills a unit cannot alter the flags already noted. lock() yields null when the link
        // holds no living object, which is how a use without a target shows up.
        uses.push_back({request.use.skill.id(), request.use.link.lock(), request.turned,
                        request.flags, request.keep_miss, request.evaluation != nullptr});
        return script ? script(request) : 1;
    }
    logic::bonus_flags_t compute_bonus(const battle::unit::unit_t&,
                                       const battle::use_context_t&) override {
        return {};
    }
    bool enter_pending_valet(battle::system_t&, act::act_list_t&) override { return false; }

    // Ids in the order of the calls, so comparing this list checks which skills were used, how
    // often and in which order.
    std::vector<std::int32_t> skills() const {
        std::vector<std::int32_t> ids;
        for (const use_t& use : uses) ids.push_back(use.skill);
        return ids;
    }

    // Empty until a test sets it. A script may capture a test's locals by reference, so it must
    // not be called once they are out of scope.
    std::function<std::int32_t(logic::resolve_request_t&)> script;
    std::vector<use_t> uses;
};

class AiChoiceLoopTest : public AiChoiceTest {
protected:
    void SetUp() override {
        AiChoiceTest::SetUp();
        // The registered pointer refers to a member of this fixture, so TearDown has to clear it
        // before the fixture is destroyed.
        battle::set_skill_resolver(&resolver_);
    }
    void TearDown() override {
        battle::set_skill_resolver(nullptr);
        AiChoiceTest::TearDown();
    }

    // Runs one choice without a warp record and hands back its result: 0 when nothing was used,
    // otherwise the resolver's answer, such as 1 or 2. The guard is new for each call, so nothing
    // held in it passes from one choice to the next.
    std::int32_t Choose(const std::shared_ptr<battle::unit::unit_t>& user,
                        const std::shared_ptr<battle::unit::unit_t>& leader,
                        std::int32_t skill_class = 2) {
        logic::reserved_position_guard_t guard;
        return logic::ai_try_skill(acts_, slot_, user, leader, 0, false, guard, -1, skill_class);
    }

    struct engines_t {
        vessik::battle::engine64_t first, second, third, fourth;
        bool operator==(const engines_t&) const = default;
    };
    // The engines are copied out of the live controller, so a snapshot taken before a choice still
    // holds the old state afterwards.
    static engines_t Engines(battle::unit::unit_t& unit) {
        const auto& ai = battle::unit_ai_get(unit);
        return {ai.ai_engine, ai.second_engine, ai.third_engine, ai.fourth_engine};
    }
    // Takes the engine by value, so stepping moves the copy and the caller's snapshot can still be
    // compared.
    static vessik::battle::engine64_t Stepped(vessik::battle::engine64_t engine) {
        engine.next();
        return engine;
    }

    recording_resolver_t resolver_;
    // The act list and the slot live as long as the fixture, so all choices made within one test
    // share them.
    act::act_list_t acts_;
    logic::action_slot_t slot_;
};

TEST_F(AiChoiceLoopTest, ADecisionThatUsesNothingLeavesTheStoredEnginesAsTheyWere) {
    // Every candidate fails its roll and nothing is a hostile attack.
    Learn(kFoe, {{kSupport, 0}, {kHostileA, 0}});
    battle::system_t& system = Floor(kFloor);
    const auto player = Player(system, 4, 2);
    const auto foe = Foe(system, 5, 2, kEnemySide, kFoe, 0x123456789ABCDEF1u);
    const engines_t before = Engines(*foe);
    // The second attempt starts from the state the first one left, so it also shows that a
    // fruitless decision does not change the outcome of the next.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(Choose(foe, player), 0) << "attempt " << attempt;
        EXPECT_EQ(Engines(*foe), before) << "attempt " << attempt;
    }
    EXPECT_TRUE(resolver_.uses.empty());
}

TEST_F(AiChoiceLoopTest, AUseMovesTheThirdAndFourthEnginesOneStepEach) {
    Learn(kFoe, {{kBasic, 100}});
    battle::system_t& system = Floor(kFloor);
    const auto player = Player(system, 4, 2);
    const auto foe = Foe(system, 5, 2, kEnemySide, kFoe, 0x123456789ABCDEF1u);
    const engines_t before = Engines(*foe);
    EXPECT_EQ(Choose(foe, player), 1);
    ASSERT_EQ(resolver_.skills(), (std::vector<std::int32_t>{kBasic}));
    const engines_t after = Engines(*foe);
    EXPECT_EQ(after.first, before.first);
    EXPECT_EQ(after.third, Stepped(before.third));
    EXPECT_EQ(after.fourth, Stepped(before.fourth));
    // The use faces the player, aims at it and carries the evaluation.
    const auto& use = resolver_.uses.front();
    EXPECT_EQ(use.target, player);
    EXPECT_EQ(foe->direction(), 6) << "west";
    // Both bits are set because this use is the first and also the last one. A skill with a chain
    // gets kFirstUse alone, as the chain test below expects.
    EXPECT_EQ(use.flags, logic::kFirstUse | logic::kNoChainFollows);
    EXPECT_TRUE(use.has_evaluation);
}

TEST_F(AiChoiceLoopTest, TheLoopPicksRollsAndFallsBackByItsRules) {
    constexpr std::int32_t kForce = 0x24000500;
    struct row_t {
        const char* name;
        std::uint32_t flags;
        std::vector<std::pair<std::int32_t, float>> learnt;
        std::vector<passive_row_t> passives;
        std::vector<std::int32_t> used;
    };
    // The basic attack is learnt at rate 100 in every row, so the fallback is open each time, and
    // another id in the used list shows that a candidate won before it was needed.
    const row_t rows[] = {
        {"rate 100 always succeeds",
         kEnemySide,
         {{kBasic, 100}, {kHostileA, 100}},
         {},
         {kHostileA}},
        {"a boss's rate 100 too", kBossSide, {{kBasic, 100}, {kHostileA, 100}}, {}, {kHostileA}},
        {"a zero rate fails; the basic attack follows",
         kEnemySide,
         {{kBasic, 100}, {kHostileA, 0}},
         {},
         {kBasic}},
        {"a forced zero-rate skill is used unrolled",
         kEnemySide,
         {{kBasic, 100}, {kHostileA, 0}},
         {{kForce, 98, {kHostileA}, {1.0f}}},
         {kHostileA}},
        {"the boss's priority skill first, unrolled",
         kBossSide,
         {{kBasic, 100}, {kHostileA, 100}, {kPriority, 0}},
         {},
         {kPriority}},
        {"support before hostile",
         kEnemySide,
         {{kBasic, 100}, {kHostileA, 100}, {kSupport, 100}},
         {},
         {kSupport}},
        {"a hand-over skill gives way to the reaching basic attack",
         kEnemySide,
         {{kBasic, 100}, {kHandOver, 100}},
         {},
         {kBasic}},
        {"kind 93 naming a missing entry leaves 100 percent",
         kEnemySide,
         {{kBasic, 100}, {kHostileA, 100}},
         {{kForce, 93, {0x24000501, 0, 0, 0}}},
         {kHostileA}},
        {"kind 93 applying with 0 percent",
         kEnemySide,
         {{kBasic, 100}, {kHostileA, 100}},
         {{kForce, 93, {0, 0, 0, 0}}},
         {kBasic}},
    };
    for (const row_t& row : rows) {
        std::vector<passive_row_t> passives = row.passives;
        // This entry is defined for every row but not given to the foe, which gets kForce at most.
        // The kind 93 row naming it therefore refers to something the unit does not hold.
        passives.push_back({0x24000501, 1});
        Passives(passives);
        Learn(kFoe, row.learnt);
        battle::system_t& system = Floor(kFloor);
        system.turn.second_counter = 1;
        const auto player = Player(system, 4, 2);
        const auto foe = Foe(system, 5, 2, row.flags);
        if (!row.passives.empty()) Give(*foe, kForce);
        // The resolver outlives the row. Without clearing, the second row would see kHostileA
        // twice, once from the first row and once from its own choice.
        resolver_.uses.clear();
        EXPECT_EQ(Choose(foe, player), 1) << row.name;
        EXPECT_EQ(resolver_.skills(), row.used) << row.name;
        // The two boss rows avoid the roll by different routes: one through its rate of 100, the
        // other through a priority skill whose rate of 0 would have failed if rolled.
        if (row.flags == kBossSide) {
            EXPECT_EQ(battle::unit_ai_get(*foe).roll_history, nullptr)
                << row.name << ": no boss roll at rate 100 or unrolled";
        }
    }
}

TEST_F(AiChoiceLoopTest, ARefusedUseTriesTheNextCandidate) {
    Learn(kFoe, {{kBasic, 100}, {kSupport, 100}, {kHostileA, 100}});
    battle::system_t& system = Floor(kFloor);
    const auto player = Player(system, 4, 2);
    const auto foe = Foe(system, 5, 2);
    // The support skill is tried first and answered with 0, so the loop goes on. The hostile skill
    // gets 2, which ends the loop before the basic attack. Using 2 instead of 1 shows that the
    // choice returns the resolver's own answer.
    resolver_.script = [](logic::resolve_request_t& request) {
        return request.use.skill.id() == kSupport ? 0 : 2;
    };
    EXPECT_EQ(Choose(foe, player), 2);
    EXPECT_EQ(resolver_.skills(), (std::vector<std::int32_t>{kSupport, kHostileA}));
    EXPECT_EQ(battle::unit_ai_get(*foe).last_used_skill, 0) << "a hostile skill of an enemy";
}

TEST_F(AiChoiceLoopTest, TheChainFollowsWhileTheUserLives) {
    struct row_t {
        const char* name;
        bool kills_target;
        bool kills_user;
        std::vector<std::int32_t> used;
    };
    const row_t rows[] = {
        {"plain", false, false, {kChaining, kHostileB}},
        {"the target fell", true, false, {kChaining, kHostileB}},
        {"the user fell", false, true, {kChaining}},
    };
    for (const row_t& row : rows) {
        // kHostileB is not learnt here, so when it appears among the uses it comes from the chain
        // of kChaining and not from the candidate loop.
        Learn(kFoe, {{kBasic, 100}, {kChaining, 100}});
        battle::system_t& system = Floor(kFloor);
        const auto player = Player(system, 4, 2);
        const auto foe = Foe(system, 5, 2);
        resolver_.uses.clear();
        // Captures this pass's row, player and foe by reference, so each pass needs its own
        // script. The deaths happen while the first use resolves, before the chain is followed.
        resolver_.script = [&](logic::resolve_request_t& request) {
            if (request.use.skill.id() == kChaining) {
                if (row.kills_target) player->set_hp_direct(0.0, false);
                if (row.kills_user) foe->raw_hp = 0.0;
            }
            return 1;
        };
        EXPECT_EQ(Choose(foe, player), 1) << row.name;
        EXPECT_EQ(resolver_.skills(), row.used) << row.name;
        ASSERT_FALSE(resolver_.uses.empty());
        // This holds even in the row where the user falls: the flags are fixed before the use
        // resolves, so they tell that the skill has a chain, not that the chain will run.
        EXPECT_EQ(resolver_.uses[0].flags, logic::kFirstUse) << "a chain follows";
        // When the user fell there is a single entry, and index 1 would be out of range.
        if (resolver_.uses.size() > 1) {
            EXPECT_EQ(resolver_.uses[1].flags, logic::kNoChainFollows) << row.name;
            EXPECT_FALSE(resolver_.uses[1].turned);
            EXPECT_EQ(resolver_.uses[1].target, nullptr);
        }
    }
}

TEST_F(AiChoiceLoopTest, AWarpRecordWithADestinationMovesTheUserThereForTheUseOnly) {
    Learn(kFoe, {{kBasic, 100}});
    battle::system_t& system = Floor(kFloor);
    const auto player = Player(system, 4, 2);
    const auto foe = Foe(system, 5, 2, kEnemySide);
    // The starting values of -1 match neither expected cell, so a script that did not run fails
    // the position check.
    struct seen_t {
        bool relocation = false;
        std::int32_t x = -1, y = -1;
    } seen;
    // The position has to be read while the use resolves, because the user is already back on the
    // old cell when ai_try_skill returns.
    resolver_.script = [&](logic::resolve_request_t& request) {
        seen = {request.warping != nullptr, request.user->area().x0, request.user->area().y0};
        return 1;
    };

    // The default record: the use is made where the user stands.
    EXPECT_EQ(Choose(foe, player), 1);
    EXPECT_FALSE(seen.relocation);
    EXPECT_EQ(std::pair(seen.x, seen.y), std::pair(5, 2));

    // A record asking for the cell below, facing west: the user stands there
    // while the use resolves and is back afterwards. The record binds the
    // user to the warp, which it must notice: a party warp it has not noted.
    logic::warpable_t warp({{5, 2, 6}, {5, 3, 6}}, player, foe);
    // Choose takes no warp record, so the two calls below go to ai_try_skill directly and share
    // this guard.
    logic::reserved_position_guard_t guard;
    // A reference to state that outlives the test, so both changed fields are saved first and put
    // back after the calls. EXPECT does not leave the function on failure, so the restore is still
    // reached; an ASSERT in between could skip it.
    data::dung2_value_t& floor = data::dung2_instance();
    const bool saved_flag = floor.flag;
    const std::int32_t saved_counter = floor.change_counter1;
    floor.flag = false;
    EXPECT_EQ(logic::ai_try_skill(acts_, slot_, foe, player, 0, false, guard, -1, 2, &warp), 0)
        << "no party warp on this floor: the choice ends at once";
    floor.flag = true;
    // One past the mark stored in the foe's controller, so the two differ and the warp counts as
    // one the foe has not noted.
    floor.change_counter1 = battle::unit_ai_get(*foe).first_floor_mark + 1;
    EXPECT_EQ(logic::ai_try_skill(acts_, slot_, foe, player, 0, false, guard, -1, 2, &warp), 1);
    floor.flag = saved_flag;
    floor.change_counter1 = saved_counter;
    EXPECT_TRUE(seen.relocation);
    EXPECT_EQ(std::pair(seen.x, seen.y), std::pair(5, 3));
    EXPECT_EQ(std::pair(foe->area().x0, foe->area().y0), std::pair(5, 2));
}

}  // namespace
