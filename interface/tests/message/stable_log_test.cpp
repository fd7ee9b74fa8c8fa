// The history view over a scene core: its heading and rows in stamp order,
// where the cursor starts, the up and down steps that stop at the ends, and
// how it closes.
#include "interface/message/stable_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "data/records/text_table.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/hud/cockpit.h"
#include "interface/message/dynamic_log.h"
#include "tools/doc_json_reader.h"
#include "ui/tests/menu_fixture.h"
#include "ui/widgets.h"

namespace {

namespace Interface = vessik::Interface;
using text_t = basic_string_t<char>;
using menu_t = vessik::widget::menu::menu_t;

// Each test fills the cockpit's log through Add, opens the history view with show_log_history and
// drives it with hand-made input passes. The view comes back as a weak pointer, because the core's
// suicide list owns it. A test that locks the pointer keeps the view alive itself, while one that
// watches for the close must not hold that lock. Teardown of the list stands in for the end of the
// scene.
class StableLogTest : public menu_testing::MenuFontTest {
protected:
    void SetUp() override {
        MenuFontTest::SetUp();
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(json_to_doc(R"({"0": {"18": "Messages: %d (100%%) %s"}})", {}, bytes, error))
            << error;
        // The text table is reached through a free function and outlives a single test, so it is
        // emptied before the document is read and again in TearDown.
        vessik::data::text_table().unload();
        vessik::data::text_table().read_document(bytes.data(), bytes.size());
    }
    void TearDown() override {
        // The interface goes first: its services hold raw pointers to the core and to the core's
        // advancers. The scene core's global state is reset only after this test's reference to
        // the core is gone.
        ui_.reset();
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        Interface::narrow_layout_token().reset();
        vessik::data::text_table().unload();
        MenuFontTest::TearDown();
    }
    Interface::cockpit_t& Cockpit() { return ui_->implement().cockpit(); }
    void Add(std::uint64_t stamp, const std::string& text) {
        Cockpit().add_log_line(stamp, text_t(text.c_str(), -1), {});
    }
    // One input pass of the scene.
    void Dispatch() {
        vessik::inputter::state_t state;
        state.accept_input = true;
        core_->inputters().dispatch(state);
    }
    // An input pass, then the view's layout.
    void Pass(menu_t& menu) {
        Dispatch();
        menu.prepare(context_);
    }
    // A menu input as the player gives it, taken in the next input pass (the
    // view may close in it).
    void Give(menu_t& menu, std::int32_t code) {
        // The grid only takes note of the input here; the dispatch that follows acts on it. If
        // that closes the view, the menu reference is dead when Give returns unless the caller
        // holds the view.
        menu.grid().Input({code, menu2::kEventPressed, 0, 0}, 0);
        Dispatch();
    }
    static std::vector<std::string> Rows(menu_t& menu) {
        std::vector<std::string> rows;
        // The row count includes the heading, so four entries give five rows and the first entry
        // is row 1.
        for (std::int32_t row = 0; row < menu.row_count(); ++row)
            rows.push_back(menu.grid().GetItem({0, row})->text);
        return rows;
    }

