// The youriki list's colours and the youriki menu: its rank rows and their
// states, learning several ranks in one step, the reset and the refusals.
#include "camp/growth/youriki_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camp/lists/itemlike_menu.h"
#include "camp/nodes/menu_stack.h"
#include "camp/tests/growth/growth_fixture.h"
#include "data/records/valet_records.h"
#include "data/save/script_vars.h"
#include "ui/grid_menu.h"

namespace camp_testing {
namespace {

using namespace vessik;
using skill_t = camp::youriki_menu_t::skill_t;

constexpr std::int32_t kA = 0x01000010;  // ranks 1 to 3
constexpr std::int32_t kB = 0x01000011;  // no youriki ranks
constexpr std::int32_t kMoneyVar = 3;

// Opens the youriki menu straight from a row, without a list behind it. In the configuration 196
// is the number of ranks, and from 197 on each rank has a pair: the value it needs, then its cost.
// Rank 3 is at 201 and 202.
class YourikiMenuTest : public GrowthTest {
protected:
    void SetUp() override {
        GrowthTest::SetUp();
        camp::reset_youriki_menus_for_testing();
        WriteTexts(R"({"0": {"41": "Back", "60": "Reset", "110": "Short", "159": "Reached",
                             "160": "Too low", "181": "Reset %s?", "182": "%s was reset",
                             "183": "No rank", "184": "Learn %s", "185": "Locked %s",
                             "186": "Known %s"},
                       "1": {"16777232": "A", "16777233": "B", "268435457": "S1",
                             "268435458": "S2", "268435459": "S3"}})");
        WriteTable("btUnit", "record\nid 16777232\nkind 1\nrecord\nid 16777233\nkind 1\n");
        WriteTable("btSkill", "record\nid 268435457\nrecord\nid 268435458\nrecord\nid 268435459\n");
        // B has a master record that teaches no skill, which gives it a rank limit of 0 even
        // though the configuration has three ranks.
        WriteTable("btMaster",
                   "record\nid 16777232\n"
                   "learn_skill[0] 268435457\nlearn_from[0] 32767\nlearn_to[0] 1\n"
                   "learn_skill[1] 268435458\nlearn_from[1] 32767\nlearn_to[1] 2\n"
                   "learn_skill[2] 268435459\nlearn_from[2] 32767\nlearn_to[2] 3\n"
                   "record\nid 16777233\n");
        // Ranks 1 to 3 need 10, 20, 30 and cost 100, 200, 300.
        Config({{196, 3}, {197, 10}, {198, 100}, {199, 20}, {200, 200}, {201, 30}, {202, 300}});
    }
    void TearDown() override {
        // The menu is released before the base fixture drops the camp it was opened in.
        menu_.reset();
        camp::reset_youriki_menus_for_testing();
        GrowthTest::TearDown();
    }
    // The menu works out its rows when it is made, so the valet's value, rank and money must be
    // written first. Valet comes before the two setters, which need its record.
    camp::youriki_menu_t& Open(std::int32_t valet, std::int32_t rank, std::int32_t value,
                               std::int32_t money) {
        Valet(valet, 1);
        data::set_valet_youriki(valet, value);
        data::set_valet_youriki_rank(valet, rank);
        data::set_ivalue(kMoneyVar, money);
        test_menu_t& first = OpenBarn();
        // The list reference is empty, because these tests never go back to a list.
        auto list = std::make_shared<camp::youriki_row_t>(
            *System(), std::weak_ptr<camp::itemlike_menu_t>{}, valet);
        menu_ = pre_shared::make<camp::youriki_menu_t>(*System(), first.path, *list);
        return *menu_;
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        menu_->menu->for_each_row([&rows](const any::CAny*, menu2::CMenu2Item& item, auto*) {
            rows.push_back(item.text);
            return true;
        });
        return rows;
    }
    // The heading is row 0, so for a valet with three ranks the row number equals the rank, and
    // the reset is row 4.
    void Decide(std::int32_t row) {
        menu_->decide(menu_->menu->grid().GetItem({0, row}), menu_->menu->value_of(row),
                      inputter::state_t{}, false);
    }

    std::shared_ptr<camp::youriki_menu_t> menu_;
};

TEST_F(YourikiMenuTest, ARankLimitOfZeroLeavesTheHeadingTheGreyResetAndBack) {
    camp::youriki_menu_t& menu = Open(kB, 0, 0, 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"  B", "  Reset", "  Back"}));
    // A reset that is refused carries the id of its message as its value: 183 is the text "No
    // rank", which the decision then shows.
    EXPECT_EQ(menu.menu->value_of(1)->AsInt64(), 183);
    EXPECT_EQ(menu.menu->grid().GetItem({0, 1})->colours[0], 0xFF808080u);
    Decide(1);
    EXPECT_EQ(boxes_.notices, std::vector<std::string>{"No rank"});
}

