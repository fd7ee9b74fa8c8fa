// The resolution's passive steps around its targets: the user's kind-116
// and kind-130 lists and a target's kind-139 shield in the reach, the
// player's note of an empty target list, the allies of a kind-160 user,
// where a thrown item comes down, the units pushed along with a target
// settled after each after-hook, and the enemies' note of a party-side
// user that changed cell.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/range_table.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/tests/action_test_support.h"
#include "battle/tests/logic_test_support.h"
#include "battle/tests/resolution_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

constexpr std::uint32_t kEnemy = 0x100;
constexpr std::uint32_t kParty = 0x01;
constexpr std::uint32_t kCompanion = 0x02;

constexpr std::int32_t kNeighbours = 0x10000600;  // any of the eight neighbours
constexpr std::int32_t kPlainItem = 0x10000601;   // the neighbours, of kind 1
constexpr std::int32_t kBreaking = 0x10000603;    // the neighbours, byte 0x51 bit 4
constexpr std::int32_t kStone = 0x02000001;
constexpr std::int32_t kZone = 2000;

// Conditions a target may carry, and the user's passives that ask for them
// with kNeighbours.
constexpr std::int32_t kMarkA = 0x24000601;
constexpr std::int32_t kMarkB = 0x24000602;
constexpr std::int32_t kNeedsA = 0x24000603;   // kind 116 -> kMarkA
constexpr std::int32_t kOneOfB = 0x24000604;   // kind 130 -> kMarkB
constexpr std::int32_t kShield = 0x24000605;   // kind 139, mask refusing kind-1 skills
constexpr std::int32_t kBreaker = 0x24000606;  // kind 160, p1 0x10 -> kMarkA

const std::vector<std::string> kRoom = {"#########", "#1111111#", "#1111111#", "#1111111#",
                                        "#########"};

class ResolutionStepsTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 2000\nkind 5\nsubtype 5\n"
            "record\nid 0x02000001\nkind 6\nsize 1\n");
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000600\narea_range_id 0x22000404\nflag_bytes[8] 0x30\n"
            "record\nid 0x10000601\narea_range_id 0x22000404\nflag_bytes[8] 0x30\n"
            "effect_kind 1\n"
            "record\nid 0x10000603\narea_range_id 0x22000404\nflag_bytes[8] 0x30\n"
            "flag_bytes[5] 0x10\n");
        WriteRecords(
            "table btCondition\n"
            "record\nid 0x24000601\nrecord\nid 0x24000602\nrecord\nid 0x24000603\n"
            "record\nid 0x24000604\nrecord\nid 0x24000605\nrecord\nid 0x24000606\n");
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000601\nkind 210\n"
            "record\nid 0x24000602\nkind 211\n"
            "record\nid 0x24000603\nkind 116\nparam[0] 0x24000601\nparam[1] 0x10000600\n"
            "record\nid 0x24000604\nkind 130\nparam[0] 0x24000602\nparam[1] 0x10000600\n"
            "record\nid 0x24000605\nkind 139\nparam[0] 0x100\n"
            "record\nid 0x24000606\nkind 160\nparam[0] 0x10\nparam[1] 0x24000601\n");
        info::unload_master_tables();
        vessik::data::release_passive_caches();
        battle_test::UseNeighbourRanges();
    }
    void TearDown() override {
        logic::release_range_table();
        LogicTest::TearDown();
    }

    static void Give(unit::unit_t& unit, std::int32_t id) {
        unit.add_passive(info::conditioninf_by_id(id), 99);
    }
    // The resolution up to its actions, with one recording action (an
    // after-hook as well) in place of the effect list's.
    static void Prepare(logic::resolution_t& resolution, battle_test::journal_t& journal,
                        const battle_test::effect_row_t& row) {
        ASSERT_TRUE(resolution.begin());
        ASSERT_TRUE(resolution.choose_targets());
        resolution.make_participants();
        resolution.begin_sharing();
        resolution.actions.push_back(std::make_unique<battle_test::recording_after_action_t>(
            "a", journal, row.record(), *resolution.user_participant));
    }
    void Release() {
        pushed_.clear();
        battle::_BTL_Release();
    }
};

