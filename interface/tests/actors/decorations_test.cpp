// The condition icons' flip-book, the markers and what hides them, and the
// fade effect that hides and shows floor objects.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/actors/fades.h"
#include "interface/actors/patapata_images.h"
#include "interface/tests/actors/decoration_fixture.h"

namespace {

namespace Interface = vessik::Interface;

using DecorationsTest = interface_testing::DecorationTest;

// Builds actors through the fixture, changes their condition icons, marker or fade, lets time run
// with Pass and reads back what shows. The highlight bits and the set of settled marks sit on the
// shared Implement() object, while hides and fade factors belong to single actors and last only as
// long as something holds them. So a test sets the highlight first and then has the marker look at
// it again, and after letting go of a hide or a factor it runs one more Pass before checking. The
// two helpers read a figure's opacity factors without keeping them alive.
TEST_F(DecorationsTest, ConditionIconsCycleInAscendingOrderEveryHalfSecond) {
    const auto actor = Actor(5, /*kind=*/8);
    // The ids come unsorted and with 30 twice; the decoration keeps them ascending and without the
    // duplicate, so three icons take turns, not four.
    actor->set_conditions({30, 12, 30, 7}, {});
    const Interface::conditions_t* icons = actor->conditions();
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->ids(), (std::vector<std::int32_t>{7, 12, 30}));
    std::vector<std::int32_t> shown{icons->shown_id()};
    // Six steps of 0.25 s make 1.5 s, which is three flips at half a second each: 7 to 12, 12 to
    // 30 and 30 back to 7. Only changes are recorded, so the steps between flips add nothing.
    for (int k = 0; k < 6; ++k) {
        Pass(0.25);
        if (shown.back() != icons->shown_id()) shown.push_back(icons->shown_id());
    }
    EXPECT_EQ(shown, (std::vector<std::int32_t>{7, 12, 30, 7}));

    // A list that is not empty reuses the decoration, so `icons` may still be read. The empty list
    // further down removes it, and from there on the pointer must not be followed.
    actor->set_conditions({9}, {});
    EXPECT_EQ(actor->conditions(), icons) << "the decoration is kept";
    EXPECT_EQ(icons->shown_id(), 9);
    Pass(5.0);
    EXPECT_EQ(icons->shown_id(), 9) << "a single icon never flips";

    actor->set_conditions({}, {});
    EXPECT_EQ(actor->conditions(), nullptr);
}

TEST_F(DecorationsTest, MarkersShowByTypeMarkAndHighlightBit) {
    struct {
        std::int32_t type;
        bool marked;
        std::uint32_t highlight;
        bool shown;
    } const cases[] = {
        {13, false, 0, true},       // always
        {0, true, 0xFF, false},     // no marker
        {2, false, 0x20, true},     // by bit 5
        {2, false, 0x04, false},    //
        {1, false, 0x04, true},     // by bit 2
        {7, false, 0x02, true},     // 7 to 12 by bit 1
        {12, false, 0x100, false},  // only the low byte counts
        {5, true, 0, true},         // marked, nothing hides it: settles
    };
    std::uint32_t unit = 10;
    for (const auto& c : cases) {
        const auto actor = Actor(++unit, c.type);
        actor->marker().marked = c.marked;
        // Set before the refresh, because the marker takes the bits from the object passed to it
        // at that moment.
        Implement().highlight = c.highlight;
        actor->marker().refresh(Implement());
        EXPECT_EQ(actor->marker().shown, c.shown) << "type " << c.type;
    }
    // After eight cases `unit` is 18, the last one. The type 0 case was marked too, but a type
    // without a marker never settles and so never enters the set.
    EXPECT_EQ(Implement().marked().ids(), (std::set<std::uint32_t>{unit}));
}

TEST_F(DecorationsTest, AMarkedMarkerShowsByItsBitWhileHiddenAndSettlesWhenTheHideLapses) {
    const auto actor = Actor(5, /*kind=*/3);
    Interface::marker_t& marker = actor->marker();
    auto hide = std::make_shared<int>(0);
    // The marker does not keep the hide alive: the test's pointer is the owner, and dropping it
    // further down is what ends the hide.
    marker.add_hide(hide);
    std::set<std::uint32_t> marked{5};
    bool flag = false;
    Implement().highlight = 0x10;
    ui_->replace_marks(marked, flag);
    EXPECT_TRUE(marker.marked);
    EXPECT_TRUE(marker.shown) << "by bit 4";
    EXPECT_FALSE(marker.settled);
    Implement().highlight = 0;
    Implement().refresh_markers(flag);
    EXPECT_FALSE(marker.shown);

    hide.reset();
    Pass(1.0 / 60);  // the watcher sees the hide lapse
    EXPECT_TRUE(marker.settled);
    EXPECT_TRUE(marker.shown);
    EXPECT_TRUE(Implement().marked().ids().contains(5));

    // Undoes the settling on both sides, on the marker itself and in the shared set of marked
    // units.
    marker.reset(Implement());
    EXPECT_FALSE(marker.settled);
    EXPECT_FALSE(Implement().marked().ids().contains(5));
}

