// The actions that queue skills for the turn logic, raise the party's
// permanent bonuses and appraise the party's items.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/actions/vital_actions.h"
#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/damage/hit_tests.h"
#include "battle/logic/logic_random.h"
#include "battle/logic/skill_queues.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/hit_test_support.h"
#include "data/save/data_store.h"

namespace {

namespace act = vessik::battle::act;
namespace battle = vessik::battle;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

// Runs the actions for follow-ups, scheduled skills, permanent bonuses and appraisal directly,
// without a whole battle turn. Row packs an effect row, Use binds it to a user and a new act, and
// the test then calls the action's hooks. Results are read where the action leaves them: queues in
// the battle system, bonuses in the global dungeon record, the item list, and text lines in the
// act. Use replaces the act, so lines belong to the latest action, while queues, bonuses and items
// carry over from one action to the next.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// As a TP change this means no change: beside 25.5 HP, the TP bonus stays 0 and no TP line
// appears.
constexpr std::int32_t kUnset = INT32_MIN;
constexpr std::int32_t kSkillA = 0x10000300;
constexpr std::int32_t kSkillB = 0x10000301;
constexpr std::int32_t kSkillC = 0x10000302;
constexpr std::size_t kAppraisalStream = 22;

// One corridor of four floor cells, x 1 to 4 at y 1, so the player at (1, 1) and the foe at (3, 1)
// stand apart.
const std::vector<std::string> kRoom = {
    "######",  //
    "#1111#",  //
    "######",  //
};

// The action Use returns is given a raw pointer to act_. Calling Use again destroys the previous
// act, so an earlier action must not be run after that.
class VitalActionsTest : public battle_test::HitTest {
protected:
    void SetUp() override {
        HitTest::SetUp();
        Texts(R"({"2": {"98": "<item> is known", "147": "Nothing to appraise",
                        "148": "The appraisal failed",
                        "252": "<unit> max HP up <num>", "253": "<unit> max HP down <num>",
                        "254": "<unit> max TP up <num>", "255": "<unit> max TP down <num>"},
                  "1": {"10": "Hero", "300": "Imp"}})");
        system_ = &Floor(kRoom);
        player_ = Player(*system_, 1, 1);
        foe_ = Foe(*system_, 3, 1);
        Items().clear();
        // The bonuses live in a global record, real for HP and value8 for TP, so they are set to 0
        // here whatever an earlier test left.
        auto& record = data::dungeon_instance().change();
        record.real = 0.0;
        record.value8 = 0;
    }
    void TearDown() override {
        // The act was built with system_, so it goes before the base class tears down rather than
        // afterwards with the fixture's members.
        act_.reset();
        HitTest::TearDown();
    }

    // Fills a zeroed 88-byte row: the kind at offset 28, the two integers at 32 and 36, the float
    // at 52. memcpy writes them without needing the byte array to be aligned for them.
    info::skillinf_t Row(std::int32_t kind, std::array<std::int32_t, 2> p, float f0) {
        auto& row = rows_.emplace_back();
        std::memcpy(&row[28], &kind, 4);
        std::memcpy(&row[32], p.data(), 8);
        std::memcpy(&row[52], &f0, 4);
        return info::skillinf_t(row.data());
    }
    template <typename Action>
    std::unique_ptr<Action> Use(logic::participant_t& user, const info::skillinf_t& effect) {
        act_ = std::make_unique<act::action_t>(system_, info::skillinf_t{}, 0, 0,
                                               act::user_t(*user.unit, false, false), false);
        return std::make_unique<Action>(act_.get(), &user, &identified_, nullptr, effect,
                                        info::skillinf_t{});
    }
    // A result of 2 is a hit and 1 a miss, so a test passes 1 to see apply refuse.
    act::subject_t& Subject(const unit::unit_t& target, std::int32_t hit = 2) {
        act::subject_t& subject = act_->subjects.emplace_back(target);
        subject.hit_result = hit;
        return subject;
    }
    std::vector<std::string> Lines() const { return battle_test::SubOrderLines<0>(*act_); }
    // Items are appended, so their order in Items() is the order of the calls. The test that
    // appraises one item relies on this to match a drawn index to an item.
    static void Carry(std::int32_t id, bool known) {
        data::item_t item;
        item.id = id;
        item.master = info::find_unitinf(id).bytes();
        item.flags = known ? data::kItemIdentified : data::kItemUnidentified;
        item.count_or_owner = 1;
        Items().push_back(item);
    }

    battle::system_t* system_ = nullptr;
    std::shared_ptr<unit::unit_t> player_;
    std::shared_ptr<unit::unit_t> foe_;
    std::unique_ptr<act::action_t> act_;

private:
    // A deque leaves its elements in place when one is added at the end, so the address given to
    // skillinf_t stays good while later rows are made. A vector could move them.
    std::deque<std::array<std::uint8_t, 88>> rows_;
};

