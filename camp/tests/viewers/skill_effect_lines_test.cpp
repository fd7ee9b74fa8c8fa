/*
 * Checks how one skill effect record reads as a coloured line, and how the lines of a whole skill
 * are merged into balloon content. The first test builds single records in memory through LineOf.
 * The second goes through the tables and an open camp, because it looks skills up by id and adds
 * its lines to the camp's balloon viewer.
 */
#include "camp/viewers/skill_effect_lines.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "camp/core/camp_process.h"
#include "camp/tests/viewers/viewer_fixture.h"
#include "data/records/master_tables.h"

namespace camp_testing {
namespace {

using namespace vessik;

// An effect record: kind, the three flag bytes, the sub-kind, rate, flat
// and outer multiplier.
struct effect_spec_t {
    std::int32_t kind;
    std::array<std::uint8_t, 3> flags;
    std::int32_t sub_kind;
    float rate, flat, outer;
};

std::string LineOf(const effect_spec_t& spec, bool hide_numbers) {
    // The buffer starts zeroed, so fields that a case does not name read as 0. It only has to live
    // until effect_line_text returns, since the line is handed back as a string of its own.
    std::array<std::uint8_t, 88> bytes{};
    std::memcpy(bytes.data() + 28, &spec.kind, 4);
    std::memcpy(bytes.data() + 32, spec.flags.data(), 3);
    std::memcpy(bytes.data() + 40, &spec.sub_kind, 4);
    std::memcpy(bytes.data() + 52, &spec.rate, 4);
    std::memcpy(bytes.data() + 56, &spec.flat, 4);
    std::memcpy(bytes.data() + 60, &spec.outer, 4);
    return camp::effect_line_text(info::skillinf_t(bytes.data()), hide_numbers);
}

class SkillEffectLinesTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        WriteTexts(R"({"0": {"283": "Pre", "285": "S0", "286": "S1", "288": "S3"}})");
    }
};

TEST_F(SkillEffectLinesTest, AnEffectReadsAsItsColouredLabelMultiplierAndFlat) {
    // The colour belongs to the label: sub-kind 1 gives S0 in green, while sub-kind 4 gives S3 in
    // another colour.
    const std::string green = "[3f7f3f]S0[]";
    struct case_t {
        const char* name;
        effect_spec_t effect;
        bool hide;
        std::string expected;
    };
    // A rate of 1.5 reads x150%, or in ratio notation, switched on by 0x80 in the third flag byte,
    // as a plain factor. A rate of exactly 1 is left out beside a flat in mode 0 but kept in mode
    // 1. Hiding numbers shows a neutral x100% or x1 and also drops the flat and the outer
    // multiplier. The bit 0x04 in the third byte puts the prefix in front.
    const case_t cases[] = {
        {"percent", {3, {0, 0, 0}, 1, 1.5f, 0, 1.0f}, false, green + "x150%"},
        {"flat only in mode 0", {3, {0, 0, 0}, 1, 1.0f, 10, 1.0f}, false, green + "+10"},
        {"a falling flat", {3, {0, 0, 0}, 1, 1.0f, -3, 1.0f}, false, green + "-3"},
        {"hidden numbers", {3, {0, 0, 0}, 1, 1.5f, 10, 2.0f}, true, green + "x100%"},
        {"hidden numbers in ratio notation",
         {3, {0, 0, 0x80}, 1, 1.5f, 0, 1.0f},
         true,
         green + "x1"},
        {"ratio notation, six digits",
         {3, {0, 0, 0x80}, 1, 1.25f, 0, 1.0f},
         false,
         green + "x1.25"},
        {"mode 1 keeps its multiplier",
         {3, {0, 0, 0}, 4, 1.0f, 10, 1.0f},
         false,
         "[4020ff]S3[]x100%+10"},
        {"an outer multiplier",
         {3, {0, 0, 0}, 1, 1.5f, 0, 2.0f},
         false,
         "(" + green + "x150%)x200%"},
        {"the prefix",
         {3, {0, 0, 0x04}, 1, 1.5f, 0, 1.0f},
         false,
         "[037251]Pre[]x" + green + "x150%"},
        {"no rate: no label", {3, {0, 0, 0}, 1, 0, 5, 1.0f}, false, "+5"},
        {"kind 2 otherwise", {2, {0, 0, 0}, 0, 1.5f, 0, 1.0f}, false, "[ff4020]S1[]x150%"},
        {"kind 2 hidden by its second byte", {2, {0, 0x08, 0}, 0, 1.5f, 0, 1.0f}, false, ""},
        {"kind 3 of another sub-kind", {3, {0, 0, 0}, 9, 1.5f, 0, 1.0f}, false, ""},
        {"another kind", {5, {0, 0, 0}, 1, 1.5f, 0, 1.0f}, false, ""},
    };
    for (const case_t& c : cases) EXPECT_EQ(LineOf(c.effect, c.hide), c.expected) << c.name;
}

TEST_F(SkillEffectLinesTest, EqualLinesMergeIntoOneWithTheirCount) {
    // 1: a skill whose lines count double; 2: a skill that borrows the
    // lines of 3 and 4, which are equal.
    const std::string effect = "effect_kind 3\nparam[2] 1\nweight[0] 1.5\nweight[2] 1\n";
    // Each skill 0x1000000N is paired with effect records under 0x1080000N. Skill 2 has no line of
    // its own: its kinds 84 and 86 name skills 3 and 4 in param[0]. In the shared effect, param[2]
    // is the sub-kind, weight[0] the rate and weight[2] the outer multiplier, the same values as
    // the "percent" case above.
    WriteTable("btSkill",
               "record\nid 0x10000001\nflag_bytes[6] 0x80\n"
               "record\nid 0x10800001\n" +
                   effect +
                   "record\nid 0x10000002\n"
                   "record\nid 0x10800002\neffect_kind 84\nparam[0] 0x10000003\n"
                   "record\nid 0x10800002\neffect_kind 86\nparam[0] 0x10000004\n"
                   "record\nid 0x10000003\nrecord\nid 0x10800003\n" +
                   effect + "record\nid 0x10000004\nrecord\nid 0x10800004\n" + effect);
    ASSERT_TRUE(camp::open_camp(std::make_shared<test_facility_t>(true, false)));
    camp::balloon_viewer_t& viewer = *System()->balloon_viewer;
    const std::string merged = "([3f7f3f]S0[]x150%)x2";
    // Both skills must end in the same text by different ways: skill 1 has one line doubled by its
    // flag, skill 2 has two equal lines that are counted together.
    for (const std::int32_t skill : {0x10000001, 0x10000002}) {
        // A fresh content for each skill keeps the part count below from including the previous
        // skill's line.
        const auto content = viewer.open_content();
        camp::skill_effect_lines(viewer, content, info::skillinf_by_id(skill), false);
        ASSERT_EQ(content.content->parts.size(), 1u) << std::hex << skill;
        // The cast throws if the part is not a text, which fails the test before its fields are
        // read.
        const auto& part =
            dynamic_cast<const camp::balloon_viewer_t::text_part_t&>(*content.content->parts[0]);
        EXPECT_EQ(part.text.c_str(), merged) << std::hex << skill;
        EXPECT_EQ(part.align, 1);
        EXPECT_EQ(part.x, 89);
        EXPECT_EQ(part.row, 1);
    }
}

}  // namespace
}  // namespace camp_testing
