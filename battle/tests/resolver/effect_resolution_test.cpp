// The effect resolution of one use: its result and act order, the target's
// reach through zones, the step request, and the misdirection pinned on
// stream 1.
#include "battle/resolver/effect_resolution.h"

#include <gtest/gtest.h>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/range_table.h"
#include "battle/resolver/action_classes.h"
#include "battle/resolver/bonus_flags.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/action_test_support.h"
#include "battle/tests/logic_test_support.h"
#include "battle/tests/resolution_test_support.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

constexpr std::uint32_t kEnemy = 0x100;
constexpr std::int32_t kNeighbours = 0x10000500;  // any of the eight neighbours
constexpr std::int32_t kRandomCell = 0x10000501;  // target range F6: an area use
constexpr std::int32_t kPlainItem = 0x10000502;   // the neighbours, of kind 1
constexpr std::int32_t kMisdirecting = 0x24000300;
// A btUnit record of kind 5 and subtype 5, written in SetUp.
constexpr std::int32_t kZone = 2000;

// Inside the walls x runs from 1 to 5 and y from 1 to 3. A user at (1, 1) and a foe at (2, 1) are
// therefore neighbours, which most tests here use to get exactly one target.
const std::vector<std::string> kRoom = {"#######", "#11111#", "#11111#", "#11111#", "#######"};

// Supplies the records for whole uses and for uses taken step by step. A stepped test calls begin,
// choose_targets and make_participants in that order and may then push recording actions in place
// of build_actions.
class EffectResolutionTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // Unit 301 differs from 300 in its flags72 alone: 0x40 is bit 6, which the test of added
        // conditions needs on the user.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 301\nkind 1\nsize 1\nbase_stat[0] 20\nflags72 0x40\n"
            "record\nid 2000\nkind 5\nsubtype 5\n");
        // Ids with 0x00800000 added are the effect rows of the skill with the same low digits, so
        // 0x10800503 belongs to 0x10000503. flag_bytes[8] is byte 84: 0xB0 is 0x30 with bit 7
        // added.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000500\narea_range_id 0x22000404\nflag_bytes[8] 0x30\n"
            "presentation_id 0x23FFFFFF\n"
            "record\nid 0x10000501\narea_range_id 0x220000F0\ntarget_range_id 0x220000F6\n"
            "flag_bytes[8] 0x20\n"
            "record\nid 0x10000502\narea_range_id 0x22000404\nflag_bytes[8] 0x30\n"
            "effect_kind 1\npresentation_id 0x10000777\n"
            // Attacks whose row asks for an added condition outright (bit 0
            // of byte 32) or when allowed (bit 1), the latter of a skill
            // with byte 84 bit 7.
            "record\nid 0x10000503\narea_range_id 0x22000404\nflag_bytes[8] 0x30\n"
            "record\nid 0x10800503\neffect_kind 2\nparam[0] 1\n"
            "record\nid 0x10000504\narea_range_id 0x22000404\nflag_bytes[8] 0xB0\n"
            "record\nid 0x10800504\neffect_kind 2\nparam[0] 2\n");
        WriteRecords(
            "table btCondition\nrecord\nid 0x24000300\nrecord\nid 0x24000301\nrecord\nid "
            "0x24000302\n");
        // The passives share their ids with the condition records above, so one id finds both. The
        // kinds 26, 114 and 120 are what the misdirection test and the test of the resolution's
        // own actions rely on.
        WriteRecords(
            "table btPassive\nrecord\nid 0x24000300\nkind 26\nrecord\nid 0x24000301\nkind "
            "114\nrecord\nid 0x24000302\nkind 120\n");
        // Tables and passive caches loaded earlier would hide the rows just written, so both are
        // dropped after the last write and the next lookup reads afresh.
        info::unload_master_tables();
        vessik::data::release_passive_caches();
        battle_test::UseNeighbourRanges();
    }
    void TearDown() override {
        // Undoes the range table put in place by SetUp, so that the neighbour ranges do not reach
        // into other tests.
        logic::release_range_table();
        LogicTest::TearDown();
    }
};