TEST_F(VitalActionsTest, AFollowUpIsQueuedForThePartyOnlyAndTheFirstIsMarked) {
    logic::participant_t& enemy = Target(foe_);
    logic::participant_t& hero = Target(player_);
    logic::target_list_t targets;
    Use<logic::ensuite_t>(enemy, Row(86, {kSkillA, 0}, kNaN))->global_after_compute(targets, 2);
    EXPECT_TRUE(system_->follow_up_queue.empty()) << "an enemy queues nothing";
    // The user is of the party this time, so the empty queue is down to the skill id alone.
    Use<logic::ensuite_t>(hero, Row(86, {0x10000FFF, 0}, kNaN))->global_after_compute(targets, 2);
    EXPECT_TRUE(system_->follow_up_queue.empty()) << "an unknown skill";

    // The queue belongs to the system, so A is still in it when the second Use replaces the act.
    // That is why A is marked as first and B is not.
    Use<logic::ensuite_t>(hero, Row(86, {kSkillA, 0}, kNaN))->global_after_compute(targets, 2);
    Use<logic::ensuite_t>(hero, Row(86, {kSkillB, 0}, kNaN))->global_after_compute(targets, 2);
    const auto& queue = system_->follow_up_queue;
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].skill.id(), kSkillA);
    EXPECT_TRUE(queue[0].first);
    EXPECT_EQ(queue[1].skill.id(), kSkillB);
    EXPECT_FALSE(queue[1].first);
}

// The schedule is a heap with the lowest priority number at index 0. A with 5 goes in first, B
// with 2 rises above it, and C with 2 does not pass B, because a tie is no reason to move up.
TEST_F(VitalActionsTest, TheSmallestPriorityOfTheScheduledSkillsStaysOnTop) {
    logic::participant_t& enemy = Target(foe_);
    logic::target_list_t targets;
    // Any user schedules; equal priorities keep the earlier one on top.
    for (const auto& [skill, priority] :
         {std::pair{kSkillA, 5}, std::pair{kSkillB, 2}, std::pair{kSkillC, 2}})
        Use<logic::handover_t>(enemy, Row(84, {skill, priority}, kNaN))
            ->global_after_compute(targets, 2);
    // Priority 0 would beat the 5 and both 2s if this skill were accepted, so the size and the top
    // would both show it.
    Use<logic::handover_t>(enemy, Row(84, {0x10000FFF, 0}, kNaN))->global_after_compute(targets, 2);
    const auto& heap = system_->scheduled_skills;
    ASSERT_EQ(heap.size(), 3u) << "an unknown skill schedules nothing";
    EXPECT_EQ(heap[0]->skill.id(), kSkillB);
    EXPECT_EQ(heap[0]->priority, 2);
    EXPECT_EQ(heap[0]->minus_one, -1);
    // A heap fixes just its top, so C is looked for in both remaining places.
    const bool below = heap[1]->skill.id() == kSkillC || heap[2]->skill.id() == kSkillC;
    EXPECT_TRUE(below) << "the second 2 stays below the first";
}

// An HP change counts once its whole part is not 0, yet the full amount is added: 0.4 leaves the
// bonus at 0, while 25.5 on top of 10 gives 35.5 and the line shows 25. At the cap the line still
// gives the requested amount: 99990 + 20 is stored as 99999 but shown as 20.
TEST_F(VitalActionsTest, TheVitalBonusesMoveByTheWholeHpPartAndTheTpParameter) {
    const struct {
        const char* name;
        double hp_before;
        float hp_change;
        std::int32_t tp_change;
        double hp_after;
        std::int32_t tp_after;
        std::vector<std::string> lines;
        // Whether a show_hp_t sub-order is expected; it goes with a change of HP, not with TP
        // alone.
        bool gauge;
    } cases[] = {
        {"a fraction leaves the HP bonus",
         0.0,
         0.4f,
         3,
         0.0,
         3,
         {"[80ffff]Hero[] max TP up 3"},
         false},
        {"whole HP and no TP", 10.0, 25.5f, kUnset, 35.5, 0, {"[80ffff]Hero[] max HP up 25"}, true},
        {"a loss of both",
         0.0,
         -5.0f,
         -2,
         -5.0,
         -2,
         {"[80ffff]Hero[] max HP down 5", "[80ffff]Hero[] max TP down 2"},
         true},
        {"capped at 99999", 99990.0, 20.0f, 0, 99999.0, 0, {"[80ffff]Hero[] max HP up 20"}, true},
        {"NaN and 0 change nothing", 0.0, kNaN, 0, 0.0, 0, {}, false},
    };
    for (const auto& c : cases) {
        auto& record = data::dungeon_instance().change();
        // The previous case's bonus is still in the global record, so each case sets its own
        // start.
        record.real = c.hp_before;
        record.value8 = 0;
        logic::participant_t& hero = Target(player_);
        auto action = Use<logic::append_vital_t>(hero, Row(80, {c.tp_change, 0}, c.hp_change));
        EXPECT_TRUE(action->is_hit(hero)) << c.name;
        // Success is reported even for the row with NaN and 0: it says that the target was hit,
        // not that a bonus moved.
        EXPECT_TRUE(action->apply(Subject(*player_), hero)) << c.name;
        EXPECT_EQ(data::dungeon_instance().get().real, c.hp_after) << c.name;
        EXPECT_EQ(data::dungeon_instance().get().value8, c.tp_after) << c.name;
        EXPECT_EQ(Lines(), c.lines) << c.name;
        const bool gauge =
            std::any_of(act_->suborders.begin(), act_->suborders.end(), [](const auto& order) {
                return dynamic_cast<const act::show_hp_t*>(order.get()) != nullptr;
            });
        EXPECT_EQ(gauge, c.gauge) << c.name;
    }
}

