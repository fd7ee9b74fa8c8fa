// The miasma's level from the battle configuration and its chase.
#include <gtest/gtest.h>

#include "interface/hud/cockpit.h"
#include "interface/screen/miasma.h"
#include "interface/tests/hud/party_panels_fixture.h"
#include "ui/image_widgets.h"

namespace {

namespace Interface = vessik::Interface;
using interface_testing::PartyPanelsTest;

// The miasma's opacity is looked up by level in the battle configuration, where record 53 holds
// the count and 55, 58 and 61 hold the fractions of successive levels. A level past the count
// falls back to the last one counted. The cockpit's miasma takes its first level at once and then
// approaches later ones over time unless told to be immediate.
TEST_F(PartyPanelsTest, AMiasmaLevelBeyondTheCountTakesTheLastLevel) {
    Config({{53, data_test::Int(2)},
            {55, data_test::Double(0.2)},
            {58, data_test::Double(0.5)},
            {61, data_test::Double(0.9)}});
    EXPECT_EQ(Interface::miasma_opacity(0), 51);
    // 0.5 x 255 is 127.5, cut down to 127. The 0.9 of the third record is never reached, because
    // the count is 2.
    EXPECT_EQ(Interface::miasma_opacity(1), 127);
    EXPECT_EQ(Interface::miasma_opacity(7), 127) << "two levels configured";
    // The largest unsigned level must not be taken for -1 or wrap round to a low index.
    EXPECT_EQ(Interface::miasma_opacity(0xFFFFFFFFu), 127);
    Config({{53, data_test::Int(0)}, {55, data_test::Double(0.4)}});
    EXPECT_EQ(Interface::miasma_opacity(3), 102) << "no count: level 0";
}

TEST_F(PartyPanelsTest, TheMiasmaJumpsToItsFirstLevelAndChasesTheNext) {
    Config({{53, data_test::Int(2)}, {55, data_test::Double(0.2)}, {58, data_test::Double(0.8)}});
    Cockpit().set_miasma(0, /*immediate=*/false);
    std::shared_ptr<Interface::miasma_t> miasma;
    // The miasma is picked out of the core's nodes by its type.
    for (const auto& node : core_->suicide_list())
        if (auto found = std::dynamic_pointer_cast<Interface::miasma_t>(node)) miasma = found;
    ASSERT_NE(miasma, nullptr);
    Pass(1.0 / 60);
    EXPECT_DOUBLE_EQ(miasma->image().alpha, 51 / 255.0) << "the first level jumps";
    Cockpit().set_miasma(1, false);
    // After a whole second the alpha must lie strictly between the old level, 0.2, and the new
    // one, 0.8 (204 / 255).
    Pass(1.0);
    EXPECT_GT(miasma->image().alpha, 51 / 255.0);
    EXPECT_LT(miasma->image().alpha, 204 / 255.0) << "it chases slowly";
    // The same level asked for again, now immediate, ends the chase without another frame.
    Cockpit().set_miasma(1, /*immediate=*/true);
    EXPECT_DOUBLE_EQ(miasma->image().alpha, 204 / 255.0);
}

}  // namespace
