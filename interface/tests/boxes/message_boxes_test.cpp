// The notice and question boxes: rows from the text, the answers their
// inputs give, the Y and N keys, placement and teardown.
#include "interface/boxes/message_boxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "ui/tests/menu_fixture.h"
#include "ui/widgets.h"

namespace {

namespace Interface = vessik::Interface;
using menu2::CMenu2Item;

// The fixture plays the part of the scene. Give hands a menu an input, Pass lets the core's
// receivers act on it and lays out the boxes that remain, and only then do the tests read answers,
// cursor or position.
class MessageBoxTest : public menu_testing::MenuFontTest {
protected:
    void TearDown() override {
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        MenuFontTest::TearDown();
    }
    // One input pass of the scene over the box's menu, then its layout.
    void Pass() {
        vessik::inputter::state_t state;
        state.accept_input = true;
        core_->inputters().dispatch(state);
        // Layout runs after the dispatch, over the list as the dispatch left it, so a box that
        // closed in this pass is not laid out again. Objects without a menu are skipped by the
        // cast.
        for (auto& box : core_->suicide_list())
            if (auto* has = dynamic_cast<Interface::has_menu_t*>(box.get()))
                has->menu()->prepare(context_);
    }
    // A menu input as the player gives it, then the scene's input pass.
    static void Give(vessik::widget::menu::menu_t& menu, std::int32_t code) {
        // Only hands the input over. The tests call Pass afterwards and before they look at the
        // result.
        menu.grid().Input({code, menu2::kEventPressed, 0, 0}, 0);
    }
    std::vector<std::string> Rows(vessik::widget::menu::menu_t& menu) {
        std::vector<std::string> rows;
        // The menu puts its own prefix in front of the row's text, so the same number of
        // characters is cut off before comparing.
        for (std::int32_t row = 0; row < menu.row_count(); ++row)
            rows.push_back(menu.grid().GetItem({0, row})->text.substr(menu.text_prefix.size()));
        return rows;
    }

    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
    vessik::draw_state_t context_;
};

TEST_F(MessageBoxTest, NoticeLinesBecomeRowsWithTheirFlags) {
    struct case_t {
        const char* name;
        std::string text;
        std::vector<std::string> rows;
        std::vector<std::int32_t> flags;
    };
    // A line feed ends a row and takes a carriage return in front of it along. "a\r\n\r\nb\n"
    // gives "a", "" and "b": the blank line counts, but the final line feed opens no fourth row. A
    // leading plus is removed and turns 0x1a into 0x1041a. The double-byte literals are split in
    // two because a hex escape would otherwise swallow the following "a" as another digit.
    const case_t cases[] = {
        {"CR LF, LF, an empty line and a last line",
         "first\r\nsecond\n\nlast",
         {"first", "second", "", "last"},
         {0x1a, 0x1a, 0x1a, 0x1a}},
        {"a blank CR LF line and a final LF", "a\r\n\r\nb\n", {"a", "", "b"}, {0x1a, 0x1a, 0x1a}},
        {"the text after the last LF keeps its CR", "a\nb\r", {"a", "b\r"}, {0x1a, 0x1a}},
        {"plus lines are centred without the plus",
         "+Title\n+\nbody",
         {"Title", "", "body"},
         {0x1041a, 0x1041a, 0x1a}},
        // A full-width plus sign (two bytes) is no marker.
        {"a double-byte first character stays plain",
         "\x81\x7b"
         "a",
         {"\x81\x7b"
          "a"},
         {0x1a}},
        {"one line", "only", {"only"}, {0x1a}},
        // A lead byte with no second byte before the line feed.
        {"a broken double-byte character still ends its line at LF",
         "a\x81\nb",
         {"a\x81", "b"},
         {0x1a, 0x1a}},
    };
    for (const case_t& c : cases) {
        auto box = Interface::open_notice_msgbox(*core_, c.text, nullptr).lock();
        ASSERT_TRUE(box && box->menu()) << c.name;
        EXPECT_EQ(Rows(*box->menu()), c.rows) << c.name;
        for (std::size_t row = 0; row < c.flags.size(); ++row) {
            const CMenu2Item* item = box->menu()->grid().GetItem({0, static_cast<int>(row)});
            // The backquote flag is masked out, so the comparison covers the remaining bits only.
            EXPECT_EQ(item->flags & ~vessik::widget::menu::menu_t::kBackquote, c.flags[row])
                << c.name << " row " << row;
            EXPECT_EQ(item->colours[0], 0xffffffffu) << c.name;
        }
        vessik::suicider::teardown(core_->suicide_list());
    }
}

TEST_F(MessageBoxTest, AnAbsentNoticeTextMakesNoBox) {
    bool closed = false;
    const std::size_t before = core_->suicide_list().size();
    // No text means an expired pointer and an unchanged list. The close function is not called
    // either, so a caller cannot count on it when there was no text.
    EXPECT_TRUE(
        Interface::open_notice_msgbox(*core_, std::nullopt, [&] { closed = true; }).expired());
    EXPECT_EQ(core_->suicide_list().size(), before);
    EXPECT_FALSE(closed);
}

TEST_F(MessageBoxTest, ANoticeClosesOnDecideAnywhereAndOnCancel) {
    for (const std::int32_t code : {menu2::kInputDecide, menu2::kInputCancel}) {
        int closes = 0;
        auto weak = Interface::open_notice_msgbox(*core_, "a\nb", [&] { ++closes; });
        auto box = weak.lock();
        Pass();
        // The cursor is put on the first of the two rows, so the decide is given away from the
        // last one. A notice has no answer rows, and deciding on any text row should close it.
        box->menu()->grid().SetCursor({0, 0}, false);
        Give(*box->menu(), code);
        Pass();
        // Decide and cancel both call the close function once. Only the confirmed flag tells them
        // apart, and it is read through the box that the test still holds.
        EXPECT_EQ(box->confirmed, code == menu2::kInputDecide) << code;
        EXPECT_EQ(closes, 1) << code;
        // Until this point the test's own pointer kept the box alive, so the expiry can only be
        // checked after it is dropped.
        box.reset();
        EXPECT_TRUE(weak.expired()) << "the core's list held the only reference";
    }
}

TEST_F(MessageBoxTest, AQueryAnswersByTheRowAndCancelSaysNo) {
    struct case_t {
        const char* name;
        bool default_yes;
        std::vector<std::int32_t> inputs;
        bool answer;
    };
    // Row 0 is the question, row 1 is yes and row 2 is no. In the third case the cursor starts on
    // 1, down moves it to 2, and decide there answers false. Cancel answers false even though the
    // cursor stands on yes.
    const case_t cases[] = {
        {"decide on the default yes row", true, {menu2::kInputDecide}, true},
        {"decide on the default no row", false, {menu2::kInputDecide}, false},
        {"down to no, then decide", true, {menu2::kInputDown, menu2::kInputDecide}, false},
        {"cancel", true, {menu2::kInputCancel}, false},
    };
    for (const case_t& c : cases) {
        std::vector<bool> answers;
        const std::size_t before = core_->suicide_list().size();
        auto box = Interface::open_query_msgbox(
                       *core_, "Go?", std::nullopt, [&](bool yes) { answers.push_back(yes); },
                       c.default_yes)
                       .lock();
        ASSERT_TRUE(box) << c.name;
        vessik::widget::menu::menu_t& menu = *box->menu();
        ASSERT_EQ(menu.row_count(), 3) << c.name;
        EXPECT_EQ(menu.grid().GetItem({0, 0})->flags & ~menu.kBackquote, 0x1001a) << c.name;
        EXPECT_EQ(menu.grid().GetItem({0, 1})->flags & ~menu.kBackquote, 0x10000) << c.name;
        EXPECT_EQ(menu.grid().GetItem({0, 0})->colours[0], 0xff00ffffu) << c.name;
        Pass();
        EXPECT_EQ(menu.grid().GetCursor().row, c.default_yes ? 1 : 2) << c.name;
        // A pass follows each input, so that the move down has taken effect before the decide
        // reads the cursor.
        for (const std::int32_t code : c.inputs) {
            Give(menu, code);
            Pass();
        }
        // Comparing the whole vector also checks the count: a second call of the answer function
        // would fail the test.
        EXPECT_EQ(answers, std::vector<bool>{c.answer}) << c.name;
        box.reset();
        EXPECT_EQ(core_->suicide_list().size(), before) << c.name;
    }
}

TEST_F(MessageBoxTest, YDecidesAndNCancelsOnlyWhileTheBoxIsInFront) {
    struct case_t {
        int key;
        bool covered;
        std::vector<bool> answers;
    };
    const case_t cases[] = {
        {'Y', false, {true}}, {'N', false, {false}}, {'Y', true, {}}, {'N', true, {}}};
    for (const case_t& c : cases) {
        std::vector<bool> answers;
        auto weak = Interface::open_query_msgbox(
            *core_, "Go?", std::string("Sure"), [&](bool yes) { answers.push_back(yes); }, true);
        std::shared_ptr<menu_testing::probe_widget_t> cover;
        // Another widget takes the focus here, so the box is open but no longer in front. Its Y
        // and N keys must then do nothing, and the answers stay empty.
        if (c.covered) {
            cover = Make();
            menu2::CWidgets::GetInstance().Focus(cover.get());
        }
        Pass();
        input_.poll();
        Key(c.key, true);
        Frame();
        Pass();
        Pass();
        // Lets the key go again before the next case, which would otherwise start with it held
        // down.
        input_.poll();
        Key(c.key, false);
        EXPECT_EQ(answers, c.answers) << char(c.key) << " covered " << c.covered;
        // Covered boxes were never answered and are still open, so they are removed here before
        // the next case opens its own.
        vessik::suicider::teardown(core_->suicide_list());
    }
}

TEST_F(MessageBoxTest, ABoxTornDownWithItsCoreCallsNothing) {
    bool called = false;
    Interface::open_notice_msgbox(*core_, "text", [&] { called = true; });
    Interface::open_query_msgbox(
        *core_, "q", std::nullopt, [&](bool) { called = true; }, true);
    // Teardown removes the boxes without answering them. Neither the notice's close function nor
    // the question's answer function may run, since what they refer to may be going away as well.
    vessik::suicider::teardown(core_->suicide_list());
    EXPECT_FALSE(called);
}

TEST_F(MessageBoxTest, AnOffsetMovesTheNoticeByHalfTheDesignWidthPerUnit) {
    auto centred = Interface::open_notice_msgbox(*core_, "text", nullptr).lock();
    auto moved = Interface::open_notice_msgbox(*core_, "text", nullptr, 0.5f).lock();
    // Positions are only compared after a pass has laid out both menus. One unit is worth 640, so
    // the offset 0.5 moves the box by 320.
    Pass();
    EXPECT_EQ(moved->menu()->grid().x() - centred->menu()->grid().x(), 320.0f);
}

}  // namespace
