// The floor-wide state actions: darkness, stopped time, loss, alert and
// anacoustic field with their removals; the forcing guard and the forced
// party cue; the shown darkness over the terrain's factor.
#include "battle/actions/floor_wide_actions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/hit_test_support.h"

namespace {

namespace act = vessik::battle::act;
namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

// Row passes the smallest 32-bit integer for a parameter the effect leaves out. An alert row whose
// third parameter holds it gets the standard texts, while one holding 930 gets text 930.
constexpr std::int32_t kUnset = static_cast<std::int32_t>(0x80000000u);

// Each test drives an action's global_before_compute directly and reads two results: the floor
// state, which lives on in system_ from one Run to the next, and the act, which every Run
// replaces. Suborders and Lines therefore report the latest Run alone, while the state adds up
// over the whole test.
class FloorWideActionsTest : public battle_test::HitTest {
protected:
    void SetUp() override {
        HitTest::SetUp();
        Texts(R"({"2": {"142": "The alert grows", "143": "An alert sounds",
                        "257": "Deeper silence", "258": "Silence falls",
                        "195": "<unit> deepens the loss", "196": "<unit> brings loss",
                        "239": "<unit> holds time longer", "240": "<unit> stops time",
                        "930": "The hive stirs"}})");
        system_ = &Floor({"#######", "#11111#", "#11111#", "#######"});
        foe_ = Foe(*system_, 2, 1);
        player_ = Player(*system_, 4, 1);
    }
    void TearDown() override {
        // The act was built on system_, so it goes before the base fixture tears down. The use
        // context follows, after the act whose action was handed a bare pointer to it.
        act_.reset();
        use_.reset();
        HitTest::TearDown();
    }

    // An effect row: integer parameters 1 to 3 and float parameter 1.
    info::skillinf_t Row(std::int32_t kind, std::int32_t p1, std::int32_t p2 = 0,
                         std::int32_t p3 = kUnset, float f1 = 0.0f) {
        // A deque does not move its existing elements when it grows at the end, so the address
        // given to an earlier skillinf_t stays good while further rows are added. The new row
        // starts zeroed, so fields not written below read as 0.
        auto& row = rows_.emplace_back();
        const std::array<std::int32_t, 3> ints{p1, p2, p3};
        // The kind sits at byte 28, the three integers at 32 to 43 and the float at 52. Copying
        // bytes avoids reading the raw array through pointers of another type.
        std::memcpy(&row[28], &kind, 4);
        std::memcpy(&row[32], ints.data(), 12);
        std::memcpy(&row[52], &f1, 4);
        return info::skillinf_t(row.data());
    }
    // A forced use when `forced`, with the given count.
    void Forced(bool count) {
        // The context stays in force for each later Run until use_ is reset or replaced, so one
        // call can cover several users.
        use_ = std::make_unique<battle::use_context_t>(info::skillinf_t{}, 0, 0,
                                                       std::weak_ptr<void>(), false);
        use_->keep_a = std::make_shared<int>(0);
        use_->flag_a = count;
    }
    template <typename Action>
    bool Run(const std::shared_ptr<unit::unit_t>& by, const info::skillinf_t& effect) {
        // A fresh act for each Run keeps old lines, marks and voices out of the next check.
        // Pointers taken from Suborders must be read before this point is reached again, since the
        // old act is destroyed here.
        act_ = std::make_unique<act::action_t>(system_, info::skillinf_t{}, 0, 0,
                                               act::user_t(*by, false, false), false);
        // use_ is null unless Forced was called, and a null context stands for an ordinary,
        // unforced use.
        Action action(act_.get(), &Target(by), &identified_, use_.get(), effect,
                      info::skillinf_t{});
        // The list stays empty because these actions change the floor and not a list of chosen
        // units.
        logic::target_list_t targets;
        return action.global_before_compute(targets);
    }
    template <typename Suborder>
    std::vector<const Suborder*> Suborders() const {
        return battle_test::SubOrdersOf<Suborder>(*act_);
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const auto* line : Suborders<act::show_log_t<4>>())
            lines.emplace_back(line->text.c_str());
        return lines;
    }

    battle::system_t* system_ = nullptr;
    std::shared_ptr<unit::unit_t> foe_;
    std::shared_ptr<unit::unit_t> player_;
    std::unique_ptr<battle::use_context_t> use_;
    std::unique_ptr<act::action_t> act_;

private:
    std::deque<std::array<std::uint8_t, 88>> rows_;
};

