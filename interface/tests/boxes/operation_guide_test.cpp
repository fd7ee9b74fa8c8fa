// The operation table's layout and the guide list's fades, stepped on a test
// clock without a device.
#include "interface/boxes/operation_guide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace Interface = vessik::Interface;
// Stands for "no ratio given". The table then uses its default of 55 percent, whereas 0 is a real
// ratio and puts it at the top edge.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The guides live in a list shared by the whole program, so it is emptied before and after each
// test. Otherwise index 0 could be a guide left over from another test.
class OperationGuideTest : public ::testing::Test {
protected:
    void SetUp() override { Interface::release_operation_guides(); }
    void TearDown() override { Interface::release_operation_guides(); }
    static Interface::manual_draw_t& Guide(std::size_t index) {
        return *Interface::operation_guides().at(index);
    }
};

TEST_F(OperationGuideTest, TheTableSitsCentredAtItsRatioOfTheFreeHeight) {
    Interface::set_operation_guide(true, kNaN, 0.0);
    // The table is centred across the screen: (1280 - 1136) / 2 = 72. Down the screen it takes its
    // share of what is left: (720 - 560) x 0.55 = 88.
    const Interface::manual_draw_t& guide = Guide(0);
    // 200 + 3 x 312 wide, 14 rows of 40 high, in a 1280 x 720 screen.
    EXPECT_EQ(guide.table_w, 1136.0f);
    EXPECT_EQ(guide.table_h, 560.0f);
    EXPECT_EQ(guide.x0, 72.0f);
    EXPECT_EQ(guide.y0, 88.0f) << "55 percent of the 160 free pixels";
    EXPECT_EQ(guide.alpha, 1.0) << "no fade shows it at once";
    Interface::set_operation_guide(true, 0.0f, 0.0);
    EXPECT_EQ(Guide(1).y0, 0.0f);
    EXPECT_EQ(Guide(1).y1, 560.0f);
}

TEST_F(OperationGuideTest, QuadsOutlineAndSeparatorsFollowTheGrid) {
    Interface::set_operation_guide(true, 0.0f, 0.0);
    const Interface::manual_draw_t& guide = Guide(0);
    // Three quads with four vertices and six indices each. Vertices 0, 4 and 8 are therefore the
    // first corners of the three, and the third quad begins after the 200 wide name column.
    ASSERT_EQ(guide.quad_vertices.size(), 12u);
    ASSERT_EQ(guide.quad_indices.size(), 18u);
    EXPECT_EQ(guide.quad_vertices[0].colour, 0xb300000eu);
    EXPECT_EQ(guide.quad_vertices[4].colour, 0xb3113172u);
    EXPECT_EQ(guide.quad_vertices[8].colour, 0xb3222121u);
    EXPECT_EQ(guide.quad_vertices[8].x, guide.x0 + 200.0f);
    EXPECT_EQ(guide.outline.size(), 5u);
    ASSERT_EQ(guide.column_separators.size(), 6u) << "three columns, two points each";
    EXPECT_EQ(guide.column_separators[1].y, guide.y1);
    // Neighbouring separators run in opposite directions, so the end of one and the start of the
    // next share the same y.
    EXPECT_EQ(guide.column_separators[2].y, guide.y1) << "a zig-zag";
    EXPECT_EQ(guide.row_separators.size(), 26u) << "13 lines between 14 rows";
}

TEST_F(OperationGuideTest, AFadeRunsOnTheClockAndFiveTimesAsFastWhileSkipIsHeld) {
    for (const bool skip : {false, true}) {
        Interface::release_operation_guides();
        Interface::set_operation_guide(true, kNaN, 0.5);
        Interface::manual_draw_t& guide = Guide(0);
        EXPECT_EQ(guide.alpha, 0.0);
        EXPECT_EQ(guide.quad_vertices[0].colour >> 24, 0u);
        // The first step only sets the start of the fade's clock; the times that follow count from
        // it.
        EXPECT_FALSE(guide.step(0.0, skip));
        // Skip makes the fade five times as fast, so 0.5 becomes 0.1. The step in between falls
        // short of the end either way: 0.0625 x 5 = 0.3125 and 0.25 are both below 0.5.
        const double full_at = skip ? 0.1 : 0.5;
        EXPECT_FALSE(guide.step(skip ? 0.0625 : 0.25, skip));
        EXPECT_LT(guide.alpha, 1.0) << skip;
        // A completed fade-in still returns false. True is kept for a guide that has finished
        // hiding and can leave the list.
        EXPECT_FALSE(guide.step(full_at, skip));
        EXPECT_EQ(guide.alpha, 1.0) << skip;
        EXPECT_FALSE(guide.fading);
        EXPECT_EQ(guide.quad_vertices[0].colour, 0xb300000eu);
        EXPECT_EQ(guide.line_colour, 0xffffffffu);
    }
}

TEST_F(OperationGuideTest, HidingWithoutAFadeEndsAtTheNextStepAndANewGuideFadesIn) {
    Interface::set_operation_guide(true, kNaN, 0.0);
    EXPECT_TRUE(Interface::is_operation_guide());
    Interface::set_operation_guide(false, kNaN, 0.0);
    EXPECT_FALSE(Interface::is_operation_guide());
    EXPECT_EQ(Guide(0).alpha, 0.0);
    // Hiding sets alpha to 0 at once, but the guide stays in the list until it is stepped. Calling
    // step directly only reports the end; step_operation_guides is what takes the guide out.
    EXPECT_TRUE(Guide(0).step(1.0, false)) << "finished";
    Interface::step_operation_guides(2.0);
    EXPECT_TRUE(Interface::operation_guides().empty());

    Interface::set_operation_guide(true, kNaN, 0.0);
    // Showing a second guide turns the first one to hiding, with the same fade of 1.0. Both stay
    // in the list meanwhile, the older one at index 0.
    Interface::set_operation_guide(true, kNaN, 1.0);
    ASSERT_EQ(Interface::operation_guides().size(), 2u);
    EXPECT_FALSE(Guide(0).showing);
    EXPECT_TRUE(Guide(0).fading) << "the old one fades out";
    EXPECT_TRUE(Guide(1).showing);
    // The old guide's clock starts at this step, at 5.0. At 5.5 half of the fade has passed and
    // alpha is 0.5, and at 6.0 it has ended, so step returns true.
    EXPECT_FALSE(Guide(0).step(5.0, false));
    EXPECT_FALSE(Guide(0).step(5.5, false));
    EXPECT_NEAR(Guide(0).alpha, 0.5, 1e-9);
    EXPECT_TRUE(Guide(0).step(6.0, false));
}

}  // namespace