// A target is reached without effect when it lacks a condition the user's
// kind-116 passive asks for with the skill, or has none of those its
// kind-130 passives name; each list follows its mode. A target whose
// kind-139 shield admits the skill is reached (reach state 2) but not hit.
TEST_F(ResolutionStepsTest, TheUsersConditionListsAndTheTargetsShieldDecideTheReach) {
    const struct {
        const char* name;
        std::int32_t skill;
        std::vector<std::int32_t> user_passives, target_marks;
        std::int32_t mode_116, mode_130;
        std::int32_t hit, reach;
    } cases[] = {
        {"no lists", kNeighbours, {}, {}, 1, 1, 2, 2},
        {"lacks the required mark", kNeighbours, {kNeedsA}, {kMarkB}, 1, 1, 1, 1},
        {"has the required mark", kNeighbours, {kNeedsA}, {kMarkA}, 1, 1, 2, 2},
        {"required mark, mode 0 with the passive", kNeighbours, {kNeedsA}, {}, 0, 1, 1, 1},
        {"required mark, mode -1 makes no list", kNeighbours, {kNeedsA}, {}, -1, 1, 2, 2},
        {"none of the one-of marks", kNeighbours, {kOneOfB}, {kMarkA}, 1, 1, 1, 1},
        {"one of the one-of marks", kNeighbours, {kOneOfB}, {kMarkB}, 1, 1, 2, 2},
        {"one-of mark, mode 2 makes no list", kNeighbours, {kOneOfB}, {}, 1, 2, 2, 2},
        {"a list for another skill", kPlainItem, {kNeedsA, kOneOfB}, {}, 1, 1, 2, 2},
        {"a shield admitting the skill", kNeighbours, {}, {kShield}, 1, 1, 0, 2},
        {"a shield refusing a kind-1 skill", kPlainItem, {}, {kShield}, 1, 1, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, kEnemyKind, kEnemy, 1, 1);
        const auto foe = Npc(system, kEnemyKind, kEnemy, 2, 1);
        for (const std::int32_t id : c.user_passives) Give(*user, id);
        for (const std::int32_t id : c.target_marks) Give(*foe, id);
        battle_test::resolve_use_t use(c.skill, user, c.mode_116, c.mode_130);
        logic::resolution_t resolution(use.request);
        battle_test::journal_t journal;
        const battle_test::effect_row_t row(30);
        Prepare(resolution, journal, row);
        resolution.run_targets();
        ASSERT_EQ(resolution.act->subjects.size(), 1u);
        EXPECT_EQ(resolution.act->subjects[0].hit_result, c.hit);
        EXPECT_EQ(resolution.reach_state, c.reach);
        EXPECT_EQ(journal.size(), 1u) << "applied whatever the reach";
        resolution.actions.clear();
        Release();
    }
}

TEST_F(ResolutionStepsTest, ThePlayersControllerNotesAnEmptyTargetList) {
    for (const bool target : {true, false}) {
        SCOPED_TRACE(target ? "a target" : "no target");
        battle::system_t& system = Floor(kRoom);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        if (target) Npc(system, kEnemyKind, kEnemy, 2, 1);
        battle::unit_pc_get(*player).command_flag = target;
        battle_test::resolve_use_t use(kNeighbours, player);
        logic::resolution_t resolution(use.request);
        ASSERT_TRUE(resolution.begin());
        resolution.choose_targets();
        EXPECT_EQ(battle::unit_pc_get(*player).command_flag, !target);
        Release();
    }
}