TEST_F(FloorWideActionsTest, ASecondAlertKeepsTheLongerTurnsAndTakesTheNewRateAndValue) {
    // Turns 5, value 7 and rate 0.5 on a floor without an alert, so the text for a new alert is
    // shown.
    ASSERT_TRUE(Run<logic::alert_t>(foe_, Row(31, 5, 7, kUnset, 0.5f)));
    EXPECT_EQ(Lines(), std::vector<std::string>{"An alert sounds"});
    // The turns keep the larger of 5 and 3, so the level stays 5, but the rate and the value are
    // overwritten with 2.0 and 9.
    ASSERT_TRUE(Run<logic::alert_t>(foe_, Row(31, 3, 9, kUnset, 2.0f)));
    const auto& alert = *system_->floor_state.alert;
    EXPECT_EQ(alert.level, 5);
    EXPECT_EQ(alert.factor, 2.0f);
    EXPECT_EQ(alert.extra, 9);
    EXPECT_EQ(Lines(), std::vector<std::string>{"The alert grows"});
    // The mark is sent again even though this Run found an alert already in force and did not
    // lengthen it.
    const auto marks = Suborders<act::show_alert_so>();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_TRUE(marks[0]->on);

    // The effect's own text replaces both; a longer alert lengthens it.
    ASSERT_TRUE(Run<logic::alert_t>(foe_, Row(31, 8, 9, 930, 2.0f)));
    // The larger of 5 and 8 is 8. Text 930 is shown although an alert was already in force, where
    // text 142 would otherwise appear.
    EXPECT_EQ(system_->floor_state.alert->level, 8);
    EXPECT_EQ(Lines(), std::vector<std::string>{"The hive stirs"});
}

TEST_F(FloorWideActionsTest, TheAnacousticFieldUsesItsOwnSlotTextsAndMarkAndRefreshesMarks) {
    ASSERT_TRUE(Run<logic::anacoustic_t>(foe_, Row(81, 4, 1, kUnset, 1.5f)));
    // The field and the alert are kept in separate slots, so starting one leaves the other empty.
    EXPECT_FALSE(system_->floor_state.alert);
    ASSERT_TRUE(system_->floor_state.anacoustic);
    EXPECT_EQ(system_->floor_state.anacoustic->level, 4);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Silence falls"});
    EXPECT_EQ(Suborders<act::show_anacoustic_so>().size(), 1u);
    // The field also queues one condition suborder for each unit on the floor, so the units' marks
    // are brought up to date.
    EXPECT_EQ(Suborders<act::actor_condition_so>().size(), system_->units.size());
    // Two turns do not shorten the four in force, yet the use still succeeds and shows the text
    // for a field that is already there.
    ASSERT_TRUE(Run<logic::anacoustic_t>(foe_, Row(81, 2, 1, kUnset, 1.5f)));
    EXPECT_EQ(system_->floor_state.anacoustic->level, 4);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Deeper silence"});
}