TEST_F(YourikiMenuTest, RankRowsTellTheirStateAndAReachedRankItsWholeCost) {
    // Rank 2 needs a value of 20 and costs 200, so it can be learnt with 20 and 250. Rank 3 needs
    // 30 and stays locked.
    camp::youriki_menu_t& menu = Open(kA, 1, 20, 250);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"  A", "  Known S1", "  Learn S2", "  Locked S3",
                                                "  Reset", "  Back"}));
    ASSERT_EQ(menu.skills.size(), 3u);
    EXPECT_EQ(menu.skills[0].state, skill_t::kReached);
    EXPECT_EQ(menu.skills[0].cost, 100) << "what rank 1 cost";
    EXPECT_EQ(menu.skills[1].state, skill_t::kLearnable);
    EXPECT_EQ(menu.skills[2].state, skill_t::kValueTooLow);
    EXPECT_EQ(menu.menu->pending_cursor_row, 2) << "the last learnable row";
}

TEST_F(YourikiMenuTest, LearningRankThreeFromOnePaysBothRanksInOneStep) {
    Open(kA, 1, 30, 1000);
    ASSERT_EQ(menu_->skills[2].state, skill_t::kLearnable);
    // The step is how many ranks the row would raise: from 1 to 3.
    EXPECT_EQ(menu_->skills[2].step, 2);
    Decide(3);
    EXPECT_EQ(data::valet_youriki_rank(kA), 3);
    EXPECT_EQ(data::ivalue_at(kMoneyVar), 500) << "200 + 300";
    EXPECT_EQ(data::valet_youriki(kA), 30) << "the value is not spent";
    // The fixture still holds the menu, so closing shows as a lost owner.
    EXPECT_EQ(menu_->owner(), nullptr) << "the menu closed";
}

TEST_F(YourikiMenuTest, ALearnTheDataRefusesOnlyBuzzes) {
    Open(kA, 1, 30, 1000);
    // The rows keep the state they had at opening, so row 2 still looks learnable and the refusal
    // comes from the data when the rank is bought.
    data::set_ivalue(kMoneyVar, 0);  // spent while the menu was open
    Decide(2);
    EXPECT_EQ(data::valet_youriki_rank(kA), 1);
    EXPECT_TRUE(boxes_.notices.empty());
    // A refused purchase leaves the menu open, without any message.
    EXPECT_NE(menu_->menu, nullptr);
}

TEST_F(YourikiMenuTest, AResetKeepsTheMoneyAndTheValue) {
    // Rank 2 had cost 100 + 200, so a refund would show up in the money of 50.
    Open(kA, 2, 20, 50);
    Decide(4);
    ASSERT_EQ(boxes_.questions, std::vector<std::string>{"Reset A?"});
    // The rank falls to 0 after the yes, and a notice confirms it.
    boxes_.Answer(true);
    EXPECT_EQ(data::valet_youriki_rank(kA), 0);
    EXPECT_EQ(data::valet_youriki(kA), 20);
    EXPECT_EQ(data::ivalue_at(kMoneyVar), 50);
    EXPECT_EQ(boxes_.notices, std::vector<std::string>{"A was reset"});
}

// The limit is looked at first: B with rank 0 of 0 is yellow, not grey. Below the limit, a rank
// above 0 is white whatever the value, and rank 0 is white from rank 1's need of 10 upwards and
// grey at 9.
TEST_F(YourikiMenuTest, TheListColoursAValetByHowFarItsRankCanRise) {
    const struct {
        const char* name;
        std::int32_t valet, rank, value;
        std::uint32_t colour;
    } cases[] = {
        {"at the limit", kA, 3, 30, 0xFFFFFF00u},
        {"a limit of 0 is reached at once", kB, 0, 0, 0xFFFFFF00u},
        {"above rank 0", kA, 1, 0, 0xFFFFFFFFu},
        {"rank 0 with rank 1's need", kA, 0, 10, 0xFFFFFFFFu},
        {"rank 0 below rank 1's need", kA, 0, 9, 0xFF808080u},
    };
    // The rows need a camp system, and one barn serves all the cases.
    OpenBarn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases use B or share A with earlier ones, so level, value and rank are written
        // afresh before each row is made.
        Valet(c.valet, 1);
        data::set_valet_youriki(c.valet, c.value);
        data::set_valet_youriki_rank(c.valet, c.rank);
        const camp::youriki_row_t row(*System(), {}, c.valet);
        EXPECT_EQ(row.text_colour(true), c.colour);
    }
}

}  // namespace
}  // namespace camp_testing