// Runs in stages that depend on order: the first two uses need the user alone in the room, and the
// foe is added afterwards for the uses that find a target.
TEST_F(EffectResolutionTest, ResultsByTargetsAndAreaUse) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kEnemy, 1, 1);
    {
        battle_test::resolve_use_t use(kNeighbours, user);
        EXPECT_EQ(logic::resolution_t(use.request).run(), 0) << "no target, not an area use";
        // A result of 0 also means that no act was appended and the caller's slot stayed empty.
        EXPECT_TRUE(use.acts.empty());
        EXPECT_FALSE(use.slot);
    }
    {
        battle_test::resolve_use_t use(kRandomCell, user);
        EXPECT_EQ(logic::resolution_t(use.request).run(), 1) << "an area use acts without targets";
        ASSERT_EQ(use.acts.size(), 1u);
        // The slot refers to the very act that was appended to the list, so later checks can go
        // through either.
        EXPECT_EQ(use.slot, use.acts[0]);
        EXPECT_TRUE(use.slot->subjects.empty());
    }
    // Standing next to the user at (1, 1), this unit falls into the neighbour range of both skills
    // below.
    const auto foe = Npc(system, kEnemyKind, kEnemy, 2, 1);
    // The act order's skill id and motion key are the presentation id, the
    // record's own id for 0x23FFFFFF.
    const struct {
        std::int32_t skill, shown;
    } uses[] = {{kNeighbours, kNeighbours}, {kPlainItem, 0x10000777}};
    // kNeighbours carries 0x23FFFFFF and so shows its own id 0x10000500, while kPlainItem shows
    // the 0x10000777 of its record.
    for (const auto [skill, shown] : uses) {
        battle_test::resolve_use_t use(skill, user);
        EXPECT_EQ(logic::resolution_t(use.request).run(), 1) << "a target, though no action";
        ASSERT_EQ(use.acts.size(), 1u);
        ASSERT_EQ(use.slot->subjects.size(), 1u);
        EXPECT_EQ(use.slot->subjects[0].id, foe->id());
        EXPECT_EQ(use.slot->subjects[0].hit_result, 0) << "no action hits";
        EXPECT_EQ(use.slot->value, shown);
        EXPECT_EQ(use.slot->motion_id, shown) << "the action's motion key";
    }
}

// A use that found nothing to act on keeps its item in the belongings; one
// that acted gives up one piece of it.
TEST_F(EffectResolutionTest, OnlyAUseThatActedConsumesItsItem) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kEnemy, 1, 1);
    vessik::data::item_t stack;
    stack.id = 0x02000001;
    stack.count_or_owner = 2;
    // The belongings hold one entry with two pieces, so using up one piece leaves the entry in
    // place and its count can still be read at index 0.
    vessik::data::sections().items.change().items = {stack};
    const auto count = [] { return vessik::data::sections().items.get().items.at(0).count(); };
    {
        battle_test::resolve_use_t use(kPlainItem, user);
        // Ties the use to entry 0 of the belongings, the entry a successful use takes its piece
        // from.
        use.context.entry_index = 0;
        EXPECT_EQ(logic::resolution_t(use.request).run(), 0);
        EXPECT_EQ(count(), 2) << "a use without effect keeps its item";
    }
    // The same skill by the same user now finds a target. This is the one difference from the use
    // above, and the count goes from 2 to 1.
    Npc(system, kEnemyKind, kEnemy, 2, 1);
    battle_test::resolve_use_t use(kPlainItem, user);
    use.context.entry_index = 0;
    EXPECT_EQ(logic::resolution_t(use.request).run(), 1);
    EXPECT_EQ(count(), 1);
}

// Follows the reach state through the steps: 1 once participants exist, 2 after an applied action
// asked for a step, and finish hands that 2 out as the result.
TEST_F(EffectResolutionTest, AnActionsStepRequestAnswersTwo) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kEnemy, 1, 1);
    Npc(system, kEnemyKind, kEnemy, 2, 1);
    battle_test::resolve_use_t use(kNeighbours, user);
    logic::resolution_t resolution(use.request);
    ASSERT_TRUE(resolution.begin());
    ASSERT_TRUE(resolution.choose_targets());
    // Has to come before the action is made, because the action is built on the user participant
    // created here.
    resolution.make_participants();
    EXPECT_EQ(resolution.reach_state, 1);
    battle_test::journal_t journal;
    const battle_test::effect_row_t row(38);
    auto step = std::make_unique<battle_test::recording_action_t>("step", journal, row.record(),
                                                                  *resolution.user_participant);
    step->request_step = true;
    // build_actions is not called, so this is the one action in the list and the step request can
    // come from nowhere else.
    resolution.actions.push_back(std::move(step));
    resolution.run_targets();
    EXPECT_EQ(resolution.reach_state, 2);
    resolution.run_after_hooks();
    EXPECT_EQ(resolution.finish(), 2);
    EXPECT_EQ(use.acts.size(), 1u);
    EXPECT_EQ(use.slot->subjects.at(0).hit_result, 2) << "an untested action hits";
}

