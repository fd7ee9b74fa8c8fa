// The look steps: which units a fade or a scale applies to, the scale's
// times, the darkening and its end, and the steps that push nothing.
#include <gtest/gtest.h>

#include "battle/acts/motion_parts.h"
#include "battle/tests/acts/timeline_test_support.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"

namespace {

using namespace timeline_test;

// Pushes look steps into a test interface and checks which units they reach and what they leave
// there. A row's bits become a selection of the user and of struck, marked or other subjects, and
// the fixture supplies one user and one subject of each kind, so a count of attached nodes tells
// who was chosen. Attached nodes add up over a test, and successive Run calls move the same clock
// on, so the order of pushes, runs and checks matters.
constexpr std::uint32_t kBit16 = 1u << 16, kBit21 = 1u << 21, kBit22 = 1u << 22, kBit26 = 1u << 26;

// The row is empty, so the tests set the fields they need on the returned step. Both locals end
// here, so a Step that kept a reference to either would be left dangling.
template <typename Step>
Step Row(std::uint32_t flags = 0) {
    const doc_node_t empty;
    act::row_args_t args(empty, flags);
    return Step(args);
}

act::subject_t Subject(std::int32_t hit_result, std::int32_t mark, bool exempt = false) {
    act::subject_t s;
    s.hit_result = hit_result;
    s.mark = mark;
    s.exempt = exempt;
    return s;
}

TEST(LookSelection, TheRowsBitsChooseTheUserAndTheKindsOfSubjects) {
    const act::subject_t struck = Subject(2, 0);
    const act::subject_t marked = Subject(0, 1);
    const act::subject_t exempt_hit = Subject(3, 1, /*exempt=*/true);  // counts as marked
    const act::subject_t other = Subject(1, 0);
    struct case_t {
        std::uint32_t flags;
        bool user, struck, marked, other;
    };
    // Bit 22 lets in the subjects that are neither struck nor marked; beside it, bit 16 adds the
    // struck and bit 26 the marked. The user needs bit 21 as soon as bits 21 or 22 select
    // anything.
    const case_t cases[] = {
        {0, true, true, true, true},                   // none: everyone
        {kBit22, false, false, false, true},           // neither struck nor marked
        {kBit21 | kBit26, true, false, false, false},  // 26 without 22: the user only
        {kBit26, true, true, true, true},              // 26 alone selects nothing: everyone
        {kBit22 | kBit16, false, true, false, true},
        {kBit22 | kBit26 | kBit21, true, false, true, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.flags);
        const act::unit_selection_t s = act::look_selection(c.flags);
        EXPECT_EQ(s.user, c.user);
        EXPECT_EQ(act::selects(s, struck), c.struck);
        EXPECT_EQ(act::selects(s, marked), c.marked);
        // Shares the marked column although its hit_result is 3: the exemption keeps it from
        // counting as struck.
        EXPECT_EQ(act::selects(s, exempt_hit), c.marked);
        EXPECT_EQ(act::selects(s, other), c.other);
    }
}

class LookStepsTest : public TimelineTest {
protected:
    // The darkness of the steps' source; 0 without one.
    float Darkness() {
        // No request list and a list without source 0 both read as 0.
        const auto* requests = ui.implement().cockpit().darkness_requests();
        if (requests == nullptr || !requests->contains(0)) return 0.0f;
        return requests->at(0);
    }
    void SetUp() override {
        action.user.id = 1;
        // One struck, one marked and one that is neither, in this order; they get the ids 2, 3 and
        // 4, after the user's 1.
        action.subjects = {Subject(2, 0), Subject(0, 1), Subject(0, 0)};
        for (std::size_t k = 0; k < action.subjects.size(); ++k)
            action.subjects[k].id = static_cast<std::uint32_t>(k + 2);
    }
};

TEST_F(LookStepsTest, AFadeOfBit22OnlyReachesTheSubjectNeitherStruckNorMarked) {
    auto fade = Row<act::alpha_t>(kBit22);
    Push(fade, 0.0);
    EXPECT_EQ(Attached().size(), 1u);
    auto all = Row<act::alpha_t>();
    Push(all, 0.0);
    EXPECT_EQ(Attached().size(), 1u + 4u) << "the user and the three subjects";
}

TEST_F(LookStepsTest, AScaleGrowsOverItsShareAndShrinksBackByTheEnd) {
    auto scale = Row<act::scale_t>(kBit21);
    scale.scale = 1.5f;
    scale.duration = 1.0;
    // A negative value is a share of the duration: 0.25 x 1.0 s here.
    scale.grow = -0.25;
    scale.shrink = -0.5;
    EXPECT_EQ(scale.grow_time(), 0.25);
    EXPECT_EQ(scale.shrink_time(), 0.5);
    scale.grow = 0.125;
    EXPECT_EQ(scale.grow_time(), 0.125) << "a positive value is seconds";
    scale.grow = -0.25;
    Push(scale, 0.0);
    // The shrink starts at duration - shrink: 0.5 s.
    const auto waits = Of(command_kind_t::wait);
    ASSERT_EQ(waits.size(), 1u);
    // The wait runs beside the growth, not after it: 1.0 - 0.5 = 0.5, where a wait after the
    // growth would be 0.25.
    EXPECT_EQ(waits[0]->seconds, 0.5);
}

TEST_F(LookStepsTest, ADarkeningHoldsItsLevelForItsDurationThenGoes) {
    auto dark = Row<act::dark_t>();  // level 0.5 by default
    dark.duration = 0.5;
    Push(dark, 0.0);
    Run(0.25);
    EXPECT_FLOAT_EQ(Darkness(), 0.5f);
    // The clock now stands at 0.75 s, past the 0.5 s duration.
    Run(0.5);
    EXPECT_EQ(Darkness(), 0.0f) << "gone after its duration";
}

TEST_F(LookStepsTest, AFullDarkeningLevelRemovesItsSourceAtOnce) {
    auto black = Row<act::dark_t>();
    black.level = 1.0;
    black.duration = 1.0;
    // Puts a darkness in place first, since the check would otherwise read 0 even if the step did
    // nothing. The run then stops far short of the 1.0 s duration, so it is the level that removes
    // it.
    ui.implement().cockpit().set_darkness(0, 0.25f);
    Push(black, 0.0);
    Run(0.125);
    EXPECT_EQ(Darkness(), 0.0f) << "level 1.0 is darkness 0";
}

TEST_F(LookStepsTest, StepsWithNothingToDoPushNothing) {
    auto still = Row<act::passive_anime_t>();  // motion 0
    Push(still, 0.0);
    act::end_regard_t regard;  // no party member among the subjects
    Push(regard, 0.0);
    EXPECT_TRUE(Attached().empty());
    // Makes the third subject a party member; the same step, pushed again, now finds it and turns
    // that unit.
    action.subjects[2].flags = 1;
    Push(regard, 0.0);
    EXPECT_EQ(Of(command_kind_t::look_at).size(), 1u);
    EXPECT_EQ(Of(command_kind_t::look_at)[0]->actor, action.subjects[2].id);
}

}  // namespace
