// The skill, devil and summon lists over a battle's fake interface (and
// the camp's own answers): rows, their texts and keys, and what deciding
// a skill opens or does.
#include "camp/actions/skill_menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "camp/actions/item_use_menus.h"
#include "camp/actions/summon_menu.h"
#include "camp/facilities/facilitator.h"
#include "camp/facilities/opening.h"
#include "camp/menus/command_menu.h"
#include "camp/tests/actions/item_actions_fixture.h"
#include "data/rules/game_mode.h"
#include "data/tests/fake_io.h"
#include "script/script_variables.h"

namespace camp_testing {
namespace {

using namespace vessik;
using data_test::Record;

constexpr std::int32_t kPlain = 0x10000002;
constexpr std::int32_t kNoNumber = 0x10000003;  // byte 4 = 127
constexpr std::int32_t kAnySkill = 0x10000004;  // byte 84 bit 7
constexpr std::int32_t kSummon = camp::skill_menu_t::kSummonSkill;
constexpr std::int32_t kFood = camp::food2sweets_menu_t::kSkill;
constexpr std::int32_t kFox = 0x01000106;
constexpr std::int32_t kImp = 0x01000160;
constexpr std::int32_t kPixie = 0x01000161;

// A battle's interface with a skill list and a radar holder it watches.
class skills_io_t : public data_testing::fake_io_t {
public:
    // Each entry points into ids instead of holding a copy. The loop variable must stay a
    // reference, or the pointers would dangle after each pass, and ids must not be changed while
    // entries are still in use.
    std::vector<vessik::camp::skill_entry_t> skill_entries() override {
        std::vector<vessik::camp::skill_entry_t> entries;
        for (const std::int32_t& id : ids) entries.push_back({&id, 0, 0});
        return entries;
    }
    std::shared_ptr<const void> squeeze_youkai() override {
        // The caller gets the only owning pointer and the fake keeps a weak one, so radar expires
        // at the moment the list lets go of its holder.
        auto holder = std::make_shared<int>(0);
        radar = holder;
        return holder;
    }
    bool is_known(const skill_t&) override { return known; }
    // Keeps the ranges of the record each preview was asked for.
    vessik::camp::display_request_t targets(const skill_t& use) override {
        // The ranges are copied out as numbers, since the record passed in may be a changed copy
        // that does not outlive the call. The base class still gives the answer.
        ranges.emplace_back(use.area_range_id(), use.target_range_id());
        return fake_io_t::targets(use);
    }
    bool is_unit_alive(std::int32_t unit) override { return unit == on_floor; }
    // A unit already on the floor cannot be summoned again, and clearing known refuses every unit.
    bool can_summon(std::int32_t unit) override { return known && unit != on_floor; }

    std::vector<std::int32_t> ids;
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;  // (area, target)
    std::weak_ptr<const void> radar;
    bool known = true;
    std::int32_t on_floor = 0;
};

class SkillMenusTest : public ItemActionsTest {
protected:
    void SetUp() override {
        ItemActionsTest::SetUp();
        std::string skills = Skill(kPlain, 7).bytes() + Skill(kNoNumber, 127).bytes() +
                             Skill(kAnySkill, 3).U8(84, 0x80).bytes() + Skill(kSummon, 0).bytes() +
                             Skill(kFood, 0).bytes();
        AddTable("btSkill", 88, skills);
        // Two difficulties, with ids 1 and 2. Only the second has bit 0x02 at offset 192, the flag
        // that waives skill costs.
        AddTable("btDifficulty", 196,
                 Record(196).I32(0, 1).bytes() + Record(196).I32(0, 2).I32(192, 0x02).bytes());
        WriteTexts(R"({"0": {"126": "Lv%d", "164": "--"}})");
        // The deleter does nothing because battle_ is a member of the fixture and must not be
        // deleted through the pointer. Menus and test share this one object, so changes to battle_
        // reach the next list that opens.
        io_ = std::shared_ptr<skills_io_t>(&battle_, [](auto*) {});
    }
    void TearDown() override {
        // The script variable and the current difficulty live outside the fixture object, so both
        // are put back here, or a test that picks difficulty 2 could waive the costs in a later
        // one.
        SetScriptVar("Difficulty", 0);
        info::reset_current_difficulty();
        ItemActionsTest::TearDown();
    }
    static Record Skill(std::int32_t id, std::int8_t number) {
        // The number goes into byte 4 as a raw byte. 7 is shown as a cost, while 127 makes the row
        // show the text "--".
        Record record(88);
        record.I32(0, id).U8(4, static_cast<std::uint8_t>(number));
        return record;
    }
    void AddTable(const std::string& name, std::uint32_t size, const std::string& records) {
        const std::string file = data_test::Fld1(size, records);
        AddFile("data\\" + name + ".dat", std::vector<std::uint8_t>(file.begin(), file.end()));
        // Drops the tables already loaded, so the next lookup reads the file just added. A test
        // that replaces btSkill after SetUp depends on this.
        info::unload_master_tables();
    }
    void OpenBattleCamp() { ASSERT_FALSE(camp::make_shortcut_facility(io_, 1, 0).expired()); }
    static camp::itemlike_menu_t& List() {
        auto* list = dynamic_cast<camp::itemlike_menu_t*>(Newest().get());
        // ASSERT macros work only in functions that return void, so the check here is an EXPECT.
        // The newest menu has to be an itemlike list when this is called.
        EXPECT_NE(list, nullptr);
        return *list;
    }

