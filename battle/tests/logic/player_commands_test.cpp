// The player's attack command: the double strike's motions and when the
// second strike is made.
#include "battle/logic/player_commands.h"

#include <gtest/gtest.h>

#include "battle/acts/act_action.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;

// Each resolution appends one strike action of the user (with the user
// view's flags given) and may kill the target or the user.
class strikes_t final : public battle::skill_resolver_i {
public:
    // Stands in for the real resolution. It notes whether a bonus came with the request and
    // appends one action with a neutral motion, which the command is expected to replace with the
    // motion of the first or second strike.
    std::int32_t resolve_effect(logic::resolve_request_t& request) override {
        ++calls;
        bonused.push_back(request.bonus != nullptr);
        auto action =
            std::make_shared<act::action_t>(request.user->system(), info::skillinf_t(), 0, 0,
                                            act::user_t(*request.user, false, false), false);
        // The flags reach the command only through the action's user view, so the choice of the
        // first motion has to be made from the action after it was resolved.
        action->user.flags = user_flags;
        action->motion_id = logic::kStrikeMotion;
        request.acts.push_back(std::move(action));
        // The user falls after the action is in the list, so the first strike still counts and
        // gets its motion, while the second is not made.
        if (kill_user) request.user->set_hp_direct(0.0, false);
        return 1;
    }
    logic::bonus_flags_t compute_bonus(const battle::unit::unit_t&,
                                       const battle::use_context_t&) override {
        return {true, false};
    }
    bool enter_pending_valet(battle::system_t&, act::act_list_t&) override { return false; }

    std::uint32_t user_flags = 0;
    bool kill_user = false;
    int calls = 0;
    // One entry per call, in call order: true if the request carried a bonus.
    std::vector<bool> bonused;
};

class PlayerCommandsTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        battle::set_skill_resolver(&strikes_);
    }
    // The registered resolver is a pointer to a member of this fixture, so it is taken back before
    // the fixture goes away. The result is global as well and is put back to -1.
    void TearDown() override {
        battle::set_skill_resolver(nullptr);
        vessik::data::result_section().result = -1;
        LogicTest::TearDown();
    }
    strikes_t strikes_;
};

// The first motion is A only if both 0x0001 and 0x0800 are set; either bit alone gives B. A fallen
// user or a recorded result ends the command after one strike.
TEST_F(PlayerCommandsTest, DoubleStrikeNamesBothMotions) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const struct {
        const char* name;
        std::uint32_t flags;
        bool kill_user;
        std::int32_t result;
        int calls;
        std::vector<std::int32_t> motions;
    } cases[] = {
        {"both strike bits",
         0x0801,
         false,
         -1,
         2,
         {logic::kFirstStrikeMotionA, logic::kSecondStrikeMotion}},
        {"only the first bit",
         0x0001,
         false,
         -1,
         2,
         {logic::kFirstStrikeMotionB, logic::kSecondStrikeMotion}},
        {"only the second bit",
         0x0800,
         false,
         -1,
         2,
         {logic::kFirstStrikeMotionB, logic::kSecondStrikeMotion}},
        {"the user fell", 0x0801, true, -1, 1, {logic::kFirstStrikeMotionA}},
        {"a result is recorded", 0x0801, false, 1, 1, {logic::kFirstStrikeMotionA}},
    };
    int y = 1;
    for (const auto& c : cases) {
        // All cases share one floor, so each user gets a row of its own.
        const auto user = Npc(system, kEnemyKind, 0x0100, 1, y++, 20.0);
        // Clears the call count, the bonus list and the switches of the previous case in one go.
        strikes_ = {};
        battle::set_skill_resolver(&strikes_);
        strikes_.user_flags = c.flags;
        strikes_.kill_user = c.kill_user;
        vessik::data::result_section().result = c.result;
        battle::use_context_t use(info::skillinf_t(), 0, 0, {}, false);
        act::act_list_t acts;
        bool flick = false;
        // The command reports true even when it stopped after the first strike.
        EXPECT_TRUE(logic::player_attack_command(acts, user, use, flick)) << c.name;
        EXPECT_EQ(strikes_.calls, c.calls) << c.name;
        std::vector<std::int32_t> motions;
        // The cast is to a reference and throws on any other kind of order, so the list must hold
        // nothing but actions.
        for (const auto& order : acts)
            motions.push_back(dynamic_cast<const act::action_t&>(*order).motion_id);
        EXPECT_EQ(motions, c.motions) << c.name;
        if (c.calls == 2) {
            // The first strike is resolved without a bonus, the second with one.
            EXPECT_EQ(strikes_.bonused, (std::vector<bool>{false, true})) << c.name;
        }
    }
}

}  // namespace