// A user with passive 160 loses what it breaks on the skill. When it is of
// the party's side, the other units of that side join the target list
// after the per-target phase (for the after-hooks only) and lose theirs;
// the enemy side never joins.
TEST_F(ResolutionStepsTest, AlliesOfABreakingUserJoinAfterThePerTargetPhase) {
    const struct {
        const char* name;
        std::uint32_t user_side;
        bool breaker, joined;
    } cases[] = {
        {"a party user with passive 160", kParty, true, true},
        {"a party user without it", kParty, false, false},
        {"an enemy user with it", kEnemy, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, kEnemyKind, c.user_side, 1, 1);
        const auto foe = Npc(system, kEnemyKind, kEnemy, 2, 1);
        const auto ally = Npc(system, kEnemyKind, kCompanion, 6, 3);
        Npc(system, kEnemyKind, kEnemy, 6, 1);  // far away, of the other side
        for (const auto& unit : {user, ally}) {
            Give(*unit, kMarkA);
            if (c.breaker) Give(*unit, kBreaker);
        }
        battle_test::resolve_use_t use(kBreaking, user);
        logic::resolution_t resolution(use.request);
        battle_test::journal_t journal;
        const battle_test::effect_row_t row(30);
        Prepare(resolution, journal, row);
        EXPECT_EQ(user->has_passive_id(kMarkA), !c.breaker) << "the user breaks before the actions";
        resolution.run_targets();
        resolution.join_allies();
        resolution.run_after_hooks();
        const std::string foe_id = std::to_string(foe->id());
        const std::size_t count = c.joined ? 2 : 1;
        EXPECT_EQ(journal,
                  (battle_test::journal_t{"a apply " + foe_id + " at 2",
                                          "a after " + std::to_string(count) + " reach 2"}));
        ASSERT_EQ(resolution.targets.size(), count);
        if (c.joined) {
            EXPECT_EQ(resolution.targets[1]->unit, ally.get());
        }
        EXPECT_EQ(resolution.act->subjects.size(), 1u) << "joined units open no record";
        EXPECT_EQ(ally->has_passive_id(kMarkA), !c.joined);
        resolution.actions.clear();
        Release();
    }
}

// A thrown item's flight ends at the target it reached and the landing
// search starts there; the throw records the straight length of the
// flight. A target reached without effect leaves the search to the focus
// cell, the same cell here.
TEST_F(ResolutionStepsTest, AThrownItemComesDownAtTheTargetItReached) {
    for (const bool shielded : {false, true}) {
        SCOPED_TRACE(shielded ? "reached without effect" : "reached");
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, kEnemyKind, kEnemy, 2, 2);
        Npc(system, kEnemyKind, kEnemy, 3, 2);
        if (shielded) battle_test::AddZone(system, kZone, 3, 2);
        battle_test::resolve_use_t use(kPlainItem, user);
        vessik::data::item_t stone;
        stone.id = kStone;
        stone.count_or_owner = 1;
        use.context.item = std::make_shared<vessik::data::item_t>(stone);
        EXPECT_EQ(logic::resolution_t(use.request).run(), 1);
        ASSERT_EQ(use.acts.size(), 1u);
        const auto& thrown = use.slot->throw_rec;
        ASSERT_NE(thrown, nullptr);
        EXPECT_EQ(thrown->landing, 0) << "the item stays on the floor";
        EXPECT_EQ(thrown->from.x, 2);
        EXPECT_EQ(thrown->from.y, 2);
        const auto rest = thrown->rest_cell;
        EXPECT_LE(std::abs(rest.x - 3), 1);
        EXPECT_LE(std::abs(rest.y - 2), 1);
        EXPECT_FLOAT_EQ(thrown->distance, std::hypot(rest.x - 2.0f, rest.y - 2.0f));
        Release();
    }
}

// After each after-hook every link of a target's chain of pushed units is
// settled again: its unit turns to the facing its link recorded. A link
// whose unit has gone is passed over.
TEST_F(ResolutionStepsTest, TheUnitsPushedAlongWithATargetAreSettledAfterEachHook) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kCompanion, 2, 2);
    const auto target = Npc(system, kEnemyKind, kEnemy, 3, 2);
    const auto first = Npc(system, kEnemyKind, kEnemy, 5, 2);
    const auto gone = Npc(system, kEnemyKind, kEnemy, 6, 3);
    const auto last = Npc(system, kEnemyKind, kEnemy, 6, 2);
    for (const auto& pushed : {first, last}) pushed->place(pushed->area(), 0);
    battle_test::resolve_use_t use(kNeighbours, user);
    logic::resolution_t resolution(use.request);
    battle_test::journal_t journal;
    const battle_test::effect_row_t row(30);
    Prepare(resolution, journal, row);
    resolution.run_targets();
    battle::act::subject_t* subject = resolution.subject_of(*target);
    ASSERT_NE(subject, nullptr);
    const battle::act::rect_t cell = battle::act::rect_of(*first);
    subject->next_pileup = battle::act::pileup_t::make(*first, cell, cell, 0);
    subject->next_pileup->result = 6;
    auto& second = subject->next_pileup->next_pileup;
    second = battle::act::pileup_t::make(*gone, cell, cell, 0);
    second->result = 2;
    second->next_pileup = battle::act::pileup_t::make(*last, cell, cell, 0);
    second->next_pileup->result = 4;
    system.units.erase(gone->id());
    EXPECT_EQ(first->direction(), 0) << "nothing before the hooks";

    resolution.run_after_hooks();
    EXPECT_EQ(first->direction(), 6);
    EXPECT_EQ(last->direction(), 4) << "the walk goes on past a gone unit";
    resolution.actions.clear();
}

