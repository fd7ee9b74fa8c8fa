// The follow-ups of a use's targets and what the use leaves at its end:
// the strike-back reaction pinned on stream 1, the alert of the computer
// units and the step a computer target notes, the departure of a fallen
// target, the line of fire, the floor state's warp notes and the forced
// reach.
#include "battle/resolver/target_followups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <tuple>

#include "battle/actions/warping.h"
#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/range_table.h"
#include "battle/damage/hit_avoidance.h"
#include "battle/resolver/bonus_flags.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/resolver/use_context.h"
#include "battle/resolver/use_end.h"
#include "battle/system/system.h"
#include "battle/tests/action_test_support.h"
#include "battle/tests/logic_test_support.h"
#include "battle/tests/resolution_test_support.h"
#include "battle/units/unit_controllers.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
namespace stratum = vessik::stratum;

constexpr std::uint32_t kCompanion = 0x02;
constexpr std::uint32_t kEnemy = 0x100;
constexpr std::uint32_t kBoss = 0x200;
constexpr std::int32_t kSkill = 0x10000600;
// The byte numbers in these notes count from the start of the skill record. flag_bytes begins at
// byte 76, so byte 84 is flag_bytes[8] and byte 81 is flag_bytes[5] in the records written below.
constexpr std::int32_t kWarpSkill = 0x10000601;     // byte 84 bit 5, byte 81 bit 3
constexpr std::int32_t kForcingSkill = 0x10000602;  // byte 76 bit 1
constexpr std::int32_t kLineSkill = 0x10000603;     // byte 86 bit 4
constexpr std::int32_t kNeighbours = 0x10000604;    // any of the eight neighbours
constexpr std::int32_t kLoudSkill = 0x10000605;     // byte 84 bit 1: alerts
constexpr std::int32_t kAnswerSkill = 0x10000606;
// A passive's kind number picks its effect. The ids from here on are keys that join a btCondition
// row to a btPassive row.
constexpr std::int32_t kListener = 0x24000602;  // passive 126
constexpr std::int32_t kNap = 0x24000019;
constexpr std::int32_t kStrikeSure = 0x24000600;  // passive 90 at 1.0
constexpr std::int32_t kStrikeHalf = 0x24000601;  // passive 90 at 0.5
constexpr std::int32_t kGuardSpent = 0x24000015;

// The passable cells run from x 1 to 7 and y 1 to 3, without inner walls, so nothing in this room
// blocks a line or a view.
const std::vector<std::string> kRoom = {"#########", "#1111111#", "#1111111#", "#1111111#",
                                        "#########"};

class TargetFollowupsTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // The plain skill 0x10000600 has no flag set. The tests use it where a result must come
        // from the target's passives or the units' sides and not from the skill.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000600\n"
            "record\nid 0x10000601\nflag_bytes[5] 0x08\nflag_bytes[8] 0x20\n"
            "record\nid 0x10000602\nflag_bytes[0] 0x02\n"
            "record\nid 0x10000603\nflag_bytes[10] 0x10\n"
            "record\nid 0x10000604\narea_range_id 0x22000404\nflag_bytes[8] 0x30\n"
            "record\nid 0x10000605\nflag_bytes[8] 0x02\n"
            "record\nid 0x10000606\n");
        // Both tables need a row per id, since the tests fetch each passive by its condition id
        // before giving it to a unit.
        WriteRecords(
            "table btCondition\nrecord\nid 0x24000015\nrecord\nid 0x24000600\nrecord\nid "
            "0x24000601\nrecord\nid 0x24000602\nrecord\nid 0x24000019\n");
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000015\nkind 2\n"
            "record\nid 0x24000600\nkind 90\namount[0] 1.0\n"
            "record\nid 0x24000601\nkind 90\namount[0] 0.5\n"
            "record\nid 0x24000602\nkind 126\n"
            "record\nid 0x24000019\nkind 40\n");
        // The computer units know one skill besides their basic attack.
        WriteRecords(
            "table btMaster\nrecord\nid 300\nlearn_skill[0] 0x10000606\nlearn_from[0] 0\n"
            "learn_to[0] 99\nlearn_skill[1] 0x10000606\nlearn_from[1] 0\nlearn_to[1] 99\n");
        // Of these texts the tests look for the one under 232: the word "heard" is how a
        // listener's answer is recognised among the logged lines.
        Texts(R"({"2": {"140": "<skill> awakens", "232": "heard "},
                  "1": {"268435712": "Null", "268435717": "Five", "268435722": "Ten"}})");
        // Tables and passive caches loaded earlier are dropped after the records are written, so
        // that the next lookup reads these records. Done before the writes, a load in between
        // could bring stale rows back.
        info::unload_master_tables();
        vessik::data::release_passive_caches();
        battle_test::UseNeighbourRanges();
    }
    // The neighbour ranges set up for the test are released before the base fixture goes, so the
    // next test does not start with them.
    void TearDown() override {
        logic::release_range_table();
        LogicTest::TearDown();
    }

    // One use of `skill` by `user`, with its act order and the follow-ups'
    // scope over no actions.
    struct use_t {
        // The members are built in the order they are declared, not in the order of this list.
        // scope refers to the others and must come last, and act reads user and skill, so it must
        // come after both. Tests change context after construction and expect the follow-ups to
        // see it, which works because scope refers to it and holds no copy.
        use_t(battle::system_t& system, std::shared_ptr<unit::unit_t> by, std::int32_t skill_id)
            : user(std::move(by)),
              skill(info::skill_table().find(skill_id)),
              context(skill, 0, 0, {}, false),
              act(std::make_shared<battle::act::action_t>(
                  &system, skill, skill.id(), 0, battle::act::user_t(*user, false, false), false)),
              user_participant(user),
              defeats(system),
              scope{*act, user, user_participant, context, skill, actions, defeats} {}

        // The follow-ups of `target`, through a record the act order opens.
        battle::act::subject_t& Follow(logic::participant_t& target) {
            // The space is reserved first so that a subject returned by an earlier call stays
            // where it is while up to eight are added. Without it, growth would leave the returned
            // references dangling.
            act->subjects.reserve(8);
            act->subjects.emplace_back(*target.unit);
            // A fresh subject is opened from the target's present state, so it carries no move,
            // turn or departure. Tests that need one of those fill in the subject themselves and
            // call run_target_followups directly.
            logic::run_target_followups(scope, act->subjects.back(), target);
            return act->subjects.back();
        }

        std::shared_ptr<unit::unit_t> user;
        info::skillinf_t skill;
        battle::use_context_t context;
        std::shared_ptr<battle::act::action_t> act;
        logic::participant_t user_participant;
        logic::action_list_t actions;
        logic::defeat_context_t defeats;
        logic::followup_scope_t scope;
    };

    // This returns the live stream by reference: a test can assign a known engine to it before a
    // use, and read its state afterwards to see whether a draw was made.
    static vessik::Xorshift::xorshift_t<32>& StreamOne() {
        return vessik::data::dungeon_instance().change().stream(logic::kMisdirectStream);
    }
};

TEST_F(TargetFollowupsTest, StrikeBackAtOneReactsEveryTimeWithoutADraw) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kCompanion, 1, 1);
    const auto foe = Npc(system, kEnemyKind, kEnemy, 2, 1);
    foe->add_passive(info::conditioninf_by_id(kStrikeSure), 99);
    // The seed is fixed so that the state after the five uses can be compared with an untouched
    // engine. A single draw would change x.
    StreamOne() = battle_test::Engine32(0x12345678);
    for (int i = 0; i < 5; ++i) {
        // Each round is a use of its own, and the reactions add up to five, so an earlier queued
        // reaction does not hold back a later one.
        use_t use(system, user, kSkill);
        logic::participant_t target(foe);
        use.Follow(target);
    }
    ASSERT_EQ(system.reaction_queue.size(), 5u);
    EXPECT_EQ(system.reaction_queue[0]->user.lock(), foe);
    EXPECT_EQ(system.reaction_queue[0]->target.lock(), user);
    // An empty skill in the reaction stands for the basic attack, in contrast to a listener's
    // answer, which names a skill.
    EXPECT_FALSE(system.reaction_queue[0]->skill) << "the reaction is the target's basic attack";
    EXPECT_EQ(StreamOne().x, battle_test::Engine32(0x12345678).x) << "no draw at 1.0";
}