TEST_F(DecorationsTest, AFadeInReachesOneInHalfASecondAndRemovesItself) {
    auto value = std::make_shared<double>(0.0);
    // The rate is 2.0 per second, so 0.25 s brings the value from 0 to 0.5 and 0.5 s brings it to
    // 1.
    auto fade = std::make_shared<Interface::fadein_t>(value, 2.0);
    vessik::ptr_container::push_weak(core_->advancers(),
                                     std::shared_ptr<vessik::advancer::node_t>(fade));
    // The advancer list holds the fade only weakly, so this list is what keeps it alive once the
    // test lets go, and leaving it is what destroys the fade.
    vessik::suicider::attach(core_->suicide_list(),
                             std::shared_ptr<vessik::suicider::node_t>(fade));
    std::weak_ptr<Interface::fadein_t> watch = fade;
    fade.reset();
    Pass(0.25);
    EXPECT_DOUBLE_EQ(*value, 0.5);
    Pass(0.25);
    EXPECT_EQ(*value, 1.0);
    EXPECT_TRUE(watch.expired());
}

// The fade effect's factor on the actor's figure; 1 when none.
double FigureFactor(const Interface::actor_t& actor) {
    const auto& factors = actor.figure()->raw->opacity_factors;
    // Dead factors are skipped and so count as 1, and a figure without a factor list gives 1 as
    // well. A result of 1 therefore does not prove that no factor is there; LiveFactors tells the
    // two apart.
    double product = 1.0;
    if (factors)
        for (const auto& value : factors->values)
            if (const auto live = value.lock()) product *= *live;
    return product;
}

// How many factors on the actor's figure are alive.
int LiveFactors(const Interface::actor_t& actor) {
    const auto& factors = actor.figure()->raw->opacity_factors;
    int live = 0;
    // Counts the living instead of taking the list's size, since expired entries can still sit in
    // it.
    if (factors)
        for (const auto& value : factors->values) live += !value.expired();
    return live;
}

TEST_F(DecorationsTest, AGradualHideTakesHalfASecondAndKeepsTheMarkerHidden) {
    const auto item = Actor(5, /*kind=*/1, 1, /*fades=*/true);
    item->marker().marked = true;
    item->fade_effect(/*show=*/false, /*at_once=*/false);
    // Starting the hide changes nothing yet; the factor falls by 2 per second only as time passes,
    // to 0.5 after 0.25 s and 0 after 0.5 s.
    EXPECT_EQ(FigureFactor(*item), 1.0);
    Pass(0.25);
    EXPECT_DOUBLE_EQ(FigureFactor(*item), 0.5);
    Pass(0.25);
    EXPECT_EQ(FigureFactor(*item), 0.0);
    Pass(1.0);
    EXPECT_EQ(FigureFactor(*item), 0.0) << "kept hidden";
    // With no highlight bit, only the mark could show this type 1 marker, so its staying hidden is
    // due to the faded object.
    Implement().highlight = 0;
    item->marker().refresh(Implement());
    EXPECT_FALSE(item->marker().shown);

    item->fade_effect(/*show=*/true, /*at_once=*/true);
    Pass(1.0 / 60);  // the watcher sees the factor go
    EXPECT_EQ(FigureFactor(*item), 1.0);
    EXPECT_TRUE(item->marker().shown) << "shown once the object is";

    // A unit ignores hides.
    const auto unit = Actor(6, /*kind=*/8);
    unit->fade_effect(/*show=*/false, /*at_once=*/true);
    // A null factor shows that the hide was never taken up, which an opacity of 1 alone would not.
    EXPECT_EQ(unit->fade_factor(), nullptr);
    EXPECT_EQ(FigureFactor(*unit), 1.0);
}

TEST_F(DecorationsTest, AGradualShowMidHideTurnsBackAndAnImmediateShowLetsTheFadeFinish) {
    const auto item = Actor(5, /*kind=*/1, 1, /*fades=*/true);
    item->fade_effect(false, false);
    Pass(0.2);
    EXPECT_NEAR(FigureFactor(*item), 0.6, 1e-9);
    // The turn starts from the 0.6 reached so far, not from 0: 0.1 s later it is 0.8, and after
    // 0.2 s it is back at 1 and the factor is dropped.
    item->fade_effect(/*show=*/true, /*at_once=*/false);
    Pass(0.1);
    EXPECT_NEAR(FigureFactor(*item), 0.8, 1e-9) << "rising, no longer falling";
    Pass(0.1);
    EXPECT_EQ(LiveFactors(*item), 0) << "the factor left the figure";

    item->fade_effect(false, false);
    Pass(0.2);
    // The actor lets go of its factor at once, but the running fade still holds it. The figure
    // therefore goes on from 0.6 to 0.4 in the next 0.1 s.
    item->fade_effect(/*show=*/true, /*at_once=*/true);
    EXPECT_EQ(item->fade_factor(), nullptr);
    Pass(0.1);
    EXPECT_NEAR(FigureFactor(*item), 0.4, 1e-9) << "the fade-out still runs";
    // Longer than the 0.2 s the fade has left. When it ends, the last holder of the factor is gone
    // and the figure is fully visible, not stuck at 0.
    Pass(0.5);
    EXPECT_EQ(LiveFactors(*item), 0);
}

}  // namespace
