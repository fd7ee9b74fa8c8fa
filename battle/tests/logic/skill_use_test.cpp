// The skill use around a scripted resolver: the show-log step of every use,
// the result when the user's cell changed, where the moved units' view
// updates go, and the weapon flick's facing.
#include "battle/logic/skill_use.h"

#include <gtest/gtest.h>

#include <functional>

#include "battle/io/battle_io.h"
#include "battle/resolver/use_context.h"
#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/player_unit.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;

// Runs skill uses and weapon flicks against a resolver whose behaviour each test scripts, so that
// only the handling around the resolver is under test. A script sees the resolve request, may move
// units or add orders, and returns the resolver's result; the test then compares the use's result,
// the log sequence, the facing or the random stream. The resolver is registered globally for the
// length of a test. The flick's own decision, flick_triggers, is tested without the resolver, on a
// pinned stream.
constexpr std::int32_t kStrike = 0x10000400;
constexpr std::int32_t kSword = 0x21000200;
// A skill whose hits may set off the weapon flick (byte 83 bit 1).
constexpr std::int32_t kFlickStrike = 0x10000402;
// Conditions giving a flick rate (kind 102) of 0.5, 0.07 and 0.0.
constexpr std::int32_t kHalfRate = 0x24000500;
constexpr std::int32_t kSmallRate = 0x24000501;
constexpr std::int32_t kZeroRate = 0x24000502;

// The actions' stand-in: runs the test's script and counts its calls.
class scripted_resolver_t final : public battle::skill_resolver_i {
public:
    // Without a script the answer is 0, the same as a skill that did nothing. The call is counted
    // first, so calls made without a script show too.
    std::int32_t resolve_effect(logic::resolve_request_t& request) override {
        ++calls;
        return script ? script(request) : 0;
    }
    logic::bonus_flags_t compute_bonus(const battle::unit::unit_t&,
                                       const battle::use_context_t&) override {
        return {};
    }
    bool enter_pending_valet(battle::system_t&, act::act_list_t&) override { return false; }

    std::function<std::int32_t(logic::resolve_request_t&)> script;
    int calls = 0;
};

class SkillUseTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            // The sword may be put down (byte 68 bit 7) with its placing
            // option (byte 71 bit 2): the test the flick asks of a weapon.
            "record\nid 0x21000200\nkind 7\nsize 1\nflags68 0x80\nflags71 0x04\n");
        // Only the second skill has the flag that lets its hits set off a flick; the plain strike
        // serves the tests that must not depend on it.
        WriteRecords(
            "table btSkill\nrecord\nid 0x10000400\n"
            "record\nid 0x10000402\nflag_bytes[7] 0x02\n"
            "record\nid 0x21000200\n");
        WriteRecords(
            "table btCondition\nrecord\nid 0x24000500\nrecord\nid 0x24000501\n"
            "record\nid 0x24000502\n");
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000500\nkind 102\namount[0] 0.5\n"
            "record\nid 0x24000501\nkind 102\namount[0] 0.07\n"
            "record\nid 0x24000502\nkind 102\namount[0] 0\n");
        // The battle gets a bare pointer to a member of this fixture, which is why TearDown must
        // take it back before the fixture is destroyed.
        battle::set_skill_resolver(&resolver_);
    }
    void TearDown() override {
        battle::set_skill_resolver(nullptr);
        LogicTest::TearDown();
    }

    // The area's far edges are exclusive: a unit of size 1 at (3,2) covers {3, 2, 4, 3}. The
    // direction is passed through, so a move never changes the facing.
    static void Move(battle::unit::unit_t& unit, int x, int y) {
        unit.place({x, y, x + unit.size(), y + unit.size()}, unit.direction());
    }
    std::int32_t Use(act::act_list_t& acts, const std::shared_ptr<battle::unit::unit_t>& user) {
        battle::use_context_t use(info::skillinf_by_id(kStrike), 0, 0, {}, false);
        return logic::perform_skill(acts, user, use, nullptr, nullptr, false);
    }

    // The player's sword, equipped.
    static void EquipSword() {
        // Replaces the whole bag, so the sword is the only item a flick can find. The sword's
        // master bytes are copied from the unit table, which SetUp must have written by then.
        auto& bag = vessik::data::sections().items.get();
        bag.items.clear();
        vessik::data::item_t sword;
        sword.id = kSword;
        sword.master = info::find_unitinf(kSword).bytes();
        sword.flags = vessik::data::kItemEquipment;
        // For equipment this field names the owner instead of a count, and so ties the sword to
        // the player.
        sword.count_or_owner = kPlayerKind;
        bag.items.push_back(sword);
    }

    scripted_resolver_t resolver_;
};