TEST_F(FloorWideActionsTest, AForcedUseWithoutCountChangesNothingAndAPartyUserLeavesItsCue) {
    using run_t = std::function<bool(const std::shared_ptr<unit::unit_t>&)>;
    struct case_t {
        const char* name;
        run_t run;
    };
    // Each case wraps one action type, so the same sequence of forced, counted and unforced uses
    // is checked for all three. The 3 is the number of turns.
    const case_t cases[] = {
        {"loss", [this](const auto& by) { return Run<logic::loss_t>(by, Row(56, 3)); }},
        {"alert", [this](const auto& by) { return Run<logic::alert_t>(by, Row(31, 3)); }},
        {"anacoustic", [this](const auto& by) { return Run<logic::anacoustic_t>(by, Row(81, 3)); }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The floor outlives the cases, and the check after the refused use needs all three slots
        // empty.
        system_->floor_state.loss.reset();
        system_->floor_state.alert.reset();
        system_->floor_state.anacoustic.reset();
        Forced(false);
        EXPECT_FALSE(c.run(player_));
        EXPECT_FALSE(system_->floor_state.loss || system_->floor_state.alert ||
                     system_->floor_state.anacoustic);
        // The same forced use now carries the count and goes through. The later uses in this case
        // meet a state that already has 3 turns and still return true.
        Forced(true);
        EXPECT_TRUE(c.run(player_));
        EXPECT_EQ(act_->user.voices, std::vector<std::uint32_t>{13});
        // use_ is still the forced, counted context, so the user's side is the one thing that
        // differs from the run before.
        EXPECT_TRUE(c.run(foe_));
        EXPECT_TRUE(act_->user.voices.empty()) << "only a party user leaves the cue";
        // Without a context the use is unforced: the party user succeeds again but leaves no voice
        // 13.
        use_.reset();
        EXPECT_TRUE(c.run(player_));
        EXPECT_TRUE(act_->user.voices.empty()) << "only a forced use leaves the cue";
    }
}

TEST_F(FloorWideActionsTest, DarknessAndStoppedTimeRefuseEveryForcedUse) {
    // Unlike loss, alert and the field, these two are refused with the count as well as without
    // it.
    for (const bool count : {false, true}) {
        Forced(count);
        EXPECT_FALSE(Run<logic::dark_kfh_t>(foe_, Row(72, 0, 0, kUnset, 0.8f)));
        EXPECT_FALSE(Run<logic::the_world_t>(foe_, Row(76, 4)));
        EXPECT_TRUE(act_->suborders.empty());
    }
    // Nothing resets the floor between the rounds, so one check here covers both values of the
    // count.
    EXPECT_FALSE(system_->floor_state.darkness);
    EXPECT_FALSE(system_->floor_state.stw);
}

TEST_F(FloorWideActionsTest, StoppedTimeAndLossOnlyGrowAndNameTheirUser) {
    ASSERT_TRUE(Run<logic::the_world_t>(foe_, Row(76, 4)));
    EXPECT_EQ(system_->floor_state.stw->level, 4);
    ASSERT_EQ(Suborders<act::the_world_so>().size(), 1u);
    // The suborder carries the system itself, so it must point at the floor the action ran on.
    EXPECT_EQ(Suborders<act::the_world_so>()[0]->system, system_);
    ASSERT_EQ(Lines().size(), 1u);
    // The user's name is filled in for <unit>, so the test looks for the fixed part of the text
    // and not the whole line.
    EXPECT_NE(Lines()[0].find("stops time"), std::string::npos);
    ASSERT_TRUE(Run<logic::the_world_t>(foe_, Row(76, 2)));
    // The larger of 4 and 2 is kept, and the text changes to the one for time already stopped.
    EXPECT_EQ(system_->floor_state.stw->level, 4);
    EXPECT_NE(Lines()[0].find("holds time longer"), std::string::npos);

    ASSERT_TRUE(Run<logic::loss_t>(foe_, Row(56, 6)));
    ASSERT_TRUE(Run<logic::loss_t>(foe_, Row(56, 2)));
    // Six turns followed by two leave six, the same rule as for stopped time.
    EXPECT_EQ(system_->floor_state.loss->level, 6);
    EXPECT_NE(Lines()[0].find("deepens the loss"), std::string::npos);
    ASSERT_EQ(Suborders<act::show_loss_so>().size(), 1u);
    EXPECT_TRUE(Suborders<act::show_loss_so>()[0]->on);
}

TEST_F(FloorWideActionsTest, LiftingAStateNotInForceDoesNothingButTheFieldStillRefreshesMarks) {
    EXPECT_FALSE(Run<logic::dealert_t>(player_, Row(52, 0)));
    EXPECT_TRUE(act_->suborders.empty());
    // With no field in force the removal returns false and sends no field mark, but it still
    // queues a condition suborder for each unit. The removal of an alert queues nothing in that
    // case.
    EXPECT_FALSE(Run<logic::deanacoustic_t>(player_, Row(82, 0)));
    EXPECT_EQ(Suborders<act::actor_condition_so>().size(), system_->units.size());
    EXPECT_TRUE(Suborders<act::show_anacoustic_so>().empty());

    // Both states are put in force so that lifting the alert can be seen to leave the field alone.
    ASSERT_TRUE(Run<logic::alert_t>(foe_, Row(31, 5)));
    ASSERT_TRUE(Run<logic::anacoustic_t>(foe_, Row(81, 5)));
    ASSERT_TRUE(Run<logic::dealert_t>(player_, Row(52, 0)));
    EXPECT_FALSE(system_->floor_state.alert);
    ASSERT_EQ(Suborders<act::show_alert_so>().size(), 1u);
    // The same suborder type shows and clears the mark; on is false when the alert is lifted, and
    // no line goes with it.
    EXPECT_FALSE(Suborders<act::show_alert_so>()[0]->on);
    EXPECT_TRUE(Lines().empty());
    ASSERT_TRUE(system_->floor_state.anacoustic) << "each removal lifts its own state";
    ASSERT_TRUE(Run<logic::deanacoustic_t>(player_, Row(82, 0)));
    EXPECT_FALSE(system_->floor_state.anacoustic);
}

TEST_F(FloorWideActionsTest, DarknessIsStoredAsGivenAndShownOverTheTerrainFactor) {
    ASSERT_TRUE(Run<logic::dark_kfh_t>(foe_, Row(72, 0, 0, kUnset, 0.7f)));
    // The level is stored without arithmetic, so exact float equality holds here.
    EXPECT_EQ(system_->floor_state.darkness->darkness, 0.7f);
    const auto shown = Suborders<act::show_dark_so>();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->level, 0.7f) << "a floor without a record has no terrain";
    EXPECT_EQ(shown[0]->source, 1);
    EXPECT_TRUE(Lines().empty());

    struct case_t {
        float level, scale, shown;
    };
    // The shown level is the product of the two: 0.5 over a factor of 0.8 gives 0.4, and a factor
    // of 0 hides the darkness whatever its level.
    for (const case_t& c : {case_t{0.7f, 1.0f, 0.7f},
                            {0.7f, 0.0f, 0.0f},
                            {1.0f, 0.5f, 0.5f},
                            {0.0f, 0.5f, 0.0f},
                            {0.5f, 0.8f, 0.4f}}) {
        EXPECT_FLOAT_EQ(logic::shown_darkness(c.level, c.scale), c.shown)
            << c.level << " " << c.scale;
    }
}

}  // namespace