TEST_F(TargetFollowupsTest, StrikeBackBelowOneFollowsStreamOne) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kCompanion, 1, 1);
    const auto foe = Npc(system, kEnemyKind, kEnemy, 2, 1);
    foe->add_passive(info::conditioninf_by_id(kStrikeHalf), 99);
    StreamOne() = battle_test::Engine32(0x12345678);
    // This second engine starts from the same seed and predicts the draws. The test passes only if
    // a use takes exactly one number from stream 1, because an extra draw would shift all later
    // results.
    auto copy = battle_test::Engine32(0x12345678);
    std::vector<bool> expected, reacted;
    for (int i = 0; i < 8; ++i) {
        // The chance is compared as 0.5 > draw, with the draw from 0 up to but not including 1. A
        // chance of 1.0 would therefore hold for any draw, which fits the rule that none is made
        // there.
        expected.push_back(0.5 > vessik::Xorshift::canonical(copy));
        const std::size_t before = system.reaction_queue.size();
        use_t use(system, user, kSkill);
        logic::participant_t target(foe);
        use.Follow(target);
        reacted.push_back(system.reaction_queue.size() > before);
    }
    EXPECT_EQ(reacted, expected);
    // Both outcomes must occur among the eight rounds, or a reaction that came every time or not
    // at all could match a one-sided prediction.
    EXPECT_NE(std::count(reacted.begin(), reacted.end(), true), 0);
    EXPECT_NE(std::count(reacted.begin(), reacted.end(), false), 0);
}

TEST_F(TargetFollowupsTest, NoStrikeBackUnlessTheUseComesFromTheOtherSideUnforced) {
    battle::system_t& system = Floor(kRoom);
    const auto foe = Npc(system, kEnemyKind, kEnemy, 2, 1);
    // The chance is 1.0, so where no reaction follows, the cause is the condition under test and
    // not an unlucky draw.
    foe->add_passive(info::conditioninf_by_id(kStrikeSure), 99);
    const auto ally = Npc(system, kEnemyKind, kEnemy, 1, 1);
    const auto companion = Npc(system, kEnemyKind, kCompanion, 3, 1);
    {
        use_t use(system, ally, kSkill);
        logic::participant_t target(foe);
        use.Follow(target);
        EXPECT_TRUE(system.reaction_queue.empty()) << "same side";
    }
    {
        use_t use(system, companion, kSkill);
        // The pointer being set is what marks the use as forced; the number it holds is 0 and
        // plays no part.
        use.context.keep_a = std::make_shared<int>(0);
        logic::participant_t target(foe);
        use.Follow(target);
        EXPECT_TRUE(system.reaction_queue.empty()) << "a forcing object";
    }
    {
        use_t use(system, companion, kSkill);
        logic::participant_t target(foe);
        use.act->subjects.emplace_back(*foe);
        // The subject's home rectangle normally matches where the unit stands. Shifting one edge
        // makes the two differ, which the follow-ups take to mean that the use has moved the
        // target.
        use.act->subjects.back().home.x0 += 1;
        logic::run_target_followups(use.scope, use.act->subjects.back(), target);
        EXPECT_TRUE(system.reaction_queue.empty()) << "the target was moved by the use";
    }
}

// Through the resolution: the target reached by the use strikes back.
TEST_F(TargetFollowupsTest, TheResolutionRunsEachTargetsFollowUps) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kCompanion, 1, 1);
    const auto foe = Npc(system, kEnemyKind, kEnemy, 2, 1);
    foe->add_passive(info::conditioninf_by_id(kStrikeSure), 99);
    // The skill reaches the eight neighbours, and the foe at (2, 1) is next to the user at (1, 1),
    // so the resolution finds its target without a hint from the test.
    battle::use_context_t context(info::skill_table().find(kNeighbours), 0, 0, {}, false);
    battle::act::act_list_t acts;
    logic::action_slot_t slot;
    std::uint8_t flags = logic::kFirstUse | logic::kNoChainFollows;
    logic::resolve_request_t request(acts, slot, user, context, flags);
    request.keep_miss = false;
    // run() covers choosing, acting and the follow-ups in one call. The reaction in the queue
    // shows that the last of these ran for the target the resolution had found itself.
    EXPECT_EQ(logic::resolution_t(request).run(), 1);
    ASSERT_EQ(system.reaction_queue.size(), 1u);
    EXPECT_EQ(system.reaction_queue[0]->user.lock(), foe);
}