    skills_io_t battle_;
    std::shared_ptr<skills_io_t> io_;
};

TEST_F(SkillMenusTest, TheSkillListShowsAtMostFifteenRowsAndACloseRowOutsideABattle) {
    struct case_t {
        const char* name;
        bool in_battle;
        std::size_t skills;
        std::int32_t rows;
    };
    for (const case_t& c : {case_t{"20 skills", true, 20, 15}, case_t{"5 in the camp", false, 5, 6},
                            case_t{"5 in a battle", true, 5, 5}}) {
        SCOPED_TRACE(c.name);
        battle_.battle = c.in_battle;
        // The same id is repeated, as rows are made per entry and not per distinct skill.
        battle_.ids.assign(c.skills, kPlain);
        OpenBattleCamp();
        Decide(camp::skill_menu_t::kCommand);
        // The cap limits what is visible, not what is listed: 20 skills show 15 rows but Rows()
        // still has 20. Outside a battle the close row counts too, so 5 skills give 6.
        EXPECT_EQ(List().plugin().visible_rows(), c.rows);
        EXPECT_EQ(Rows().size(), c.skills);
        CloseCamp();
    }
}

TEST_F(SkillMenusTest, ASkillShowsItsCostKeyAndUse) {
    battle_.ids = {kPlain, kNoNumber, kAnySkill};
    OpenBattleCamp();
    Decide(camp::skill_menu_t::kCommand);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    // The cost is padded to four characters, so 7 becomes three spaces and the digit.
    EXPECT_EQ(rows[0]->right_text(), "   7");
    EXPECT_EQ(rows[1]->right_text(), "--");
    EXPECT_EQ(rows[0]->shortcut_key(), (std::pair<std::int32_t, std::int32_t>{kPlain, 0}));
    // The flag in byte 84 makes the row offer the common skill shortcut instead of its own id.
    EXPECT_EQ(rows[2]->shortcut_key(),
              (std::pair<std::int32_t, std::int32_t>{camp::skill_menu_t::kSkillShortcut, 0}));
    CloseCamp();

    // A difficulty that waives the costs shows them all as 0.
    SetScriptVar("Difficulty", 2);
    OpenBattleCamp();
    Decide(camp::skill_menu_t::kCommand);
    rows = Rows();
    // This covers the skill numbered 127 as well: with the costs waived it shows 0, not "--".
    for (const auto* row : rows) EXPECT_EQ(row->right_text(), "   0");
    CloseCamp();
    SetScriptVar("Difficulty", 1);
    OpenBattleCamp();
    Decide(camp::skill_menu_t::kCommand);
    EXPECT_EQ(Rows()[0]->right_text(), "   7") << "the flag clear";
}

TEST_F(SkillMenusTest, InTheCampAnOrdinarySkillIsGreyAndTheDevilListIsEmpty) {
    ASSERT_TRUE(camp::open_camp(camp::make_camp(0)));
    camp::skill_menu_t::data_t row(*Newest()->system, kPlain, info::skillinf_by_id(kPlain), false,
                                   false);
    EXPECT_FALSE(row.enabled()) << "the camp knows no skill";

    // The list is opened directly over the newest menu, without going through a command. Rows()
    // holds only item rows, so it is empty while Codes() still reports the two extra rows.
    ASSERT_TRUE(camp::make_itemlike_menu(
        *Newest(), std::make_unique<camp::devil_menu_t::plugin_t>(*Newest()->system, -1)));
    EXPECT_TRUE(Rows().empty());
    std::vector<std::int64_t> codes = Codes();
    EXPECT_EQ(codes, (std::vector<std::int64_t>{camp::itemlike_menu_t::kEmptyRow,
                                                camp::itemlike_menu_t::kCloseRow}))
        << "the empty-list row and the close row";
}

TEST_F(SkillMenusTest, TheSummoningSkillListsTheGainedCompanionsWhileTheRadarShows) {
    data::sections().dvalet.get()[kFox] = {};
    data::sections().dvalet.get()[kImp] = {};
    // A record with flag 1 stands for a companion not yet gained, and the list leaves it out. The
    // default records of the fox and the imp are listed.
    data::valet_record_t pending;
    pending.flag = 1;
    data::sections().dvalet.get()[kPixie] = pending;
    battle_.ids = {kSummon, kFood};
    battle_.on_floor = kImp;
    OpenBattleCamp();
    Decide(camp::skill_menu_t::kCommand);
    DecideItem(0);
    // The type of the newest list's plugin tells which list the decided skill opened.
    auto* plugin = dynamic_cast<camp::summon2_menu_t::plugin_t*>(&List().plugin());
    ASSERT_NE(plugin, nullptr) << "the summon list opened";
    EXPECT_FALSE(battle_.radar.expired()) << "the radar shows";
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u) << "the pixie is not gained";
    EXPECT_TRUE(rows[0]->enabled());
    EXPECT_EQ(rows[1]->text_colour(rows[1]->enabled()), 0xFFFFFF00u) << "the imp is on the floor";
    EXPECT_EQ(rows[0]->right_text(), "Lv1");
    CloseNewest();
    EXPECT_TRUE(battle_.radar.expired()) << "gone with the list";