    // The core must be declared before ui_, whose initialiser already takes pointers to it.
    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
    std::unique_ptr<Interface::interface_t> ui_ = std::make_unique<Interface::interface_t>(
        Interface::services_t{.advancers = &core_->advancers(), .core = core_.get()});
    vessik::draw_state_t context_;
};

TEST_F(StableLogTest, AnEmptyHistoryOpensNothing) {
    bool closed = false;
    // The expired pointer alone would not show whether a node was left behind in the list, so its
    // size is compared as well.
    const std::size_t before = core_->suicide_list().size();
    EXPECT_TRUE(Cockpit().show_log_history(0, [&] { closed = true; }).expired());
    EXPECT_EQ(core_->suicide_list().size(), before);
    EXPECT_FALSE(closed);
}

TEST_F(StableLogTest, TheHeadingCountsTheEntriesListedByStampWithTheirMarkup) {
    // Stamps go in as 30, 10, 20, 20 and must be listed as 10, 20, 20, 30, with the two equal
    // stamps in the order they were added.
    Add(30, "third");
    Add(10, "<c=red>first</c>");
    Add(20, "second a");
    Add(20, "second b");
    // The locked pointer is kept for the whole test, so the menu reference below stays valid.
    const auto view = Cockpit().show_log_history(0, {}).lock();
    ASSERT_TRUE(view && view->menu());
    menu_t& menu = *view->menu();
    const std::vector<std::string> rows = Rows(menu);
    ASSERT_EQ(rows.size(), 5u);
    // Only the integer conversion and "%%" are expanded.
    EXPECT_NE(rows[0].find("Messages: 4 (100%) %s"), std::string::npos) << rows[0];
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.end()),
              (std::vector<std::string>{"<c=red>first</c>", "second a", "second b", "third"}));
    for (std::int32_t row = 1; row < 5; ++row) {
        // The kBackquote flag is masked out and may be set or clear; any other flag on an entry
        // fails the test.
        EXPECT_EQ(menu.grid().GetItem({0, row})->flags & ~menu_t::kBackquote, 0) << row;
        EXPECT_EQ(menu.grid().GetItem({0, row})->colours[0], 0xffffffffu) << row;
    }
    EXPECT_EQ(menu.row_percent, 140);
    EXPECT_TRUE(menu.grid().decide_anywhere);
    ASSERT_NE(menu.button(0), nullptr) << "the close button";
}

TEST_F(StableLogTest, TheCursorStartsAtAnEndAndStepsWithoutWrapping) {
    for (const char* text : {"a", "b", "c"}) Add(1, text);
    // initial_row is what the view is opened with, start the cursor's row after the first pass,
    // and after its row once code has been pressed. Row 1 starts on the first entry, where up
    // stays at 1. Rows 0 and -5 name no entry and start on the last, 3, where down stays at 3 and
    // up gives 2.
    struct case_t {
        std::int32_t initial_row;
        std::int32_t start;
        std::int32_t code;
        std::int32_t after;
    };
    // Rows: the heading (0), then the entries 1 to 3.
    const case_t cases[] = {
        {1, 1, menu2::kInputUp, 1},
        {1, 1, menu2::kInputDown, 2},
        {0, 3, menu2::kInputDown, 3},
        {-5, 3, menu2::kInputUp, 2},
    };
    for (const case_t& c : cases) {
        const auto view = Cockpit().show_log_history(c.initial_row, {}).lock();
        menu_t& menu = *view->menu();
        Pass(menu);
        EXPECT_EQ(menu.grid().GetCursor().row, c.start) << c.initial_row;
        Give(menu, c.code);
        EXPECT_EQ(menu.grid().GetCursor().row, c.after) << c.initial_row << " code " << c.code;
        // Takes the view out of the core's list so that the next case opens a fresh one over the
        // same three entries. The local pointer keeps the menu alive until the iteration ends.
        vessik::suicider::teardown(core_->suicide_list());
    }
}

TEST_F(StableLogTest, ACancelClosesTheViewADecideDoesNot) {
    Add(1, "only");
    int closes = 0;
    const auto weak = Cockpit().show_log_history(0, [&] { ++closes; });
    // The lock lasts only for this statement. Keeping it would stop the weak pointer from expiring
    // after the cancel.
    menu_t& menu = *weak.lock()->menu();
    Pass(menu);
    // The decide comes first because the view has to survive it to receive the cancel.
    Give(menu, menu2::kInputDecide);
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(closes, 0);
    Give(menu, menu2::kInputCancel);
    EXPECT_TRUE(weak.expired()) << "the core's list held the only reference";
    EXPECT_EQ(closes, 1);
}

TEST_F(StableLogTest, ATornDownViewDoesNotCallItsCaller) {
    Add(1, "only");
    int closes = 0;
    const auto weak = Cockpit().show_log_history(0, [&] { ++closes; });
    // Unlike a cancel, teardown destroys the view without running the callback, so the count stays
    // at 0.
    vessik::suicider::teardown(core_->suicide_list());
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(closes, 0);
}

}  // namespace