// A loud skill alerts the computer units: each takes the note of the
// turn and the user, and a listener (passive 126) of the other side that is
// awake and perceives the user answers once per use, however many targets
// the use has, with a logged line.
TEST_F(TargetFollowupsTest, AnAwakeListenerNearTheUserAnswersALoudUseOnce) {
    battle::system_t& system = Floor(kRoom);
    // The turn number is set to 7 so that the notes checked at the end can be told from unset
    // ones.
    system.turn.second_counter = 7;
    const auto user = Npc(system, kEnemyKind, kCompanion, 1, 1);
    // The two foes are the targets and have no listener passive, so a reaction in the queue can
    // come from neither of them.
    const auto foe_a = Npc(system, kEnemyKind, kEnemy, 2, 1);
    const auto foe_b = Npc(system, kEnemyKind, kEnemy, 1, 2);
    const auto near = Npc(system, kEnemyKind, kEnemy, 3, 2);
    const auto asleep = Npc(system, kEnemyKind, kEnemy, 2, 3);
    const auto far = Npc(system, kEnemyKind, kEnemy, 7, 3);
    const auto same_side = Npc(system, kEnemyKind, kCompanion, 3, 1);
    // Four units get the passive, and three are each ruled out by one thing: sleep, distance, or
    // being on the user's side. The one answer must then come from near, at (3, 2).
    for (const auto& listener : {near, asleep, far, same_side})
        listener->add_passive(info::conditioninf_by_id(kListener), 99);
    asleep->add_passive(info::conditioninf_by_id(kNap), 99);

    // One use object serves both targets. Building it inside the loop would make two uses, and the
    // listener could then answer twice.
    use_t use(system, user, kLoudSkill);
    for (const auto& foe : {foe_a, foe_b}) {
        logic::participant_t target(foe);
        use.Follow(target);
    }
    ASSERT_EQ(system.reaction_queue.size(), 1u);
    EXPECT_EQ(system.reaction_queue[0]->user.lock(), near);
    EXPECT_EQ(system.reaction_queue[0]->target.lock(), user);
    EXPECT_TRUE(system.reaction_queue[0]->skill) << "one of the listener's own skills";
    // The logged lines are counted as well as the reactions, since an answer announced once per
    // target would pass the queue check and fail here.
    std::size_t lines = 0;
    for (const auto& sub : use.act->suborders)
        if (const auto* line = dynamic_cast<const battle::act::show_log_t<0>*>(sub.get()))
            lines += std::string(line->text.c_str()).find("heard") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1u) << "the answer is announced";
    // The note goes wider than the answer: the user, the targets, the sleeper, the far unit and
    // the one on the user's side have it too. Sleep, distance and side limit who answers, not who
    // takes the note.
    for (const auto& unit : {user, foe_a, foe_b, near, asleep, far, same_side}) {
        const auto& note = unit->controllers().ai->own_last_valet_skill;
        EXPECT_EQ(note.turn, 7u);
        EXPECT_EQ(note.unit, static_cast<std::int32_t>(user->id()));
    }
}

// No alert from a skill without the bit, a use with a forcing object or an
// item copy, or for a target that strikes back.
TEST_F(TargetFollowupsTest, NoAlertFromAQuietSkillAForcedUseOrAStrikeBack) {
    const struct {
        const char* name;
        std::int32_t skill;
        bool forcing, item, strikes_back;
        // The last case still expects one reaction, but it is the target's own strike-back. The
        // listener's answer would make it two, so the check on the reaction's user below tells
        // which of them is in the queue.
        std::size_t reactions;
    } cases[] = {
        {"a quiet skill", kSkill, false, false, false, 0},
        {"a forcing object", kLoudSkill, true, false, false, 0},
        {"an item copy", kLoudSkill, false, true, false, 0},
        {"the target strikes back", kLoudSkill, false, false, true, 1},
    };
    for (const auto& c : cases) {
        // Building the floor again per case gives an empty reaction queue, so c.reactions is an
        // exact count and not a running total.
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, kEnemyKind, kCompanion, 1, 1);
        const auto foe = Npc(system, kEnemyKind, kEnemy, 2, 1);
        const auto listener = Npc(system, kEnemyKind, kEnemy, 3, 2);
        listener->add_passive(info::conditioninf_by_id(kListener), 99);
        if (c.strikes_back) foe->add_passive(info::conditioninf_by_id(kStrikeSure), 99);
        use_t use(system, user, c.skill);
        if (c.forcing) use.context.keep_a = std::make_shared<int>(0);
        // An empty item is enough: its presence in the context counts, and its fields are left at
        // their defaults.
        if (c.item) use.context.item = std::make_shared<vessik::data::item_t>();
        logic::participant_t target(foe);
        use.Follow(target);
        ASSERT_EQ(system.reaction_queue.size(), c.reactions) << c.name;
        if (c.reactions != 0) {
            EXPECT_EQ(system.reaction_queue[0]->user.lock(), foe) << c.name;
        }
        battle::_BTL_Release();
    }
}

