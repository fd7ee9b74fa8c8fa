#include "camp/viewers/money_viewer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "camp/core/camp_process.h"
#include "camp/facilities/opening.h"
#include "camp/tests/camp_fixture.h"
#include "core/pre_shared.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "platform/win/window_messages.h"
#include "script/script_variables.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::dynamic_money_viewer_t;

class MoneyViewerTest : public CampTest {
protected:
    void SetUp() override {
        CampTest::SetUp();
        // The data store and the preview serials outlive a single test, so both are reset before
        // and after each one to keep amounts and preview order from leaking across.
        data::clear_data_store_for_testing();
        camp::reset_preview_serials_for_testing();
    }
    void TearDown() override {
        CampTest::TearDown();
        data::clear_data_store_for_testing();
        camp::reset_preview_serials_for_testing();
    }
    // A shop's camp with money; its live money viewer.
    dynamic_money_viewer_t& Shop(std::int32_t money) {
        // The money lives in value 3; the currency test below reads it back from there.
        data::set_ivalue(3, money);
        EXPECT_TRUE(camp::open_camp(camp::make_shop(0, {})));
        InputProcessList(nullptr, win::kWmActivate, 1, 0);
        // The cast to a reference throws if the shop made another kind of viewer, so a wrong type
        // cannot pass unnoticed.
        return dynamic_cast<dynamic_money_viewer_t&>(*System()->money_viewer);
    }
    // The value texts of lines 0, 1 and 2.
    static std::vector<std::string> Values(const dynamic_money_viewer_t& viewer) {
        std::vector<std::string> values;
        // Cell 1 of a line is the money value; the barn's viewer adds the youkon value in cell 4.
        for (const auto& [line, cells] : viewer.lines) values.push_back(cells[1].text);
        return values;
    }
};

TEST_F(MoneyViewerTest, APreviewShowsTheChangeAndResultUntilItsHandleGoes) {
    dynamic_money_viewer_t& viewer = Shop(1000);
    EXPECT_EQ(Values(viewer), (std::vector<std::string>{"1000", "", ""}));
    auto price = viewer.preview(-300);
    // The change is written without its sign and the colour tells the direction: -300 reads as 300
    // in ffff796a, and the result is 1000 - 300 = 700.
    EXPECT_EQ(Values(viewer), (std::vector<std::string>{"1000", "[ffff796a]300", "[ffffc060]700"}));
    price.reset();
    EXPECT_EQ(Values(viewer)[1], "[ffff796a]300") << "until the next advancing frame";
    Frame();
    EXPECT_EQ(Values(viewer), (std::vector<std::string>{"1000", "", ""}));
}

TEST_F(MoneyViewerTest, TheNewerOfTwoPreviewsShowsAndAZeroChangeIsWhite) {
    dynamic_money_viewer_t& viewer = Shop(50);
    // This handle is held to the end, so the older preview can return once the newer one goes:
    // first 50 + 0 = 50, then 50 + 20 = 70.
    const auto row = viewer.preview(20);
    auto quantity = viewer.preview(0);
    EXPECT_EQ(Values(viewer), (std::vector<std::string>{"50", "[ffffffff]0", "[ffffc060]50"}));
    quantity.reset();
    Frame();
    EXPECT_EQ(Values(viewer), (std::vector<std::string>{"50", "[ff6ab5ff]20", "[ffffc060]70"}))
        << "the older preview is back";
}

TEST_F(MoneyViewerTest, AmountsAreReadAndWrittenWhereTheirCurrencyLives) {
    Shop(10);
    // The second argument picks the currency: 0 is money in value 3, 1 an item count, 2 the script
    // variable TMP_KOTODAMA. An unknown one such as 7 reads as 0.
    auto money = pre_shared::make<dynamic_money_viewer_t>(*System(), 0, false);
    money->set_amount(25);
    EXPECT_EQ(data::ivalue_at(3), 25);
    EXPECT_EQ(money->amount(), 25);

    auto script = pre_shared::make<dynamic_money_viewer_t>(*System(), 2, false);
    SetScriptVar("TMP_KOTODAMA", 8);
    EXPECT_EQ(script->amount(), 8);
    script->set_amount(3);
    EXPECT_EQ(GetScriptVar("TMP_KOTODAMA"), 3);

    auto items = pre_shared::make<dynamic_money_viewer_t>(*System(), 1, false);
    EXPECT_EQ(items->amount(), 0);
    items->set_amount(5);
    EXPECT_EQ(items->amount(), 0) << "an amount above the count adds nothing";
    EXPECT_EQ(pre_shared::make<dynamic_money_viewer_t>(*System(), 7, false)->amount(), 0);
}

TEST_F(MoneyViewerTest, TheCampPostsMoneyAndYoukonOnceAsItsCaption) {
    data::set_ivalue(3, 120);
    data::set_ivalue(4, 7);
    ASSERT_TRUE(camp::open_camp(camp::make_camp(0)));
    const auto strip = camp::captions_t::get();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->cells().size(), 1u);
    const std::string text = strip->cells()[0]->text();
    // The spaces around 120 keep the search from matching digits inside a longer number.
    EXPECT_NE(text.find(" 120  "), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), " 7") << text;
}

TEST_F(MoneyViewerTest, TheBarnPreviewsThePartysYoukonBesideTheMoney) {
    data::set_ivalue(3, 100);
    data::set_ivalue(4, 20);
    ASSERT_TRUE(camp::open_barn(std::nullopt));
    auto& viewer = dynamic_cast<camp::dynamic_youkon_viewer_t&>(*System()->money_viewer);
    // The viewer is captured by reference, so each call reads the lines as they stand at that
    // moment.
    const auto youkon = [&viewer] {
        std::vector<std::string> cells;
        for (const auto& [line, row] : viewer.lines) cells.push_back(row[4].text);
        return cells;
    };
    EXPECT_EQ(viewer.lines[0][4].width, 0) << "no target: the youkon cells are hidden";

    auto change = viewer.preview_party_youkon(5);
    // Value 4 holds 20 youkon, so a change of 5 gives 25, while the money column beside it keeps
    // its empty change and result.
    EXPECT_EQ(youkon(), (std::vector<std::string>{"20", "[ff6ab5ff]5", "[ffffc060]25"}));
    EXPECT_EQ(Values(viewer), (std::vector<std::string>{"100", "", ""}));
    EXPECT_EQ(viewer.lines[0][4].width, 40);
    change.reset();
    Frame();
    EXPECT_EQ(youkon(), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(viewer.lines[0][4].width, 0) << "the target went with its preview";
}

}  // namespace
}  // namespace camp_testing