// The move an action planned for the user goes to the caller that asked
// for it.
TEST_F(EffectResolutionTest, TheUsersMovePlanGoesToTheCallersSlot) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kEnemy, 1, 1);
    Npc(system, kEnemyKind, kEnemy, 2, 1);
    battle_test::resolve_use_t use(kNeighbours, user);
    std::unique_ptr<battle::plan_t> slot;
    // The request carries the address of the caller's empty pointer; it is set before the
    // resolution is built from the request.
    use.request.plan = &slot;
    logic::resolution_t resolution(use.request);
    ASSERT_TRUE(resolution.begin());
    ASSERT_TRUE(resolution.choose_targets());
    resolution.make_participants();
    // Stands in for an action that planned a move: 2 steps, with unit 7 displaced to (3, 1). Both
    // values are looked for again in the caller's slot.
    resolution.user_participant->plan =
        std::make_unique<battle::plan_t>(battle::plan_t{2, 1, {1, 1}, {{7, {3, 1}}}});
    resolution.run_targets();
    resolution.run_after_hooks();
    EXPECT_EQ(resolution.finish(), 1);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->steps, 2);
    EXPECT_EQ(slot->displaced.at(7), (vessik::stratum::point_t{3, 1}));
    // The plan is moved and not shared: after finish the caller owns it and the participant holds
    // none.
    EXPECT_FALSE(resolution.user_participant->plan);
}

// A zone on either side brings the reach down from 2 to 1. Standing on a zone does not help the
// user either: in the last case both stand on one, but on different zones, and the target is still
// shielded.
TEST_F(EffectResolutionTest, AZoneShieldsTargetsApartFromTheUser) {
    const struct {
        const char* name;
        bool user_on_zone, target_on_zone;
        std::int32_t hit;
    } cases[] = {
        {"neither on a zone", false, false, 2},
        {"the user on a zone, the target not", true, false, 1},
        {"the target on a zone", false, true, 1},
        {"each on a zone of its own", true, true, 1},
    };
    for (const auto& c : cases) {
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, kEnemyKind, kEnemy, 1, 1);
        const auto foe = Npc(system, kEnemyKind, kEnemy, 2, 1);
        // Zones are placed on the cells of the units themselves, (1, 1) for the user and (2, 1)
        // for the target.
        if (c.user_on_zone) battle_test::AddZone(system, kZone, 1, 1);
        if (c.target_on_zone) battle_test::AddZone(system, kZone, 2, 1);
        battle_test::resolve_use_t use(kNeighbours, user);
        logic::resolution_t resolution(use.request);
        ASSERT_TRUE(resolution.begin());
        ASSERT_TRUE(resolution.choose_targets());
        resolution.make_participants();
        battle_test::journal_t journal;
        const battle_test::effect_row_t row(30);
        resolution.actions.push_back(std::make_unique<battle_test::recording_action_t>(
            "a", journal, row.record(), *resolution.user_participant));
        resolution.run_targets();
        // finish has not run, so the act is still held by the resolution and the subject is read
        // from there and not from the caller's list.
        ASSERT_TRUE(use.acts.empty());
        EXPECT_EQ(resolution.act->subjects.at(0).hit_result, c.hit) << c.name;
        EXPECT_EQ(resolution.targets.at(0)->shielded, c.hit == 1) << c.name;
        EXPECT_EQ(journal.size(), 1u) << c.name << ": applied whatever the reach";
        pushed_.clear();
        // The action was given this pass's journal and row, so it is dropped while both still
        // exist. The battle is then released because the next case builds a new floor.
        resolution.actions.clear();
        battle::_BTL_Release();
    }
}