// A changed cell outweighs the resolver's answer: the use reports kUserMoved whether the resolver
// returned 1 or 0. Only a user who stayed in place gets kUseDone or kUseNothing.
TEST_F(SkillUseTest, ResultByResolverAndTheUsersCell) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto user = Npc(system, kEnemyKind, 0x0100, 2, 2);
    const struct {
        const char* name;
        std::int32_t resolved;
        bool moves_user;
        std::int32_t result;
    } cases[] = {
        {"done", 1, false, logic::kUseDone},
        {"nothing done", 0, false, logic::kUseNothing},
        {"a leap that succeeded", 1, true, logic::kUserMoved},
        {"moved though nothing was done", 0, true, logic::kUserMoved},
    };
    for (const auto& c : cases) {
        resolver_.script = [&](logic::resolve_request_t& request) {
            // A single use is both the first and the last of its chain, so both flags are set.
            EXPECT_EQ(request.flags, logic::kFirstUse | logic::kNoChainFollows);
            // The step is taken from the current cell, since the same user serves all cases: it
            // goes from 2 to 3 in the third and from 3 to 4 in the fourth. A fixed target would be
            // no move the second time.
            if (c.moves_user) Move(*request.user, request.user->area().x0 + 1, 2);
            return c.resolved;
        };
        act::act_list_t acts;
        const std::uint64_t before = battle::log_sequence();
        EXPECT_EQ(Use(acts, user), c.result) << c.name;
        EXPECT_EQ(battle::log_sequence(), before + 1) << c.name;
    }
    EXPECT_EQ(resolver_.calls, 4);
}

// Refusals count as well: a flick without a weapon and an item test that fails each step the
// sequence by one. The facing must be 4 again afterwards, although the flick was refused.
TEST_F(SkillUseTest, EveryUseFlickAndItemTestStepsTheShowLogOnce) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 3, 3);
    act::act_list_t acts;
    std::uint64_t before = battle::log_sequence();
    EXPECT_FALSE(logic::run_weapon_flick(acts, player)) << "no weapon";
    EXPECT_EQ(battle::log_sequence(), before + 1);
    before = battle::log_sequence();
    EXPECT_FALSE(battle::io_item_usable(system, 0));
    EXPECT_EQ(battle::log_sequence(), before + 1);
    EXPECT_EQ(player->direction(), 4) << "a refused flick turns back";
}

// The unit that moves is not the user, so the result stays kUseDone. The caller's list must hold
// just the script's turnend in both passes; neither view updates nor the action itself may be
// appended to it.
TEST_F(SkillUseTest, MovedUnitsUpdateInTheActionWhenTheResolverMadeOne) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto user = Npc(system, kEnemyKind, 0x0100, 2, 2);
    const auto pushed = Npc(system, kEnemyKind, 0x0100, 4, 4);
    for (const bool with_action : {false, true}) {
        // Reset in each pass and only compared with null, never followed, because the action may
        // be gone once the use has returned.
        act::action_t* made = nullptr;
        resolver_.script = [&](logic::resolve_request_t& request) {
            request.acts.push_back(std::make_shared<act::turnend_t>());
            if (with_action) {
                request.action = std::make_shared<act::action_t>(
                    &system, info::skillinf_t(), 0, 0, act::user_t(*user, false, false), false);
                made = request.action.get();
            }
            Move(*pushed, pushed->area().x0 + 1, 4);
            return 1;
        };
        act::act_list_t acts;
        EXPECT_EQ(Use(acts, user), logic::kUseDone);
        EXPECT_EQ(acts.size(), 1u) << "only the resolver's order: " << with_action;
        EXPECT_EQ(made != nullptr, with_action);
    }
}

TEST_F(SkillUseTest, TheFlickTurnsTheUserAboutAndBack) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 3, 3, /*facing=*/1);
    EquipSword();
    // No direction has the value -1, so the check below also fails if the script never ran.
    std::int32_t facing_in_use = -1;
    resolver_.script = [&](logic::resolve_request_t& request) {
        facing_in_use = request.user->direction();
        // The use made for the flick carries the equipped sword as its item.
        EXPECT_EQ(request.use.item_id, kSword);
        return 1;
    };
    act::act_list_t acts;
    const std::uint64_t before = battle::log_sequence();
    EXPECT_TRUE(logic::run_weapon_flick(acts, player));
    // Turning about adds 4 of the 8 directions: 1 becomes 5. The turn lasts only as long as the
    // use, so it has to be read inside the script.
    EXPECT_EQ(facing_in_use, 5) << "turned about";
    EXPECT_EQ(player->direction(), 1) << "the facing is back";
    // The flick and the skill use inside it share one step of the sequence; a second step would
    // mean the use counted itself again.
    EXPECT_EQ(battle::log_sequence(), before + 1);
    EXPECT_EQ(resolver_.calls, 1);
}

