// The skills that uses queue on the battle system, run by the turn logic
// over the sample content: a follow-up that the hero's strike queues runs
// as his next turn, several follow-ups resolve at once but the last, and
// the scheduled skills run one at a time, the smallest priority first, as
// the active player's uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_orders.h"
#include "battle/ai/range_table.h"
#include "battle/logic/queued_uses.h"
#include "battle/logic/skill_queues.h"
#include "battle/logic/skill_use.h"
#include "battle/logic/unit_turn.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/resolver/use_context.h"
#include "battle/system/auto_save.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/tests/sample_content_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;

constexpr std::int32_t kCaveRat = 0x01000104;
constexpr std::int32_t kStrike = 0x10000004;           // MP 3, the unit in front
constexpr std::int32_t kMending = 0x10000021;          // MP 4, 20 HP around the user
constexpr std::int32_t kVenomBite = 0x10000023;        // MP 2, a fixed 6 at the unit in front
constexpr std::int32_t kBiteAndFollow = 0x10000060;    // MP 3, queues kVenomBite
constexpr std::int32_t kScheduleMending = 0x10000061;  // kMending at priority 3

const std::vector<std::string> kRoom = {"#######", "#11111#", "#11111#",
                                        "#11111#", "#11111#", "#######"};

class QueuedUses : public battle_test::SampleContentTest {
protected:
    void SetUp() override {
        SampleContentTest::SetUp();
        battle::reset_saves_for_testing();
        StartInRoom(kRoom);
        hero_->set_hp(50.0, false, hero_->max_hp());
        rat_ = std::make_shared<battle::unit::enemy_unit_t>(
            Args(*system_, kCaveRat, 3, 3, 0x100), battle::unit::enemy_creation_t{true, 4, {}},
            system_->ritem);
        rat_->set_hp(500.0, false, 500.0);
        system_->units[rat_->id()] = rat_;
    }
    void TearDown() override {
        battle::reset_saves_for_testing();
        SampleContentTest::TearDown();
    }

    void Follow(std::int32_t skill, bool first) {
        system_->follow_up_queue.push_back({info::skillinf_by_id(skill), first});
    }
    void Schedule(std::int32_t skill, std::int32_t priority) {
        auto entry = std::make_unique<battle::scheduled_skill_t>();
        entry->skill = info::skillinf_by_id(skill);
        entry->priority = priority;
        battle::schedule_skill(system_->scheduled_skills, std::move(entry));
    }
    static std::size_t Count(const act::act_list_t& acts, const auto& is) {
        std::size_t n = 0;
        for (const auto& entry : acts)
            if (is(entry.get())) ++n;
        return n;
    }
    static std::size_t TurnEnds(const act::act_list_t& acts) {
        return Count(acts, [](const auto* e) { return dynamic_cast<const act::turnend_t*>(e); });
    }
    // The hero's own uses: the rat in front strikes back in the enemies'
    // phase of every full turn.
    std::size_t HeroUses(const act::act_list_t& acts) const {
        return Count(acts, [this](const auto* e) {
            const auto* action = dynamic_cast<const act::action_t*>(e);
            return action != nullptr && action->user.id == hero_->id();
        });
    }

    std::shared_ptr<battle::unit::enemy_unit_t> rat_;
};

TEST_F(QueuedUses, TheFollowUpTheHerosBiteQueuesRunsAsHisNextTurn) {
    battle::use_context_t use(info::skillinf_by_id(kBiteAndFollow), 0, 0, {}, false);
    logic::unit_turn_with_skill(hero_, false, use);
    const double after_first = rat_->hp();
    ASSERT_LT(after_first, 500.0);
    ASSERT_EQ(system_->follow_up_queue.size(), 1u);
    EXPECT_EQ(system_->follow_up_queue.front().skill.id(), kVenomBite);
    EXPECT_TRUE(system_->follow_up_queue.front().first);
    EXPECT_FALSE(battle::save_pending());

    const std::uint32_t turns = system_->turn.first_counter;
    const act::act_list_t acts = logic::run_follow_ups(*system_, hero_);
    EXPECT_LT(rat_->hp(), after_first) << "the follow-up bite hit the rat";
    EXPECT_EQ(TurnEnds(acts), 1u) << "a full turn";
    EXPECT_EQ(system_->turn.first_counter, turns + 1);
    EXPECT_TRUE(system_->follow_up_queue.empty());
    EXPECT_TRUE(battle::save_pending()) << "the entry found the queue empty";
    EXPECT_EQ(battle::unit::player_mp_stored(), 15) << "both bites paid";
}

