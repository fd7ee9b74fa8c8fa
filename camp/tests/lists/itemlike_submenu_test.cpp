// The action menus over one row whose rows are command codes: the chosen
// code's result, the automatic save a result of 0 or more writes, and the
// refusal text of a result the menu protocol does not handle.
#include "camp/lists/itemlike_submenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/system/auto_save.h"
#include "camp/core/camp_process.h"
#include "camp/lists/sell_menu.h"
#include "camp/tests/viewers/viewer_fixture.h"
#include "core/pre_shared.h"

namespace camp_testing {
namespace {

using namespace vessik;

// An action menu answering every code with a fixed result and recording
// the codes it was asked about.
class code_menu_t final : public camp::itemlike_submenu_ex {
public:
    code_menu_t(const std::shared_ptr<code_menu_t>& self, camp::system_t& system,
                const camp::path_t& parent_path, const camp::itemlike_data_t& row,
                std::int32_t answer)
        : itemlike_submenu_ex(self, system, parent_path, row), answer(answer) {
        // A virtual call made in a constructor reaches the override of the class being
        // constructed, so this runs the build() below. The base is complete and the recording
        // vectors already exist by then, so a code focused while the menu opens can be recorded.
        build();
    }
    void build() override {
        // The single row carries code 85, which is why 85 heads the list of focused codes before a
        // test touches the menu.
        menu = make_menu([](widget::menu::menu_t& widget, camp::position_restorer_t::store_t&) {
            widget.add_text_item(2, "Use", any::CAny::Int64(85), 0xFFFFFFFFu, 0);
        });
    }

    std::vector<std::int32_t> decided, focused;
    std::int32_t answer;

private:
    std::int32_t on_code(std::int32_t code, const inputter::state_t&, bool) override {
        // Records before answering, so a refused code is still seen by the test.
        decided.push_back(code);
        return answer;
    }
    void focus_code(std::int32_t code, camp::focus_list_t&) override { focused.push_back(code); }
};

class ItemlikeSubmenuTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        boxes_.refuse_questions = true;
        battle::reset_saves_for_testing();
        // The refusal is the fourth string of an entry. Code -86 has an entry under its own
        // negative key, while 87 exists under the positive key alone, so a refused -87 has to fall
        // back to the text of 87.
        WriteTexts(R"json({"0": {"-86": ["", "", "", "Not while bound"],
                                 "87": ["Drop", "", "", "Nothing to drop"]}})json");
        ASSERT_TRUE(camp::open_camp(std::make_shared<test_facility_t>(true, false)));
    }
    void TearDown() override {
        // The pending save outlives a single test, so it is reset on both sides of one.
        battle::reset_saves_for_testing();
        ViewerTest::TearDown();
    }

    std::shared_ptr<code_menu_t> Open(std::int32_t answer) {
        const camp::sell_row_t row(*System(), data::item_t{}, -10);
        return pre_shared::make<code_menu_t>(*System(), camp::path_t{}, row, answer);
    }
};

TEST_F(ItemlikeSubmenuTest, TheChosenCodeRunsAndItsResultDecidesSaveAndRefusal) {
    struct Case {
        const char* name;
        any::CAny value;
        std::int32_t answer;
        std::int32_t code;
        bool saved;
        std::vector<std::string> notices;
    };
    // Results 1 and 0 both write the save and show no notice; -1 writes none and shows one notice.
    // A value that is not an integer, here a Bool, reaches on_code() as code 0, and since the
    // table has no entry for 0 its notice is an empty string.
    const Case cases[] = {
        {"an enabled code that rebuilds", any::CAny::Int64(85), 1, 85, true, {}},
        {"a code that keeps the menu", any::CAny::Int64(85), 0, 85, true, {}},
        {"a refused code with its own refusal",
         any::CAny::Int64(-86),
         -1,
         -86,
         false,
         {"Not while bound"}},
        {"a refused code whose negative text is missing",
         any::CAny::Int64(-87),
         -1,
         -87,
         false,
         {"Nothing to drop"}},
        {"a row without a code", any::CAny::Bool(true), -1, 0, false, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.notices.clear();
        battle::auto_save(/*write=*/false);  // a save pending until one is written
        const auto menu = Open(c.answer);
        ASSERT_TRUE(menu && menu->menu);
        menu->decide(nullptr, &c.value, inputter::state_t{}, false);
        // The menu is new in each pass, so the whole vector can be compared: one decision asks for
        // exactly one code.
        EXPECT_EQ(menu->decided, std::vector<std::int32_t>{c.code});
        // Writing a save clears the pending mark set at the top of the pass, so a mark that is
        // gone means a save was written.
        EXPECT_EQ(!battle::save_pending(), c.saved);
        EXPECT_EQ(boxes_.notices, c.notices);
        node_suicide(menu.get());
    }
}

TEST_F(ItemlikeSubmenuTest, TheFocusedRowShowsWhatItsCodeDescribes) {
    const auto menu = Open(0);
    const any::CAny code = any::CAny::Int64(-86);
    camp::menu_node_t::captions_t captions;
    menu->row_captions(&code, captions);
    // A null row value is described as code 0, the same code that deciding a row without an
    // integer gives.
    menu->row_captions(nullptr, captions);
    // The cursor row first, when the menu opened.
    EXPECT_EQ(menu->focused, (std::vector<std::int32_t>{85, -86, 0}));
    node_suicide(menu.get());
}

}  // namespace
}  // namespace camp_testing