// A computer target acted on from the other side remembers the turn and
// the way it faces, which its next skill choice of that turn aims at.
TEST_F(TargetFollowupsTest, AComputerTargetNotesTheTurnAndItsFacingOfAUseFromTheOtherSide) {
    const struct {
        const char* name;
        std::uint32_t user_flags;
        bool item;
        bool noted;
    } cases[] = {
        {"from the other side", kCompanion, false, true},
        {"from its own side", kEnemy, false, false},
        {"with an item copy", kCompanion, true, false},
    };
    for (const auto& c : cases) {
        battle::system_t& system = Floor(kRoom);
        // The turn is set to 12, a number that an untouched memory is not expected to hold, so a
        // match means that the note was written during this use.
        system.turn.second_counter = 12;
        const auto user = Npc(system, kEnemyKind, c.user_flags, 1, 1);
        const auto foe = Npc(system, kEnemyKind, kEnemy, 2, 1);
        // The foe keeps its cell and is turned to 5. The user stands on another side of it, so a
        // remembered 5 can come from the foe's own facing and not from the direction towards the
        // user.
        foe->place(foe->area(), 5);
        use_t use(system, user, kSkill);
        if (c.item) use.context.item = std::make_shared<vessik::data::item_t>();
        logic::participant_t target(foe);
        use.Follow(target);
        const auto& ai = *foe->controllers().ai;
        // Only the match with the current turn is tested, so the cases without a note do not
        // depend on the starting value of the remembered turn. The facing is checked against -1,
        // its unset value.
        EXPECT_EQ(ai.remembered_turn == 12u, c.noted) << c.name;
        EXPECT_EQ(ai.remembered_target, c.noted ? 5 : -1) << c.name;
        battle::_BTL_Release();
    }
}

TEST_F(TargetFollowupsTest, AComputerTargetRemembersItsLastFourUsers) {
    battle::system_t& system = Floor(kRoom);
    const auto foe = Npc(system, kEnemyKind, kEnemy, 4, 2);
    std::vector<std::shared_ptr<unit::unit_t>> users;
    // Five users act in turn on a list that keeps four. After the fifth the list reads users 4, 3,
    // 2, 1 from the front, and user 0 has dropped off the back.
    for (int x = 1; x <= 5; ++x) users.push_back(Npc(system, kEnemyKind, kCompanion, x, 1));
    for (const auto& user : users) {
        use_t use(system, user, kSkill);
        logic::participant_t target(foe);
        use.Follow(target);
    }
    // The same user and skill again moves to the front without a second entry.
    use_t again(system, users[3], kSkill);
    logic::participant_t target(foe);
    again.Follow(target);

    using recent_t = logic::ai_t::recent_use_t;
    // User 3 was second and is now first, with user 4 behind it and the rest in their old order.
    // Adding it without removing the old entry would have pushed user 1 out.
    const std::deque<recent_t> expected = {{users[3]->id(), kSkill},
                                           {users[4]->id(), kSkill},
                                           {users[2]->id(), kSkill},
                                           {users[1]->id(), kSkill}};
    EXPECT_EQ(foe->controllers().ai->recent_users, expected);
}

