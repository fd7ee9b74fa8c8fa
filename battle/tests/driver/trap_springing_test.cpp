// Springing traps under the player: the avoidance roll, passed-over traps,
// the floor-wide suspension, and the effect kinds the driver leaves alone.
#include "battle/driver/trap_springing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/system/floor_records.h"
#include "battle/tests/driver/floor_handling_support.h"
#include "data/rules/random_picks.h"

namespace battle = vessik::battle;

namespace {

using TrapSpringingTest = battle_test::FloorHandlingTest;
using namespace battle_test;

// The roll on a seeded engine: p is the avoidance chance, S the modifier.
TEST(TrapFiresTest, TheAvoidanceChanceAndTheModifierDecide) {
    const std::array<std::uint32_t, 4> seed{11, 22, 33, 44};
    const struct {
        const char* name;
        double p, s;
        int low, high;
    } cases[] = {
        {"p 0, S 0: always", 0.0, 0.0, 1000, 1000},
        {"p 1, S 0: never", 1.0, 0.0, 0, 0},
        {"p 0, S -1: the second chance always avoids", 0.0, -1.0, 0, 0},
        {"p 1, S 1: every avoided trap is drawn back", 1.0, 1.0, 1000, 1000},
        {"p 1, S 0.5: about half", 1.0, 0.5, 450, 550},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = battle::engine64_t::seed(seed);
        int fired = 0;
        for (int k = 0; k < 1000; ++k) fired += battle::trap_fires(engine, c.p, c.s) ? 1 : 0;
        EXPECT_GE(fired, c.low);
        EXPECT_LE(fired, c.high);
    }
    // With p 1 every first draw avoids, and the second draw of each try
    // decides: the count follows the engine's own draws.
    auto engine = battle::engine64_t::seed(seed);
    auto reference = engine;
    int expected = 0;
    for (int k = 0; k < 1000; ++k) {
        vessik::Xorshift::canonical(reference);
        expected += vessik::Xorshift::canonical(reference) < 0.5 ? 1 : 0;
    }
    int fired = 0;
    for (int k = 0; k < 1000; ++k) fired += battle::trap_fires(engine, 1.0, 0.5) ? 1 : 0;
    EXPECT_EQ(fired, expected);
}

// A passed-over avoidable trap never fires, yet it still disappears or
// shows as its record says; its header lines give way to text 123.
TEST_F(TrapSpringingTest, APassedOverAvoidableTrapOnlyDisappearsOrShows) {
    const struct {
        std::int32_t record;
        bool stays;
        bool hidden_after;
    } cases[] = {{kPit, false, true}, {kRevealed, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        battle::system_t& system = Start();
        const auto trap = Trap(system, c.record, 4, 3);
        ASSERT_TRUE(trap);
        trap->ext = true;
        battle::step_context_t context(system);
        context.set_object(*trap);
        const battle::floor_interaction_t result =
            battle::spring_trap(*driver_, *trap, *player_, context, true);
        EXPECT_FALSE(result.noticed_only);
        EXPECT_FALSE(result.restart);
        EXPECT_FALSE(result.follow_up);
        EXPECT_EQ(OnFloor(system, trap->id()), c.stays);
        EXPECT_EQ(trap->ext, c.hidden_after);
        const std::vector<std::string> lines = Lines(context);
        ASSERT_EQ(lines.size(), 1u) << "the header was cut back";
        EXPECT_EQ(lines[0].rfind("Passed", 0), 0u) << lines[0];
        driver_.reset();
        battle::_BTL_Release();
    }
}

// Under a floor-wide suspension an avoidable trap only makes itself noticed
// ("se001" in the second container, text 242); a kind-3 object springs.
TEST_F(TrapSpringingTest, ASuspensionMutesAvoidableTrapsButNotKindThree) {
    battle::system_t& system = Start();
    system.floor_state.stw = std::make_shared<battle::stw_record_t>();
    const auto pit = Trap(system, kPit, 3, 3);
    const auto stop = Trap(system, kStop, 4, 3);
    battle::step_context_t context(system);
    const battle::floor_interaction_t muted =
        battle::spring_trap(*driver_, *pit, *player_, context, false);
    EXPECT_TRUE(muted.noticed_only);
    EXPECT_TRUE(OnFloor(system, pit->id()));
    EXPECT_EQ(Sounds("se001", "b"), 1u);
    ASSERT_EQ(Lines(context).size(), 1u);
    EXPECT_EQ(Lines(context)[0].rfind("Frozen", 0), 0u) << Lines(context)[0];

    const battle::floor_interaction_t sprung =
        battle::spring_trap(*driver_, *stop, *player_, context, false);
    EXPECT_FALSE(sprung.noticed_only);
    EXPECT_FALSE(OnFloor(system, stop->id()));
}

// Effect kinds 5 and 7 are left to others: nothing happens, not even the
// removal the record asks for; kind 6 plays only the presentation.
TEST_F(TrapSpringingTest, EffectKindsFiveAndSevenReturnAtOnceAndSixOnlyShows) {
    const struct {
        std::int32_t record;
        bool presented;
    } cases[] = {{kUnhandled5, false}, {kUnhandled7, false}, {kShowOnly, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        battle::system_t& system = Start();
        const auto trap = Trap(system, c.record, 3, 3);
        battle::step_context_t context(system);
        const battle::floor_interaction_t result =
            battle::spring_trap(*driver_, *trap, *player_, context, false);
        EXPECT_EQ(result.container != nullptr, c.presented);
        EXPECT_EQ(OnFloor(system, trap->id()), !c.presented);
        EXPECT_FALSE(result.restart);
        EXPECT_FALSE(result.follow_up);
        EXPECT_EQ(vessik::data::result_section().result, -1);
        driver_.reset();
        battle::_BTL_Release();
    }
}

// A stopped-on avoidable trap is avoided with the configured chance: the
// player hears text 115, and the trap still goes as its record says.
TEST_F(TrapSpringingTest, TheConfiguredChanceAvoidsAStoppedOnTrap) {
    for (const double p : {0.0, 1.0}) {
        SCOPED_TRACE(p);
        Config({{30, data_test::Double(p)}});
        battle::system_t& system = Start();
        const auto pit = Trap(system, kPit, 3, 3);
        battle::step_context_t context(system);
        battle::spring_trap(*driver_, *pit, *player_, context, false);
        const std::vector<std::string> lines = Lines(context);
        EXPECT_EQ(lines == std::vector<std::string>{"Avoided"}, p == 1.0);
        EXPECT_FALSE(OnFloor(system, pit->id()));
        driver_.reset();
        battle::_BTL_Release();
    }
}

// A protective item saves the player from a trap that fired: one of them
// is used up (of two alike, only the first), the player hears text 114,
// and the trap still goes as its record says.
TEST_F(TrapSpringingTest, OneOfTwoProtectiveItemsIsUsedUp) {
    WriteRecords("table btCondition\nrecord\nid 0x24000A10\n");
    WriteRecords("table btPassive\nrecord\nid 0x24000A10\nkind 70\nparam[0] 0x21000100\n");
    Config({{30, data_test::Double(0.0)}});
    battle::system_t& system = Start();
    ASSERT_TRUE(player_->add_passive(info::conditioninf_by_id(0x24000A10), 99).exists);
    auto& bag = vessik::data::sections().items.change().items;
    for (int k = 0; k < 2; ++k) {
        vessik::data::item_t herb;
        herb.id = kHerb;
        herb.master = info::find_unitinf(kHerb).bytes();
        herb.flags = vessik::data::kItemIdentified;
        herb.count_or_owner = 1;
        bag.push_back(herb);
    }
    const auto pit = Trap(system, kPit, 3, 3);
    battle::step_context_t context(system);
    const battle::floor_interaction_t result =
        battle::spring_trap(*driver_, *pit, *player_, context, false);
    EXPECT_FALSE(result.restart);
    EXPECT_EQ(BagCount(), 1u) << "one of the two was used up";
    const std::vector<std::string> lines = Lines(context);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Saved by", 0), 0u) << lines[0];
    EXPECT_FALSE(OnFloor(system, pit->id()));
}

}  // namespace
