/*
 * Builds a small world of one valet, its skills and youkon levels, and checks the balloon page
 * made from it, the skill list and the delayed request for its figure. The page tests ask the
 * balloon viewer for an entry and look its texts up by row and x through At. Several tests also
 * confirm that showing a hypothetical state leaves the stored record alone. The tables, texts and
 * record are set up before the camp opens.
 */
#include "camp/viewers/valet_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "camp/core/camp_process.h"
#include "camp/tests/viewers/viewer_fixture.h"
#include "camp/viewers/balloon_viewer.h"
#include "data/records/valet_records.h"
#include "data/save/data_store.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::balloon_viewer_t;

// The tables below write this id in decimal, as 16777232; likewise skill 268435457 is 0x10000001.
constexpr std::int32_t kValet = 0x01000010;

class ValetEntryTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        // Holders are looked up by race and can outlast a test, so they are reset on both sides to
        // keep one test from finding another's.
        camp::reset_figure_holders_for_testing();
        // The fourth entry of skill B's name is the short form that appears in brackets behind A,
        // as in "Aname(Bb)".
        WriteTexts(R"({"0": {"4": ">", "17": "??", "101": "locked", "144": "Y", "196": "A",
                             "197": "B", "198": "C", "199": "D"},
                       "1": {"268435457": "Aname", "268435458": ["Bname", "", "", "Bb"],
                             "268435460": "Dname", "268435462": "Fname"}})");
        // Stats 10, 20, 30, 40 without growth; every level of youkon value 2
        // adds 2 to stat 1.
        WriteTable("btUnit",
                   "record\nid 16777232\nkind 1\nbase_stat[0] 10\nbase_stat[1] 20\n"
                   "base_stat[2] 30\nbase_stat[3] 40\n");
        std::string youkon;
        // The ids run from 0x2C010201 to 0x2C010205, one for each level. Five levels add 5 * 2 =
        // 10 to stat 1, which takes it from 20 to 30.
        for (int level = 1; level <= 5; ++level)
            youkon += "record\nid " + std::to_string(0x2C010200 + level) +
                      "\nkind 1\nparam[0] 1\namount[0] 2\n";
        // The valet lists the names its passives cover: its own passive
        // covers skill B.
        WriteTable("btPassive", youkon + "record\nid 16777232\nkind 7\nsource_id 268435458\n");
        // Skill A is the one with the flag, and in the list below its text is the one that carries
        // the covered name.
        WriteTable("btSkill",
                   "record\nid 268435457\nflag_bytes[8] 0x80\n"
                   "record\nid 268435458\nrecord\nid 268435460\n");
        WriteTable("btMaster",
                   "record\nid 16777232\n"
                   "learn_skill[0] 268435457\nlearn_from[0] 1\nlearn_to[0] 100\n"
                   "learn_skill[1] 268435458\nlearn_from[1] 1\nlearn_to[1] 100\n"
                   "learn_skill[2] 268435460\nlearn_from[2] 10\nlearn_to[2] 100\n"
                   // A skill the skill table lacks.
                   "learn_skill[3] 268435462\nlearn_from[3] 1\nlearn_to[3] 100\n");
        // Makes the record that later tests fetch with find_valet and dereference without a check.
        data::valet_entry(kValet, 5);
        ASSERT_TRUE(camp::open_camp(std::make_shared<test_facility_t>(true, false)));
    }
    void TearDown() override {
        camp::reset_figure_holders_for_testing();
        ViewerTest::TearDown();
    }
    balloon_viewer_t& Viewer() { return *System()->balloon_viewer; }

    // The text parts at a row and x.
    static std::vector<std::string> At(const balloon_viewer_t::handle_t& handle, int row,
                                       double x) {
        // Parts that are not texts are passed over. The columns asked for, such as 27.5, are exact
        // in binary, so == is enough to match them.
        std::vector<std::string> texts;
        for (const auto& part : handle.content->parts)
            if (auto* text = dynamic_cast<const balloon_viewer_t::text_part_t*>(part.get()))
                if (text->row == row && text->x == x) texts.push_back(text->text.c_str());
        return texts;
    }
};

TEST_F(ValetEntryTest, AnUnknownValetGivesAnEmptyHandle) {
    const auto entry = Viewer().show_valet_plain(0x01000099);
    // Both members are null for an unknown id, so a caller has to check content before reading its
    // parts.
    EXPECT_EQ(entry.holder, nullptr);
    EXPECT_EQ(entry.content, nullptr);
}