TEST_F(TargetFollowupsTest, AFallenBossClearsTheFloorOnceAfterTheAfterHooks) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kCompanion, 1, 1);
    const auto foe = Npc(system, kEnemyKind, kEnemy, 2, 1);
    // The boss starts with 0 HP at (4, 1), outside the reach of a user at (1, 1), so the use does
    // not target it. Its fall is put into the resolution by hand further down.
    const auto boss = Npc(system, kEnemyKind, kEnemy | kBoss, 4, 1, 0.0);
    const auto left_a = Npc(system, kEnemyKind, kEnemy, 5, 2);
    const auto left_b = Npc(system, kEnemyKind, kEnemy, 6, 3);
    battle::use_context_t context(info::skill_table().find(kNeighbours), 0, 0, {}, false);
    battle::act::act_list_t acts;
    logic::action_slot_t slot;
    std::uint8_t flags = logic::kFirstUse | logic::kNoChainFollows;
    logic::resolve_request_t request(acts, slot, user, context, flags);
    request.keep_miss = false;
    logic::resolution_t resolution(request);
    // The phases of run() are called one at a time so that the test can step in between the
    // targets and the after hooks. Each builds on what the one before it left, so their order must
    // stay.
    ASSERT_TRUE(resolution.begin());
    ASSERT_TRUE(resolution.choose_targets());
    resolution.make_participants();
    resolution.build_actions();
    resolution.run_targets();
    // The boss fell in the per-target phase: the settlement took it out.
    system.units.erase(boss->id());
    // The two entries have different jobs: removed holds the boss's handle after it has left
    // system.units, and boss_ids tells the hooks that a boss was among the fallen.
    resolution.defeats->removed.push_back(boss);
    resolution.defeats->boss_ids.insert(boss->id());
    EXPECT_TRUE(system.units.contains(left_a->id())) << "nothing is cleared before the hooks";

    // The clearing happens in this step. The check just before it makes sure that the enemies were
    // still on the floor, so their removal cannot be credited to an earlier phase.
    resolution.run_after_hooks();
    std::vector<std::uint32_t> hidden;
    for (const auto& suborder : resolution.act->suborders)
        if (const auto* hide =
                dynamic_cast<const battle::act::dead_to_hide_like_so*>(suborder.get()))
            hidden.push_back(hide->unit);
    // The enemies still on the floor are hidden in creation order, the foe that was the target
    // included. The boss is absent, as it had already left system.units, and the user stays
    // because it is on the other side.
    EXPECT_EQ(hidden, (std::vector<std::uint32_t>{foe->id(), left_a->id(), left_b->id()}));
    EXPECT_FALSE(system.units.contains(left_a->id()));
    EXPECT_FALSE(system.units.contains(left_b->id()));
    EXPECT_TRUE(system.units.contains(user->id()));
}

TEST_F(TargetFollowupsTest, ADownTargetLeavesOnlyWithADepartureCode) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kCompanion, 1, 1);
    const auto boss = Npc(system, kEnemyKind, kEnemy | kBoss, 2, 1, 0.0);
    // Both targets have 0 HP, so being down is not what sets them apart.
    const auto other = Npc(system, kEnemyKind, kEnemy, 3, 1, 0.0);
    use_t use(system, user, kSkill);
    {
        logic::participant_t target(other);
        use.Follow(target);
        EXPECT_TRUE(system.units.contains(other->id())) << "no departure code: the unit stays";
    }
    logic::participant_t target(boss);
    use.act->subjects.emplace_back(*boss);
    // The departure code sits in the subject's carry. Follow() would open a subject without one,
    // so this subject is made by hand and passed on directly.
    use.act->subjects.back().carry = 1;
    logic::run_target_followups(use.scope, use.act->subjects.back(), target);
    EXPECT_FALSE(system.units.contains(boss->id()));
    // The removed unit's id is collected because it carries the boss flag. This set is what later
    // lets the after hooks clear the floor.
    EXPECT_EQ(use.defeats.boss_ids, (std::set<std::uint32_t>{boss->id()}));
}

TEST_F(TargetFollowupsTest, AConsultedGuardSpendsItsEntryAndTheMarksAreShown) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kCompanion, 1, 1);
    const auto foe = Npc(system, kEnemyKind, kEnemy, 2, 1);
    foe->add_passive(info::conditioninf_by_id(kGuardSpent), 99);
    {
        use_t use(system, user, kSkill);
        logic::participant_t target(foe);
        use.Follow(target);
        // A use that never tried the guard must leave the entry in place, or the guard would be
        // used up by hits it had no part in.
        EXPECT_TRUE(foe->has_passive_id(kGuardSpent)) << "the guard was not consulted";
        EXPECT_TRUE(use.act->suborders.empty());
    }
    use_t use(system, user, kSkill);
    logic::participant_t target(foe);
    // This flag records that the guard was tried, whatever came of it. It is set by hand because
    // no hit is computed here.
    target.flags[logic::kGuardTriedFlag] = 1;
    // The change mark is set on the user alone. The target's mark comes from the follow-ups, which
    // take the spent guard entry away.
    use.user_participant.conditions_changed = 1;
    use.Follow(target);
    EXPECT_FALSE(foe->has_passive_id(kGuardSpent));
    EXPECT_EQ(target.conditions_changed, 0) << "shown, then cleared";
    // The marks are cleared once shown, so a second target of the same use would not show the
    // user's change again.
    EXPECT_EQ(use.user_participant.conditions_changed, 0);
    std::vector<std::uint32_t> marked;
    for (const auto& sub : use.act->suborders)
        if (const auto* marks = dynamic_cast<const battle::act::actor_condition_so*>(sub.get()))
            marked.push_back(marks->unit);
    EXPECT_EQ(marked, (std::vector<std::uint32_t>{foe->id(), user->id()}))
        << "the target's marks, then the user's";
}

