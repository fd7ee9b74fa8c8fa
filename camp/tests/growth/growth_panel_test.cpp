// The youkon and youriki panels' lines and the growth report's text.
#include "camp/growth/growth_panel.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "camp/growth/growth_report.h"
#include "camp/tests/growth/growth_fixture.h"
#include "data/records/valet_records.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::growth_panel_t;

constexpr std::int32_t kA = 0x01000010;
// The tables and texts below write these ids in decimal: kA is 16777232 and kSkill is 268435457.
constexpr std::int32_t kSkill = 0x10000001;

class GrowthPanelTest : public GrowthTest {
protected:
    void SetUp() override {
        GrowthTest::SetUp();
        // Levels 1 to 10 of youkon kind 1 have descriptions (variant 1).
        std::string levels;
        // Each description is a pair of strings, and the second one, such as "L10" for level 10,
        // is what the panel's third cell shows.
        for (int level = 1; level <= 10; ++level)
            levels += ", \"" + std::to_string(0x2C010100 + level) + "\": [\"\", \"L" +
                      std::to_string(level) + "\"]";
        WriteTexts(R"({"0": {"145": "Lv", "151": "%s youkon", "286": "Red", "59": "Youriki",
                             "166": "%s levelled", "167": "%s ranked up", "168": "Level %d",
                             "170": "Learnt %s"},
                       "1": {"16777232": "A", "268435457": "Blaze")" +
                   levels + "}}");
        // Skill kSkill comes with youriki rank 1.
        WriteTable("btUnit", "record\nid 16777232\nkind 1\n");
        WriteTable("btSkill", "record\nid 268435457\n");
        // The learn_to value of 1 ties the skill to rank 1, which is how the rank report at the
        // end finds something learnt.
        WriteTable("btMaster",
                   "record\nid 16777232\n"
                   "learn_skill[0] 268435457\nlearn_from[0] 32767\nlearn_to[0] 1\n");
    }
    // One colour per line from the top, so the heading's colour comes first and index n is the nth
    // level below it.
    static std::vector<std::uint32_t> Colours(const growth_panel_t& panel) {
        std::vector<std::uint32_t> colours;
        for (const auto& line : panel.lines) colours.push_back(line.colour);
        return colours;
    }
};

TEST_F(GrowthPanelTest, WithoutTheLevelCountOneKindShowsOnlyItsHeading) {
    // The largest id given is 185, so the configuration ends before 186, which holds the level
    // count.
    Config({{185, 999}});
    Valet(kA, 1, {0, 3, 0, 0});
    const growth_panel_t panel = camp::youkon_panel_lines(kA, 1, nullptr, 0, 1.0);
    ASSERT_EQ(panel.lines.size(), 1u);
    EXPECT_EQ(panel.lines[0].cells[1].text, "Red youkon");
    EXPECT_EQ(panel.lines[0].colour, growth_panel_t::kHeadingColour);
}

TEST_F(GrowthPanelTest, OneKindMarksTheLevelAStepGainsOrLoses) {
    // Six levels, so the panel has a heading and six lines.
    Config({{186, 6}});
    Valet(kA, 1, {0, 3, 0, 0});
    // No pending changes: the record's 3 is the value after the step. A step up therefore marks
    // level 3 blue as the one just gained, and a step down marks level 4 red as the one just lost.
    const std::array<std::int32_t, 4> none{};
    const std::uint32_t k = growth_panel_t::kBlack, g = growth_panel_t::kGrey,
                        b = growth_panel_t::kBlue, r = growth_panel_t::kRed,
                        h = growth_panel_t::kHeadingColour;
    EXPECT_EQ(Colours(camp::youkon_panel_lines(kA, 1, none.data(), 1, 1.0)),
              (std::vector<std::uint32_t>{h, k, k, b, g, g, g}));
    EXPECT_EQ(Colours(camp::youkon_panel_lines(kA, 1, none.data(), -1, 1.0)),
              (std::vector<std::uint32_t>{h, k, k, k, r, g, g}));
}

TEST_F(GrowthPanelTest, APreviewTakingFiveLevelsMarksThoseFiveRed) {
    Config({{186, 50}});
    Valet(kA, 1, {0, 10, 0, 0});
    // Here the record still holds the old value of 10 and the change is a preview: 10 - 5 leaves
    // levels 1 to 5 black and turns 6 to 10 red.
    const std::array<std::int32_t, 4> changes{0, -5, 0, 0};
    const growth_panel_t panel = camp::youkon_panel_lines(kA, 4, changes.data(), -1, 1.0);
    const std::uint32_t k = growth_panel_t::kBlack, r = growth_panel_t::kRed,
                        h = growth_panel_t::kHeadingColour;
    EXPECT_EQ(Colours(panel), (std::vector<std::uint32_t>{h, k, k, k, k, k, r, r, r, r, r}));
    EXPECT_EQ(panel.lines[1].cells[0].text, "Lv");
    EXPECT_EQ(panel.lines[10].cells[2].text, "L10");
}

TEST_F(GrowthPanelTest, AValetWithoutARecordHasNoYourikiPanel) {
    // Ranks are configured, so the missing valet record is what leaves the panel empty.
    Config({{196, 3}});
    EXPECT_TRUE(camp::youriki_panel_lines(kA, 0, 1.0).lines.empty());
    EXPECT_EQ(camp::make_youriki_panel(kA, 0), nullptr);
}

TEST_F(GrowthPanelTest, AStepThatChangesNothingReportableShowsNoBoxAndGoesOnAtOnce) {
    Valet(kA, 1);
    // The snapshot keeps the state before a step, and growth_report compares the valet with it.
    // Nothing changes in between here, so the report returns false and runs the callback itself.
    camp::growth_snapshot_t before(kA);
    int calls = 0;
    EXPECT_FALSE(camp::growth_report(before, [&calls] { ++calls; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(boxes_.notices.empty());
}

TEST_F(GrowthPanelTest, ARankWithASkillReportsTheRankABlankLineAndTheSkill) {
    Config({{196, 3}, {197, 10}});
    Valet(kA, 1);
    // Has to be taken before the rank is set, or the report would find no difference.
    camp::growth_snapshot_t before(kA);
    data::set_valet_youriki_rank(kA, 1);
    int calls = 0;
    EXPECT_TRUE(camp::growth_report(before, [&calls] { ++calls; }));
    EXPECT_EQ(boxes_.notices, std::vector<std::string>{"A ranked up\n\nLearnt Blaze\n"});
    // With a box on screen the callback waits, and it runs once when the box closes.
    EXPECT_EQ(calls, 0);
    boxes_.Close();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace camp_testing
