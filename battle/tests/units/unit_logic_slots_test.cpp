// The unit operations of the turn logic: the lazily cleared turn toggles,
// the nap test, the visited exits, the boss reseed, the player's view scope
// on its actor, and the identification of items by id.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/actions/item_identify.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_ai.h"
#include "data/items/item.h"
#include "data/save/data_store.h"

namespace {

namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
namespace data = vessik::data;
using vessik::battle::engine64_t;

// Checks that reading unit state has the intended side effects on the records behind it. The
// fixture writes three conditions with a passive of the same id each, then builds one wide floor
// on which every test but the item one puts its units. Two tests hand an AI record to a new enemy
// and compare its engines before and after construction, which works because both sides share the
// record. Those tests depend on the process-wide reseed counter and the fixture's clock, so both
// are set before the enemy is made. The item test works on the shared save sections instead of the
// floor.
constexpr std::int32_t kExtraTurnHold = 0x24000D27;  // passive kind 27
constexpr std::int32_t kTurnHold = 0x24000D28;       // passive kind 28
constexpr std::int32_t kNap = 0x24000019;

class UnitLogicSlotsTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btCondition\nrecord\nid 0x24000D27\nrecord\nid 0x24000D28\n"
            "record\nid 0x24000019\n");
        // Each passive has the id of its condition, so adding a condition by id finds the kind
        // that the toggles test for. Kind 40 on the nap condition keeps it apart from the two
        // holding kinds.
        WriteRecords(
            "table btPassive\nrecord\nid 0x24000D27\nkind 27\nrecord\nid 0x24000D28\nkind 28\n"
            "record\nid 0x24000019\nkind 40\n");
        Unload();
        system_ = &Floor(battle_test::kWideRoom);
    }

    // Builds the enemy by hand so that a test can supply the AI record. The caller's shared
    // pointer still refers to the same record afterwards, which is how the engines are read back.
    std::shared_ptr<unit::enemy_unit_t> Enemy(std::uint32_t flags,
                                              std::shared_ptr<logic::ai_t> ai = nullptr) {
        unit::unit_args_t args = Args(*system_, kEnemyKind, 2, 2, flags);
        args.controllers.ai = std::move(ai);
        // Taken before construction, because a boss changes its seed while it is being made and
        // the starting value could not be read from the unit later.
        made_seed_ = args.seeds;
        auto made = std::make_shared<unit::enemy_unit_t>(args, unit::enemy_creation_t{true, 1, {}},
                                                         item_engine_);
        system_->units[made->id()] = made;
        return made;
    }
    // The number of steps the next reseed draw takes, read off a probe.
    static std::uint64_t NextReseedSteps() {
        // Reseeds a probe and walks a copy of its start until the two match. The comparison runs
        // before each step, so an untouched probe gives 0 and 12 is the largest normal answer; 99
        // means no match. The probe's own reseed uses up one counter value, so a second call sees
        // the next one.
        engine64_t probe{0xCBBF7A44u, 0x0139408Du};
        const engine64_t start = probe;
        unit::reseed_state(probe);
        engine64_t walked = start;
        for (std::uint64_t n = 0; n < 13; ++n, walked.next())
            if (walked == probe) return n;
        return 99;
    }

    // Refers to the floor made in SetUp and does not own it.
    vessik::battle::system_t* system_ = nullptr;
    engine64_t item_engine_;
    // The seed the last enemy was made with.
    engine64_t made_seed_;
};