TEST_F(ValetEntryTest, AYoukonChangeColoursOnlyTheStatsItRaises) {
    // The array has one change for each youkon value, and only the one at index 2 is set, to 5
    // levels. The stats take rows 1, 5, 9 and 13, with the present value at x 27, the arrow at
    // 27.5 and the value after the change at 34.
    const std::array<std::int32_t, 4> changes{0, 0, 5, 0};
    const auto entry = Viewer().show_valet_youkon_change(kValet, changes.data(), 2, 5);
    const std::string blue = "[3f7fff]";
    EXPECT_EQ(At(entry, 1, 27.0), std::vector<std::string>{"10"}) << "stat 0 now";
    EXPECT_EQ(At(entry, 5, 34.0), std::vector<std::string>{blue + "30"}) << "stat 1 after";
    EXPECT_EQ(At(entry, 5, 27.5), std::vector<std::string>{blue + ">"});
    EXPECT_EQ(At(entry, 1, 34.0), std::vector<std::string>{"10"}) << "stat 0 uncoloured";
    EXPECT_EQ(At(entry, 9, 34.0), std::vector<std::string>{"30"});
    EXPECT_EQ(At(entry, 13, 34.0), std::vector<std::string>{"40"});
    EXPECT_EQ(At(entry, 1, 89), std::vector<std::string>{blue + "5[] / 50"}) << "the total";
    EXPECT_EQ(data::valet_youkon(kValet, 2), 0) << "the record is as it was";
}

TEST_F(ValetEntryTest, InsideTheBuildUpMenuThePageReadsTheValetAtItsPeak) {
    // Levels begin at 0, 0, 100, 300, 600, 1000, 1500, 2100 experience; the
    // valet once reached 2100 (level 7) and stands at 1000 (level 5).
    std::string levels;
    // The list starts with two zeros so that the position in it equals the level: 1000 is at
    // position 5 and 2100 at position 7.
    for (const int exp : {0, 0, 100, 300, 600, 1000, 1500, 2100})
        levels += "record\nexp " + std::to_string(exp) + "\n";
    WriteTable("btLevel", levels);
    data::valet_record_t& record = *data::find_valet(kValet);
    // The peak has to be noted while the experience is still 2100; lowering it first would note
    // 1000 and level 5.
    record.experience = 2100;
    data::note_valet_peak(kValet);
    record.experience = 1000;
    record.level = 5;

    struct Case {
        const char* name;
        bool flag_alive;
        bool flag_value;
        std::string before, now;
    };
    // Only a menu that is present with its flag set shows the peak level 7; the level before stays
    // 5 in each case.
    const Case cases[] = {
        {"no build-up menu", false, false, "5", "5"},
        {"a build-up menu whose flag is set", true, true, "5", "7"},
        {"a build-up menu whose flag is cleared", true, false, "5", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto flag = std::make_shared<bool>(c.flag_value);
        if (c.flag_alive) camp::buildup_flags().push_back(flag);
        const auto entry = Viewer().show_valet_plain(kValet);
        EXPECT_EQ(At(entry, 5, 15), std::vector<std::string>{c.before}) << "the level before";
        EXPECT_EQ(At(entry, 9, 15), std::vector<std::string>{c.now}) << "the level shown";
        // Emptied before the next case, which would otherwise still see this menu's flag.
        camp::buildup_flags().clear();
        EXPECT_EQ(record.level, 5) << "the record is as it was";
        EXPECT_EQ(record.experience, 1000);
    }
}

TEST_F(ValetEntryTest, ChangesSummingToNothingColourTheTotalByTheChange) {
    // The sum 3 - 3 = 0 gives no direction, so the colour of the total comes from the last
    // argument, -3, and is red.
    const std::array<std::int32_t, 4> changes{0, 3, -3, 0};
    const auto entry = Viewer().show_valet_youkon_change(kValet, changes.data(), 2, -3);
    EXPECT_EQ(At(entry, 1, 89), std::vector<std::string>{"[ff3f3f]0[] / 50"});
}

TEST_F(ValetEntryTest, TheSkillListLeavesOutCoveredSkillsAndMarksNewOnes) {
    const data::valet_record_t& record = *data::find_valet(kValet);
    // The leading + or - stands for unlocked or not, so one string checks both the text and the
    // state.
    const auto texts = [&](std::int32_t level) {
        std::vector<std::string> out;
        for (const auto& skill : camp::valet_skill_list(kValet, record, level, 0, "<new>"))
            out.push_back((skill.unlocked ? "+" : "-") + skill.text);
        return out;
    };
    // D is learned from level 10, so at 5 its name is replaced by the locked text. F has a name
    // but no skill record and is listed all the same.
    EXPECT_EQ(texts(5), (std::vector<std::string>{"+Aname(Bb)", "-locked", "+Fname"}))
        << "B is covered by the valet's passive and D is not held yet";
    // At level 12 D is open and gets the mark, while A and F, learned from level 1, go without it.
    EXPECT_EQ(texts(12), (std::vector<std::string>{"+Aname(Bb)", "+<new>Dname", "+Fname"}));
}

TEST_F(ValetEntryTest, TheFigureWaitsUntilRequestsStopForTheRepeatInterval) {
    // The wait is longer than one frame of 0.1 and over after two. The second request comes after
    // the first frame, so after the next one 0.2 has passed since the first request but only 0.1
    // since the second, and nothing is requested yet. One more frame completes the wait.
    const auto first = camp::show_figure(*System(), kValet);
    Frame(0.1);
    const auto second = camp::show_figure(*System(), kValet);
    EXPECT_EQ(first, second) << "one holder per race";
    Frame(0.1);
    EXPECT_FALSE(first->requested) << "the second request started the wait again";
    Frame(0.1);
    EXPECT_TRUE(first->requested);
    EXPECT_EQ(first->figure, nullptr) << "no figure layer yet";
}

}  // namespace
}  // namespace camp_testing