TEST_F(TargetFollowupsTest, OnlyAnEvaderNotYetTurnedFacesTheUser) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kCompanion, 1, 1);
    const struct {
        const char* name;
        // These are indexes into the target's flags. 0 is kept to mean that no flag is raised, so
        // the loop skips it instead of writing flags[0].
        std::size_t mark;  // 0: none
        std::int32_t facing_before;
        std::int32_t facing_after;
    } cases[] = {
        {"evaded by guard", logic::kGuardedFlag, -1, 6},
        {"evaded", logic::kEvadedFlag, -1, 6},
        {"not evaded", 0, -1, 4},
        {"turned by an action: it keeps that facing", logic::kEvadedFlag, 2, 2},
    };
    for (const auto& c : cases) {
        const auto foe = Npc(system, kEnemyKind, kEnemy, 2, 1);
        // The foe at (2, 1) starts out facing 4. The user is one cell to its west, which is
        // direction 6, so 6 afterwards means that it turned to the user and 4 that it was left
        // alone.
        foe->place(foe->area(), 4);
        use_t use(system, user, kSkill);
        logic::participant_t target(foe);
        if (c.mark != 0) target.flags[c.mark] = 1;
        use.act->subjects.emplace_back(*foe);
        // The subject's result holds the facing an action gave the target, and -1 says that none
        // did. With 2 in it the unit ends up facing 2, even though it also evaded.
        use.act->subjects.back().result = c.facing_before;
        logic::run_target_followups(use.scope, use.act->subjects.back(), target);
        EXPECT_EQ(foe->direction(), c.facing_after) << c.name;
        system.units.erase(foe->id());
    }
}

TEST_F(TargetFollowupsTest, TheWarpEndsAndAComputerUserNotesTheWarpedSide) {
    battle::system_t& system = Floor(kRoom);
    vessik::data::dung2_value_t& floor = vessik::data::dung2_instance();
    const struct {
        const char* name;
        std::uint32_t warped_flags;
        double warped_hp;
        bool first_noted, second_noted;
    } cases[] = {
        {"a party unit", 0x01, 20.0, true, false},
        {"a companion", kCompanion, 20.0, false, true},
        {"a fallen unit", 0x01, 0.0, false, false},
    };
    for (const auto& c : cases) {
        const auto user = Npc(system, kEnemyKind, kEnemy, 1, 1);
        const auto warped = Npc(system, kEnemyKind, c.warped_flags, 4, 3, c.warped_hp);
        auto& ai = *user->controllers().ai;
        // Both marks are set to -5 so that a match with a floor counter below can only come from
        // the note taken at the end of the warp.
        ai.first_floor_mark = ai.second_floor_mark = -5;
        // The two places are x, y and facing: from (1, 1) facing 4 to (5, 3) facing 2. Building
        // the object already moves the user, as the assertion that follows shows.
        logic::warping_t warp({{1, 1, 4}, {5, 3, 2}}, warped, user);
        ASSERT_EQ(user->area().x0, 5);
        // Ending the warp does two things in one call: it puts the user back and has its AI note a
        // floor counter. A party unit selects the first counter, a companion the second, and a
        // unit with 0 HP neither, though the user returns in that case too.
        logic::end_use_warp(warp, *user);
        EXPECT_EQ(user->area().x0, 1) << c.name << ": back where it stood";
        EXPECT_EQ(ai.first_floor_mark == floor.change_counter1, c.first_noted) << c.name;
        EXPECT_EQ(ai.second_floor_mark == floor.change_counter2, c.second_noted) << c.name;
        system.units.erase(user->id());
        system.units.erase(warped->id());
    }
}