TEST_F(UnitLogicSlotsTest, TogglesClearLazilyOnceTheirPassiveEnded) {
    struct case_t {
        const char* name;
        std::int32_t condition;  // what keeps the toggle on
        bool extra;              // the extra-turn toggle, else the turn toggle
    };
    const case_t cases[] = {
        {"turn toggle under kind 28", kTurnHold, false},
        {"extra-turn toggle under kind 27", kExtraTurnHold, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const auto npc = Npc(*system_, kEnemyKind, 0x100, 1, 1);
        logic::ai_t& ai = vessik::battle::unit_ai_get(*npc);
        logic::pc_t& pc = vessik::battle::unit_pc_get(*npc);
        // Goes through the unit's getter, which may clear the toggle, while the next lambda looks
        // at the raw field. Comparing the two shows when the clearing happens.
        const auto read = [&] {
            return c.extra ? std::int32_t{npc->extra_turn_toggle()} : npc->turn_toggle();
        };
        const auto stored = [&] {
            return c.extra ? std::int32_t{pc.extra_turn_toggle} : ai.turn_toggle;
        };
        // A negative value shows that the getter passes the number through and does not reduce it
        // to on or off.
        ai.turn_toggle = -3;
        pc.extra_turn_toggle = true;
        // Taken from the field itself, so it is -3 for the turn toggle and 1 for the extra-turn
        // toggle.
        const std::int32_t on = stored();

        ASSERT_TRUE(npc->add_passive(info::conditioninf_by_id(c.condition), 5).exists);
        EXPECT_EQ(read(), on);
        EXPECT_EQ(stored(), on);

        npc->remove_condition(c.condition);
        EXPECT_EQ(stored(), on) << "nothing clears it before the next read";
        EXPECT_EQ(read(), 0);
        EXPECT_EQ(stored(), 0);
    }
    // The other kind does not keep a toggle.
    const auto npc = Npc(*system_, kEnemyKind, 0x100, 1, 1);
    // Kind 27 holds the extra-turn toggle only, so a turn toggle of 2 reads as 0 although a
    // passive is active.
    ASSERT_TRUE(npc->add_passive(info::conditioninf_by_id(kExtraTurnHold), 5).exists);
    vessik::battle::unit_ai_get(*npc).turn_toggle = 2;
    EXPECT_EQ(npc->turn_toggle(), 0);
}

TEST_F(UnitLogicSlotsTest, TheTurnToggleOfAPlainUnitIsItsLog) {
    const auto plain = AddUnit(*system_, kPlayerKind, 1, 1, 0);
    // No passive backs the 4, so the read has to return 0 and also write 0 back into the log.
    vessik::battle::unit_log_get(*plain).turn_toggle = 4;
    EXPECT_EQ(plain->turn_toggle(), 0);
    EXPECT_EQ(plain->controllers().log->turn_toggle, 0);
}

TEST_F(UnitLogicSlotsTest, OnlyAnEnemyNaps) {
    const auto enemy = Enemy(0x100);
    EXPECT_FALSE(enemy->has_harmless_condition());
    enemy->add_passive(info::conditioninf_by_id(kNap), 3);
    EXPECT_TRUE(enemy->has_harmless_condition());

    // Same kind, flags and condition as the enemy above, so the different answer comes from the
    // unit's class and not from its data.
    const auto other = Npc(*system_, kEnemyKind, 0x100, 1, 1);
    other->add_passive(info::conditioninf_by_id(kNap), 3);
    EXPECT_FALSE(other->has_harmless_condition());
}

TEST_F(UnitLogicSlotsTest, VisitedExitsAreCopiedNewestFirst) {
    const auto npc = Npc(*system_, kEnemyKind, 0x100, 1, 1);
    EXPECT_TRUE(npc->visited_exits().empty());
    vessik::battle::unit_ai_get(*npc).visited_exits = {31, 7, 12};
    // The getter does no sorting: the list comes back in its stored order, with the front entry
    // still first.
    EXPECT_EQ(npc->visited_exits(), (std::vector<std::int32_t>{31, 7, 12}));
}

TEST_F(UnitLogicSlotsTest, ABossReseedsEachEngineWithConsecutiveCounterValues) {
    // At clock 0 the step count is just the counter modulo 13.
    clock_.ticks = 0;
    // Each engine gets its own low word, so swapping two engines or reseeding one twice would
    // break a comparison.
    const auto engine_at = [](std::uint32_t n) { return engine64_t{0x1000u + n, 0x77u}; };
    const auto expected_after = [&](std::uint32_t n, std::uint64_t steps) {
        engine64_t engine = engine_at(n);
        engine.discard(steps);
        return engine;
    };
    for (const bool with_condition_engine : {true, false}) {
        SCOPED_TRACE(with_condition_engine ? "six engines" : "five engines");
        auto ai = std::make_shared<logic::ai_t>();
        ai->ai_engine = engine_at(1);
        ai->second_engine = engine_at(2);
        ai->third_engine = engine_at(3);
        ai->fourth_engine = engine_at(4);
        // The condition engine is optional. When the pointer is null it must be skipped without
        // using up a counter value, which the last check of the loop confirms.
        if (with_condition_engine)
            ai->condition_engine = std::make_unique<engine64_t>(engine_at(5));

        // Has to come right before the enemy is made, since every reseed moves the counter on. The
        // second pass would otherwise start where the first one ended.
        unit::set_reseed_counter_for_testing(10);
        const auto boss = Enemy(unit::kBossFlag, ai);
        // Counter 10, 11, 12, 13, 14, 15 at clock 0: 10, 11, 12, 0, 1, 2 steps.
        engine64_t own = made_seed_;
        EXPECT_EQ(boss->seeds, own.discard(10)) << "the unit's own engine first";
        EXPECT_EQ(ai->ai_engine, expected_after(1, 11));
        EXPECT_EQ(ai->second_engine, expected_after(2, 12));
        EXPECT_EQ(ai->third_engine, expected_after(3, 0));
        EXPECT_EQ(ai->fourth_engine, expected_after(4, 1));
        if (with_condition_engine) {
            EXPECT_EQ(*ai->condition_engine, expected_after(5, 2));
        }
        // Six draws from 10 leave the counter at 16, so the next takes 3 steps; five leave it at
        // 15, which gives 2.
        EXPECT_EQ(NextReseedSteps(), with_condition_engine ? 16u % 13 : 15u % 13);
    }
}

TEST_F(UnitLogicSlotsTest, AnOrdinaryEnemyKeepsItsEngines) {
    // 220 ticks make 4 clock steps, so with counter 1 the next draw takes 5. Had the enemy taken a
    // draw, the counter would be 2 and the answer 6.
    clock_.ticks = 55 * 4;
    auto ai = std::make_shared<logic::ai_t>();
    ai->ai_engine = engine64_t{0x1234u, 0x5u};
    unit::set_reseed_counter_for_testing(1);
    const auto enemy = Enemy(0x100, ai);
    EXPECT_EQ(enemy->seeds, made_seed_);
    EXPECT_EQ(ai->ai_engine, (engine64_t{0x1234u, 0x5u}));
    EXPECT_EQ(NextReseedSteps(), 5u) << "no reseed draw was taken (counter 1, clock 4)";
}

TEST_F(UnitLogicSlotsTest, ThePlayersActorKeepsItsViewScope) {
    const auto player = AddPlayer(*system_, kPlayerKind, 3, 3);
    player->attach_to_actor();
    EXPECT_EQ(AttachedCount(player->id()), 0u) << "no view scope yet";

    logic::pc_t& pc = vessik::battle::unit_pc_get(*player);
    pc.view_scope = std::make_shared<std::uint32_t>(3);
    // A weak pointer watches the scope without keeping it alive, so it can tell whether someone
    // else still holds it.
    const std::weak_ptr<std::uint32_t> scope = pc.view_scope;
    player->attach_to_actor();
    EXPECT_EQ(AttachedCount(player->id()), 1u);
    // Drops the unit's own reference. The scope survives only if attaching passed on shared
    // ownership.
    pc.view_scope.reset();
    EXPECT_FALSE(scope.expired()) << "handed to the actor";
}

TEST_F(UnitLogicSlotsTest, IdentifyingAnIdMarksTheBelongingsAndAnswersOnlyTheFirstTime) {
    constexpr std::int32_t kHerb = 0x21000010;
    constexpr std::int32_t kStone = 0x21000011;
    const auto unidentified = [](std::int32_t id) {
        data::item_t item;
        item.id = id;
        // The extra 0x40 bit must come through identification unchanged; only the identified state
        // may differ.
        item.flags = data::kItemUnidentified | 0x40;
        return item;
    };
    auto& items = data::sections().items.change().items;
    // The herb appears twice to show that every match is marked, and the entry with id 0 shows
    // that id 0 is refused even when an item carries it.
    items = {unidentified(kHerb), unidentified(kStone), unidentified(kHerb), unidentified(0)};
    const auto flags = [] {
        std::vector<std::uint32_t> out;
        for (const data::item_t& item : data::sections().items.get().items)
            out.push_back(item.flags);
        return out;
    };
    constexpr std::uint32_t kBefore = data::kItemUnidentified | 0x40;
    constexpr std::uint32_t kAfter = data::kItemIdentified | 0x40;

    EXPECT_FALSE(logic::identify_item_id(0));
    EXPECT_EQ(flags(), (std::vector<std::uint32_t>{kBefore, kBefore, kBefore, kBefore}));

    EXPECT_TRUE(logic::identify_item_id(kHerb));
    EXPECT_EQ(flags(), (std::vector<std::uint32_t>{kAfter, kBefore, kAfter, kBefore}));
    EXPECT_EQ(data::dungeon_instance().get().identify.get().state(kHerb),
              (data::identify_state_t{2, 1}));

    // Puts one herb back to unidentified while the dungeon's record stays. The return value
    // follows the record, but the marking runs over the belongings regardless.
    data::sections().items.change().items[0].flags = kBefore;
    EXPECT_FALSE(logic::identify_item_id(kHerb)) << "already recorded";
    EXPECT_EQ(flags(), (std::vector<std::uint32_t>{kAfter, kBefore, kAfter, kBefore}))
        << "but marked again";
}

}  // namespace