// The flick's draws come from stream 12 of the dungeon record, a 32-bit
// xorshift (13, 17, 5) whose draws are the state shifted right by one; a
// uniform real takes two draws, (d1 + d2 * 2^31) / 2^62. From the state
// 0x2545F491 that rule gives the reals 0.5453, 0.000355, 0.9955, 0.07210,
// 0.2770, 0.6160, 0.6182, 0.9058 (worked out apart from this code).
TEST_F(SkillUseTest, FlickDrawsOnItsStreamForAPinnedSeed) {
    namespace data = vessik::data;
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 3, 3);
    data::status_instance().change().hp = 50.0;  // the flick needs a living player
    EquipSword();
    const auto half = Npc(system, kEnemyKind, 0x0100, 4, 3);
    const auto small = Npc(system, kEnemyKind, 0x0100, 2, 3);
    const auto zero = Npc(system, kEnemyKind, 0x0100, 3, 4);
    const auto missed = Npc(system, kEnemyKind, 0x0100, 3, 2);
    // Each condition must really be present: a unit without one would have no rate to draw for,
    // and the step counts below would no longer fit.
    ASSERT_TRUE(half->add_passive(info::conditioninf_by_id(kHalfRate), 99).exists);
    ASSERT_TRUE(small->add_passive(info::conditioninf_by_id(kSmallRate), 99).exists);
    ASSERT_TRUE(zero->add_passive(info::conditioninf_by_id(kZeroRate), 99).exists);
    ASSERT_TRUE(missed->add_passive(info::conditioninf_by_id(kHalfRate), 99).exists);
    battle::use_context_t use(info::skillinf_by_id(kFlickStrike), 0, 0, {}, false);
    const auto pin = [] {
        // Replaces the whole stream, so each block starts again at the first real, 0.5453.
        data::dungeon_instance().change().stream(12) = data::dungeon_t::stream_t{0x2545F491u};
    };

    // A rate of 0 and a missed hit draw nothing; 0.5 draws one real a call.
    pin();
    const std::vector<logic::flick_hit_t> one_rate{{zero, true}, {missed, false}, {half, true}};
    std::vector<bool> outcomes;
    for (int k = 0; k < 8; ++k) outcomes.push_back(logic::flick_triggers(*player, use, one_rate));
    // Only the third hit draws, and it triggers when the real is below 0.5: 0.5453 fails, 0.000355
    // triggers, 0.9955 fails, 0.07210 and 0.2770 trigger, and the last three fail. Eight reals of
    // two draws each make the 16 steps.
    EXPECT_EQ(outcomes, (std::vector<bool>{false, true, false, true, true, false, false, false}));
    EXPECT_EQ(data::dungeon_instance().get().stream(12).x, 0xE7E1F2D2u) << "16 steps";

    // A failed first rate lets the next draw: 0.000355 < 0.07, 0.07210 is not.
    pin();
    const std::vector<logic::flick_hit_t> two_rates{{half, true}, {small, true}};
    outcomes.clear();
    for (int k = 0; k < 3; ++k) outcomes.push_back(logic::flick_triggers(*player, use, two_rates));
    // The first call fails at 0.5453 and triggers at 0.000355; the second fails at 0.9955 and at
    // 0.07210; the third triggers at 0.2770 and stops without a second draw. That makes five
    // reals, or 10 steps.
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(data::dungeon_instance().get().stream(12).x, 0x46EA7191u) << "10 steps";

    // A draw leaves the record's saved bytes stale.
    const std::vector<std::uint8_t> before = data::dungeon_instance().bytes();
    // This list includes the 0.5 rate, so the call is sure to draw. With only the zero rate and
    // the missed hit, the stream and the bytes would stay the same.
    logic::flick_triggers(*player, use, one_rate);
    EXPECT_NE(data::dungeon_instance().bytes(), before);
}

TEST_F(SkillUseTest, FreshActionAdvancesTheCountersAndEmptiesTheSets) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 3, 3);
    auto& floor = vessik::data::dung2_instance();
    // The counters live in the global store and may start at any value, so the test compares
    // against what it finds here.
    const std::int32_t first = floor.change_counter1, second = floor.change_counter2;
    floor.flag = true;
    floor.states[7] = {};
    // The call below gets only the system, so it has to reach this set through the battle's units.
    player->action_ids.insert(5);
    logic::begin_fresh_action(system);
    EXPECT_EQ(floor.change_counter1, first + 1);
    EXPECT_EQ(floor.change_counter2, second + 1);
    EXPECT_FALSE(floor.flag);
    EXPECT_TRUE(floor.states.empty());
    EXPECT_TRUE(player->action_ids.empty());
}

}  // namespace