// Bit 0 of the attack row's parameter is enough alone. Bit 1 also needs the user's flag, which
// kind 301 has and kEnemyKind lacks, and it is overruled by a forcing object, as the last case
// shows with the same skill and user as the second.
TEST_F(EffectResolutionTest, AnAttackRowAsksForAnAddedConditionOutrightOrWhenAllowed) {
    const struct {
        const char* name;
        std::int32_t skill, user_kind;
        bool forcing, asks;
    } cases[] = {
        {"bit 0 asks outright", 0x10000503, kEnemyKind, false, true},
        {"bit 1 with the user's byte 72 bit 6", 0x10000504, 301, false, true},
        {"bit 1 without it", 0x10000504, kEnemyKind, false, false},
        {"bit 1 with a forcing object", 0x10000504, 301, true, false},
    };
    for (const auto& c : cases) {
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, c.user_kind, kEnemy, 1, 1);
        Npc(system, kEnemyKind, kEnemy, 2, 1);
        battle_test::resolve_use_t use(c.skill, user);
        // The presence of an object is what counts as forcing; the test gives an int of no further
        // meaning.
        if (c.forcing) use.context.keep_a = std::make_shared<int>(1);
        logic::resolution_t resolution(use.request);
        ASSERT_TRUE(resolution.begin());
        ASSERT_TRUE(resolution.choose_targets());
        resolution.make_participants();
        // Sets attack_adds_condition while going through the skill's rows, so the flag can be read
        // without running the targets.
        resolution.build_actions();
        EXPECT_EQ(resolution.attack_adds_condition, c.asks) << c.name;
        pushed_.clear();
        battle::_BTL_Release();
    }
}

// Passive 114 adds kind 60 whether the user or the target has it, and passive 120 on the user adds
// 64. An attack asking for a condition gives 2 from its own row, then 28 and 74 for sides 0x01 and
// 0x02. The plain item skill shows that being a party unit is not enough to add anything.
TEST_F(EffectResolutionTest, TheResolutionAddsItsOwnActionsAfterTheEffectList) {
    constexpr std::int32_t kBadGiver = 0x24000301, kHugGiver = 0x24000302;
    constexpr std::int32_t kAddsCondition = 0x10000503;
    const struct {
        const char* name;
        std::int32_t skill;
        std::uint32_t side;
        std::int32_t user_passive, target_passive;
        std::vector<std::int32_t> kinds;
        std::uint8_t attacked;
    } cases[] = {
        {"an enemy's use", kNeighbours, kEnemy, 0, 0, {}, 0},
        {"a target with passive 114", kNeighbours, kEnemy, 0, kBadGiver, {60}, 0},
        {"a user with passive 114", kNeighbours, kEnemy, kBadGiver, 0, {60}, 0},
        {"a user with passive 120", kNeighbours, kEnemy, kHugGiver, 0, {64}, 0},
        {"a party unit's attack asking for a condition",
         kAddsCondition,
         0x01,
         0,
         0,
         {2, 28, 74},
         1},
        {"a companion's attack", kAddsCondition, 0x02, 0, 0, {2, 28, 74}, 0},
        {"a party unit's plain item skill", kPlainItem, 0x01, 0, 0, {}, 0},
    };
    for (const auto& c : cases) {
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, kEnemyKind, c.side, 1, 1);
        const auto foe = Npc(system, kEnemyKind, kEnemy, 2, 1);
        // A 0 in the table means no passive, so nothing is looked up or added for that unit.
        if (c.user_passive != 0) user->add_passive(info::conditioninf_by_id(c.user_passive), 99);
        if (c.target_passive != 0) foe->add_passive(info::conditioninf_by_id(c.target_passive), 99);
        battle_test::resolve_use_t use(c.skill, user);
        logic::resolution_t resolution(use.request);
        ASSERT_TRUE(resolution.begin());
        ASSERT_TRUE(resolution.choose_targets());
        resolution.make_participants();
        resolution.build_actions();
        std::vector<std::int32_t> kinds;
        for (const auto& action : resolution.actions) {
            kinds.push_back(action->effect.effect_kind());
            // The attack comes from the skill's list; the others are the
            // resolution's own records.
            if (action->effect.effect_kind() != 2) {
                EXPECT_EQ(action->effect.flag_byte(84 - 76), 0x20) << c.name << ": its own record";
            }
            // The cast picks out the capture action, the one that carries `attacked`. The mark is
            // 1 for side 0x01 and 0 for side 0x02, although both sides get the same kinds.
            if (const auto* capture = dynamic_cast<const logic::auto_capture_t*>(action.get())) {
                EXPECT_EQ(capture->attacked, c.attacked) << c.name;
            }
        }
        EXPECT_EQ(kinds, c.kinds) << c.name;
        pushed_.clear();
        resolution.actions.clear();
        battle::_BTL_Release();
    }
}