// A user of the party's sides whose cell changed during the use has every
// enemy note that the party moved; an enemy user, or one that stayed where
// it stood, leaves the note alone, and so does a use whose announce flags
// ask for a quiet end.
TEST_F(ResolutionStepsTest, APartySideUserThatMovedHasTheEnemiesNoteTheMove) {
    const struct {
        const char* name;
        std::uint32_t user_flags;
        bool moves;
        std::uint8_t flags;
        bool noted;
    } cases[] = {
        {"a companion that moved", kCompanion, true, logic::kFirstUse, true},
        {"a companion that stayed", kCompanion, false, logic::kFirstUse, false},
        {"an enemy that moved", 0, true, logic::kFirstUse, false},
        {"a quiet end", kCompanion, true, logic::kFirstUse | logic::kChainedUse, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, kEnemyKind, c.user_flags, 2, 2);
        Npc(system, kEnemyKind, kCompanion, 3, 2);
        const auto enemy =
            std::make_shared<unit::enemy_unit_t>(Args(system, kEnemyKind, 6, 3, kEnemy),
                                                 unit::enemy_creation_t{true, 4, {}}, system.ritem);
        system.units[enemy->id()] = enemy;
        battle_test::resolve_use_t use(kNeighbours, user);
        use.flags = c.flags;
        logic::resolution_t resolution(use.request);
        ASSERT_TRUE(resolution.begin());
        ASSERT_TRUE(resolution.choose_targets());
        resolution.make_participants();
        resolution.build_actions();
        resolution.run_targets();
        resolution.run_after_hooks();
        if (c.moves) user->place({1, 1, 2, 2}, user->direction());
        EXPECT_EQ(resolution.finish(), 1);
        EXPECT_EQ(battle::unit_ai_get(*enemy).player_moved, c.noted);
        Release();
    }
}

// A computer user decides again whether the player sees it, inside the
// use's act order: an enemy within four cells of the active player hides.
TEST_F(ResolutionStepsTest, AComputerUserDecidesItsVisibilityInItsOrder) {
    battle::system_t& system = Floor(kRoom);
    const auto enemy = std::make_shared<unit::enemy_unit_t>(
        Args(system, kEnemyKind, 2, 2, kEnemy), unit::enemy_creation_t{true, 4, {}}, system.ritem);
    system.units[enemy->id()] = enemy;
    enemy->tracked = true;
    enemy->enlist_state = -1;
    enemy->enlist();
    Npc(system, kEnemyKind, kCompanion, 3, 2);
    AddPlayer(system, kPlayerKind, 5, 2);
    battle_test::resolve_use_t use(kNeighbours, enemy);
    ASSERT_EQ(logic::resolution_t(use.request).run(), 1);
    ASSERT_EQ(use.acts.size(), 1u);
    std::vector<vessik::gameid::UNIT_ID> hidden;
    for (const auto& sub : use.slot->suborders)
        if (const auto* hides = dynamic_cast<const battle::act::hides_so<7>*>(sub.get()))
            for (const auto& entry : hides->entries) hidden.push_back(std::get<0>(entry));
    EXPECT_EQ(hidden, (std::vector<vessik::gameid::UNIT_ID>{enemy->id()}));
}

}  // namespace