// Every entry is consumed, also one whose use does nothing; only the last
// is a turn, and no entry marked first leaves the save alone.
TEST_F(QueuedUses, OfThreeFollowUpsOnlyTheLastRunsAsATurn) {
    for (const bool rat_present : {true, false}) {
        SCOPED_TRACE(rat_present ? "the rat in front" : "nothing in front");
        if (!rat_present) system_->units.erase(rat_->id());
        const double before = rat_->hp();
        for (int i = 0; i < 3; ++i) Follow(kStrike, false);
        const std::uint32_t turns = system_->turn.first_counter;
        const act::act_list_t acts = logic::run_follow_ups(*system_, hero_);
        EXPECT_TRUE(system_->follow_up_queue.empty());
        EXPECT_EQ(TurnEnds(acts), 1u);
        EXPECT_EQ(system_->turn.first_counter, turns + 1);
        EXPECT_EQ(HeroUses(acts), rat_present ? 3u : 0u);
        if (!rat_present) {
            EXPECT_EQ(rat_->hp(), before);
        }
        EXPECT_FALSE(battle::save_pending());
    }
}

TEST_F(QueuedUses, AnEmptyFollowUpQueueRunsNoTurn) {
    EXPECT_TRUE(logic::run_follow_ups(*system_, hero_).empty());
}

TEST_F(QueuedUses, ScheduledSkillsRunOnePerCallTheSmallestPriorityFirst) {
    // The call schedules the mending light at 3 whoever uses it; the bite
    // waits behind it at 5.
    Schedule(kVenomBite, 5);
    battle::use_context_t use(info::skillinf_by_id(kScheduleMending), 0, 0, {}, false);
    act::act_list_t acts;
    logic::perform_skill_fresh(acts, hero_, use, nullptr, false);
    ASSERT_EQ(system_->scheduled_skills.size(), 2u);

    act::act_list_t first;
    ASSERT_TRUE(logic::run_scheduled_skill(*system_, first));
    // The light heals 20 as a full turn, in whose enemies' phase the rat's
    // learnt strike takes the least 1.
    EXPECT_EQ(hero_->hp(), 50.0 + 20.0 - 1.0) << "the mending light went first";
    EXPECT_EQ(rat_->hp(), 500.0);
    EXPECT_EQ(system_->scheduled_skills.size(), 1u);

    act::act_list_t second;
    ASSERT_TRUE(logic::run_scheduled_skill(*system_, second));
    EXPECT_LT(rat_->hp(), 500.0) << "then the bite, by the hero";
    EXPECT_EQ(TurnEnds(second), 1u);

    act::act_list_t none;
    EXPECT_FALSE(logic::run_scheduled_skill(*system_, none));
    EXPECT_TRUE(none.empty());
}

TEST_F(QueuedUses, WithoutAnActivePlayerTheScheduledSkillsAreDropped) {
    Schedule(kStrike, 5);
    Schedule(kMending, 2);
    system_->units.erase(hero_->id());
    system_->active_player_cache.reset();
    act::act_list_t acts;
    EXPECT_FALSE(logic::run_scheduled_skill(*system_, acts));
    EXPECT_TRUE(acts.empty());
    EXPECT_TRUE(system_->scheduled_skills.empty());
}

TEST_F(QueuedUses, ANewBattleStartsWithEmptyQueues) {
    Follow(kStrike, true);
    Schedule(kStrike, 1);
    hero_.reset();
    rat_.reset();
    battle::_BTL_Release();
    system_ = &Floor(kRoom);
    EXPECT_TRUE(system_->follow_up_queue.empty());
    EXPECT_TRUE(system_->scheduled_skills.empty());
}

}  // namespace