// The mark left by a failed hit test chooses the text: 3 takes entry 204 and 4 takes entry 205.
// With mark 0 the target is missed without any line.
TEST_F(EffectResolutionTest, AnEvadedTargetIsNamedByTheTextOfItsMark) {
    Texts(R"({"2": {"204": "<unit> dodged", "205": "<unit> slipped away"}})");
    const struct {
        std::size_t mark;
        const char* line;
    } cases[] = {{3, "dodged"}, {4, "slipped away"}, {0, nullptr}};
    for (const auto& c : cases) {
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, kEnemyKind, kEnemy, 1, 1);
        Npc(system, kEnemyKind, kEnemy, 2, 1);
        battle_test::resolve_use_t use(kNeighbours, user);
        logic::resolution_t resolution(use.request);
        ASSERT_TRUE(resolution.begin());
        ASSERT_TRUE(resolution.choose_targets());
        resolution.make_participants();
        battle_test::journal_t journal;
        const battle_test::effect_row_t row(2, 0, battle_test::kTested);
        auto attack = std::make_unique<battle_test::recording_hit_action_t>(
            "attack", journal, row.record(), *resolution.user_participant);
        // The action's `hits` is left alone, so its test fails; the mark is the one thing that
        // differs between the cases.
        attack->evasion_mark = c.mark;
        resolution.actions.push_back(std::move(attack));
        resolution.run_targets();
        const std::vector<std::string> lines = battle_test::SubOrderLines<0>(*resolution.act);
        if (c.line == nullptr) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u) << c.line;
            // Looks for the words after the unit placeholder, so the check does not depend on the
            // name put in its place.
            EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
        }
        pushed_.clear();
        resolution.actions.clear();
        battle::_BTL_Release();
    }
}

// The user's facing carries over from one pass to the next. From 4 the first draw gives 3; the
// second draws 3 again, which is the current facing, and so gives 7; the fourth goes from 7 back
// to 3. The other passes do not misdirect and keep the facing they found.
TEST_F(EffectResolutionTest, MisdirectionOnStreamOneIsPinned) {
    battle::system_t& system = Floor(kRoom);
    Config({{31, data_test::Double(0.5)}});
    const auto user = Npc(system, kEnemyKind, kEnemy, 2, 2);
    user->place(user->area(), 4);
    user->add_passive(info::conditioninf_by_id(kMisdirecting), 99);
    const auto aimed = Npc(system, kEnemyKind, kEnemy, 3, 3);
    // A reference to the live stream, not a copy, so the check at the end sees the state the six
    // passes left behind.
    auto& stream = vessik::data::dungeon_instance().change().stream(logic::kMisdirectStream);
    // Seeded after the units and the passive are in place, so nothing done to set them up can use
    // up draws of the pinned sequence.
    stream = battle_test::Engine32(0x12345678);
    // Worked by hand from state 0x12345678: a real of two steps below 0.5
    // misdirects, then a draw in 0..6 (its facing drawn again gives 7).
    std::vector<std::int32_t> facings;
    std::vector<bool> turned;
    for (int i = 0; i < 6; ++i) {
        // Made anew in each pass because a misdirected use drops its aim. The aimed unit itself
        // stays alive throughout, so an expired link can only mean that the context let go of it.
        battle::use_context_t context(info::skill_table().find(kNeighbours), 0, 0,
                                      std::weak_ptr<void>(aimed), false);
        battle::act::act_list_t acts;
        logic::action_slot_t slot;
        std::uint8_t flags = logic::kFirstUse;
        logic::resolve_request_t request(acts, slot, user, context, flags);
        logic::resolution_t resolution(request);
        ASSERT_TRUE(resolution.begin());
        facings.push_back(user->direction());
        turned.push_back(request.turned);
        EXPECT_EQ(resolution.forced, request.turned);
        EXPECT_EQ(context.link.expired(), request.turned) << "a misdirected use forgets its aim";
    }
    EXPECT_EQ(facings, (std::vector<std::int32_t>{3, 7, 7, 3, 3, 3}));
    EXPECT_EQ(turned, (std::vector<bool>{true, true, false, true, false, false}));
    // Pins the number of draws as well as their outcome: one draw more or less in any pass would
    // leave the stream in another state.
    EXPECT_EQ(stream.x, 0x8CC6CEC6u);
}

}  // namespace