    // With the summon list closed, the skill list is the newest again, and its row 1 is the food
    // skill.
    DecideItem(1);
    EXPECT_NE(dynamic_cast<camp::food2sweets_menu_t::plugin_t*>(&List().plugin()), nullptr);
}

TEST_F(SkillMenusTest, InTheCampEverySummonRowIsGrey) {
    data::sections().dvalet.get()[kFox] = {};
    // This camp is made without battle_, so the fake's can_summon has no say and the camp's own
    // answers make the row grey.
    ASSERT_TRUE(camp::open_camp(camp::make_camp(0)));
    ASSERT_TRUE(
        camp::make_itemlike_menu(*Newest(), std::make_unique<camp::summon2_menu_t::plugin_t>(
                                                *Newest()->system, info::skillinf_by_id(kSummon))));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0]->enabled());
    EXPECT_EQ(RowDecide(0), camp::result::kNothing);
}

TEST_F(SkillMenusTest, SkillAndRepositioningRowsPreviewWhereTheSkillReaches) {
    constexpr std::int32_t kLine = 0x10000610;       // repositioning in a line
    constexpr std::int32_t kFormation = 0x10000611;  // effect kind 55
    constexpr std::int32_t kArea = 0x22000001;
    constexpr std::int32_t kTarget = 0x22000002;
    constexpr std::int32_t kFormationRange = 0x22000007;
    // Both records carry the same ranges and differ only in the effect at offset 28. With 54 the
    // preview uses the ranges at offsets 12 and 16. With 55 the area comes from offset 32 and the
    // target becomes 0x220000F0.
    const auto repositioning = [&](std::int32_t id, std::int32_t effect) {
        return Skill(id, 0)
            .I32(12, kArea)
            .I32(16, kTarget)
            .I32(28, effect)
            .I32(32, kFormationRange)
            .U8(82, 0x20)
            .bytes();
    };
    // Replaces the table from SetUp, where the plain skill had no ranges to preview.
    AddTable("btSkill", 88,
             Skill(kPlain, 7).I32(12, kArea).I32(16, kTarget).bytes() + repositioning(kLine, 54) +
                 repositioning(kFormation, 55));
    const auto marker = std::make_shared<int>(7);
    battle_.preview.display = marker;
    using ranges_t = std::vector<std::pair<std::int32_t, std::int32_t>>;
    const auto focused = [&](std::size_t row) {
        battle_.ranges.clear();
        camp::focus_list_t focus;
        Rows()[row]->focus(focus);
        // Each preview asked for must add the marker exactly once, so a row that asks for none
        // must add none.
        EXPECT_EQ(std::count(focus.begin(), focus.end(), marker),
                  static_cast<std::ptrdiff_t>(battle_.ranges.size()));
        return battle_.ranges;
    };
    battle_.ids = {kPlain};
    OpenBattleCamp();
    Decide(camp::skill_menu_t::kCommand);
    EXPECT_EQ(focused(0), (ranges_t{{kArea, kTarget}})) << "the skill's own record";
    CloseCamp();

    // A formation takes the whole floor as its target range and its own
    // range as its area; the table keeps the record as it was.
    data::sections().avalet.get() = {kFox};
    OpenBattleCamp();
    Decide(camp::repos_menu_t::kCommand);
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_EQ(focused(0), (ranges_t{{kArea, kTarget}})) << "a line keeps its ranges";
    EXPECT_EQ(focused(1), (ranges_t{{kFormationRange, 0x220000F0}}));
    EXPECT_EQ(info::skillinf_by_id(kFormation).area_range_id(), kArea);
    CloseCamp();

    // Without an active companion the rows cannot be chosen: no preview.
    data::sections().avalet.get().clear();
    OpenBattleCamp();
    Decide(camp::repos_menu_t::kCommand);
    EXPECT_EQ(focused(1), ranges_t{});
    CloseCamp();
}

}  // namespace
}  // namespace camp_testing