TEST_F(VitalActionsTest, TheVitalBonusesSkipAnyoneButALivingPartyMember) {
    logic::participant_t& enemy = Target(foe_);
    auto action = Use<logic::append_vital_t>(enemy, Row(80, {3, 0}, 10.0f));
    EXPECT_FALSE(action->is_hit(enemy));
    // The subject is marked as a hit, so the refusal comes from the target being a foe.
    EXPECT_FALSE(action->apply(Subject(*foe_), enemy));
    logic::participant_t& hero = Target(player_);
    EXPECT_FALSE(action->apply(Subject(*player_, 1), hero)) << "not hit";
    EXPECT_EQ(data::dungeon_instance().get().real, 0.0);
    EXPECT_EQ(data::dungeon_instance().get().value8, 0);
    EXPECT_TRUE(Lines().empty());
}

// NaN as the float parameter appraises the whole list, where 1.0 in the next test picks one item.
// The item already known adds neither a line nor an entry to identified_, hence 2 for both.
TEST_F(VitalActionsTest, AppraisingEverythingIdentifiesEachUnknownItemWithItsLine) {
    Carry(kWeapon, false);
    Carry(kKnown, true);
    Carry(kArmour, false);
    logic::participant_t& hero = Target(player_);
    auto action = Use<logic::appraise_t>(hero, Row(36, {0, 0}, kNaN));
    ASSERT_TRUE(action->apply(Subject(*player_), hero));
    for (const data::item_t& item : Items()) EXPECT_FALSE(item.is_unidentified()) << item.id;
    EXPECT_EQ(identified_.size(), 2u);
    EXPECT_EQ(identified_.count(kWeapon), 1u);
    EXPECT_EQ(Lines().size(), 2u);
}

// A local generator with the same seed follows the stream step by step, which tells both how many
// draws were made and which item they chose.
TEST_F(VitalActionsTest, AppraisingOneDrawsTheItemBeforeTheHitIsDecided) {
    Stream(kAppraisalStream) = vessik::Xorshift::xorshift_t<32>{0x12345678u};
    logic::participant_t& hero = Target(player_);
    auto nothing = Use<logic::appraise_t>(hero, Row(36, {0, 0}, 1.0f));
    EXPECT_FALSE(nothing->apply(Subject(*player_), hero));
    EXPECT_EQ(Lines(), std::vector<std::string>{"Nothing to appraise"});
    EXPECT_EQ(Stream(kAppraisalStream).x, 0x12345678u) << "no draw without candidates";

    Carry(kWeapon, false);
    Carry(kArmour, false);
    vessik::Xorshift::xorshift_t<32> expected{0x12345678u};
    // Mirrors the draw of the missed attempt, with bound 2 for the two unknown items. The value is
    // dropped because a miss identifies nothing.
    logic::uniform_below(expected, 2);
    auto missed = Use<logic::appraise_t>(hero, Row(36, {0, 0}, 1.0f));
    EXPECT_FALSE(missed->apply(Subject(*player_, 1), hero));
    EXPECT_EQ(Lines(), std::vector<std::string>{"The appraisal failed"});
    EXPECT_EQ(Stream(kAppraisalStream).x, expected.x) << "a miss still draws";
    EXPECT_TRUE(Items()[0].is_unidentified() && Items()[1].is_unidentified());

    // The miss left both items unknown, so the drawn index is also the index in Items(): a draw of
    // 1 identifies the armour and leaves the weapon unknown.
    const std::uint32_t second = logic::uniform_below(expected, 2);
    auto hit = Use<logic::appraise_t>(hero, Row(36, {0, 0}, 1.0f));
    ASSERT_TRUE(hit->apply(Subject(*player_), hero));
    EXPECT_FALSE(Items()[second].is_unidentified());
    EXPECT_TRUE(Items()[1 - second].is_unidentified());
    EXPECT_EQ(identified_.count(Items()[second].id), 1u);
}

}  // namespace