TEST_F(TargetFollowupsTest, LineCellsWalkDiagonallyThenStraight) {
    struct row_t {
        stratum::point_t from, to;
        std::vector<stratum::point_t> cells;
    };
    // The start cell is left out and the end cell is included, so equal points give an empty list.
    // From (1, 1) to (3, 4) the distances are 2 and 3: two diagonal steps use up the x distance,
    // then one straight step ends at (3, 4).
    const row_t rows[] = {
        {{1, 1}, {1, 1}, {}},
        {{1, 1}, {4, 1}, {{2, 1}, {3, 1}, {4, 1}}},
        {{1, 1}, {3, 4}, {{2, 2}, {3, 3}, {3, 4}}},
        {{5, 5}, {3, 4}, {{4, 4}, {3, 4}}},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(logic::line_cells(row.from, row.to), row.cells) << row.to.x << "," << row.to.y;
}

TEST_F(TargetFollowupsTest, TheActivePlayersLineOfFireTouchesTheRadar) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kCompanion, 1, 1);
    use_t use(system, user, kLineSkill);
    // The area is the single cell (4, 1). The line runs from the user at (1, 1) to it, so the
    // cells touched are x 2, 3 and 4 in row 1, without the user's own.
    use.act->area_rect = {4, 1, 5, 2};
    // The two last arguments must both be true. These calls give one of them at a time and must
    // add nothing to the act order, so the single suborder found later belongs to the third call.
    logic::touch_line_of_fire(*use.act, *user, use.skill, false, true);
    logic::touch_line_of_fire(*use.act, *user, use.skill, true, false);
    EXPECT_TRUE(use.act->suborders.empty()) << "only the active player's use that acted";
    logic::touch_line_of_fire(*use.act, *user, use.skill, true, true);
    ASSERT_EQ(use.act->suborders.size(), 1u);
    const auto* touch =
        dynamic_cast<const battle::act::touch_ladar_so*>(use.act->suborders[0].get());
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(touch->cells, (std::vector<stratum::grid_no>{stratum::grid_index({2, 1}),
                                                           stratum::grid_index({3, 1}),
                                                           stratum::grid_index({4, 1})}));
}

TEST_F(TargetFollowupsTest, AWarpSkillNotesWhereTheUserWentAndForcedReachMarksTheMissed) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kCompanion, 3, 2);
    user->place(user->area(), 6);
    vessik::data::dung2_value_t& floor = vessik::data::dung2_instance();
    // The floor record outlives the test, so the fields changed here are saved and put back at the
    // end. A changed counter or leftover state would otherwise reach the tests that follow.
    const auto saved = std::make_tuple(floor.field2, floor.field3, floor.flag,
                                       floor.change_counter1, floor.states);
    const std::int32_t counter = floor.change_counter1;
    {
        use_t use(system, user, kWarpSkill);
        // For the active player the destination goes into the floor's own fields: the cell as one
        // grid number, the facing 6, the flag, and a counter raised by one.
        logic::note_use_end(*use.act, *user, use.skill, /*is_active_player=*/true);
        EXPECT_EQ(floor.field2, stratum::grid_index({3, 2}));
        EXPECT_EQ(floor.field3, 6);
        EXPECT_TRUE(floor.flag);
        EXPECT_EQ(floor.change_counter1, counter + 1);
        // The same call for a unit that is not the active player writes to the states map instead,
        // under the id of the unit's record, with the same cell and facing.
        logic::note_use_end(*use.act, *user, use.skill, /*is_active_player=*/false);
        const auto entry = floor.states.find(user->current_record().id());
        ASSERT_NE(entry, floor.states.end()) << "a companion's destination";
        EXPECT_EQ(entry->second.value, stratum::grid_index({3, 2}));
        EXPECT_EQ(entry->second.third, 6);
    }
    {
        use_t use(system, user, kForcingSkill);
        const auto foe = Npc(system, kEnemyKind, kEnemy, 4, 2);
        // The foe is entered four times, once per hit result, so the marks can differ only by that
        // result. 0 and 1 count as not reached and are marked, while 2 and 3 are left alone.
        for (const std::int32_t hit : {0, 1, 2, 3}) {
            use.act->subjects.emplace_back(*foe);
            use.act->subjects.back().hit_result = hit;
        }
        logic::note_use_end(*use.act, *user, use.skill, false);
        std::vector<bool> forced;
        for (const auto& subject : use.act->subjects) forced.push_back(subject.screened);
        EXPECT_EQ(forced, (std::vector<bool>{true, true, false, false}));
    }
    std::tie(floor.field2, floor.field3, floor.flag, floor.change_counter1, floor.states) = saved;
}

}  // namespace
