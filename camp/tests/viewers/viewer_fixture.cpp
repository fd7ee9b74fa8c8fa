/*
 * Gives viewer tests a clean start and a way to look at the result. Loaded tables, the data store
 * and the preview serials are dropped before and after each test, so that they don't carry over
 * into the next. A test writes its texts and tables as files, each write unloading what was loaded
 * before. It can then walk a viewer's draw tree and compare the text widgets and line segments
 * found there.
 */
#include "camp/tests/viewers/viewer_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include "camp/viewers/money_viewer.h"
#include "camp/viewers/status_viewer.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/rules/game_mode.h"
#include "data/save/data_store.h"
#include "data/tests/text_document.h"
#include "tools/record_recipe.h"
#include "ui/font_text.h"
#include "ui/line_segment.h"

namespace camp_testing {

using namespace vessik;

std::ostream& operator<<(std::ostream& out, const shown_text_t& text) {
    return out << "(" << text.x << ", " << text.y << ", " << text.align << ", \"" << text.text
               << "\")";
}

namespace {

void ForgetData() {
    data::text_table().unload();
    info::unload_master_tables();
    info::reset_current_difficulty();
    data::clear_data_store_for_testing();
    camp::reset_preview_serials_for_testing();
    camp::reset_status_preview_serials_for_testing();
}

}  // namespace

void ViewerTest::SetUp() {
    CampTest::SetUp();
    ForgetData();
}

// The data goes last, so whatever the base teardown still loads is dropped too.
void ViewerTest::TearDown() {
    CampTest::TearDown();
    ForgetData();
}

void ViewerTest::WriteTexts(const std::string& json) {
    const std::string document = data_test::TextDocument(json);
    AddFile("data\\btText.dat", std::vector<std::uint8_t>(document.begin(), document.end()));
    data::text_table().unload();
}

void ViewerTest::WriteTable(const std::string& name, const std::string& recipe) {
    std::string error;
    const auto bytes = tools::WriteRecordRecipe("table " + name + "\n" + recipe, error);
    // A rejected recipe gives no bytes. The assertion then leaves only this helper, before a file
    // is added, and the test body runs on unless it checks for the failure.
    ASSERT_TRUE(bytes) << error;
    AddFile("data\\" + name + ".dat", *bytes);
    info::unload_master_tables();
}

std::vector<shown_text_t> ViewerTest::Texts(draw::has_children_t& root) {
    std::vector<shown_text_t> texts;
    root.children.walk([&texts](draw::node_t& node) {
        if (auto* text = dynamic_cast<widget::font_text_t*>(&node))
            texts.push_back({text->x, text->y, text->horizontal, text->text()});
    });
    return texts;
}

int ViewerTest::Lines(draw::has_children_t& root) {
    int lines = 0;
    root.children.walk([&lines](draw::node_t& node) {
        if (dynamic_cast<widget::line_segment_t*>(&node) != nullptr) ++lines;
    });
    return lines;
}

}  // namespace camp_testing
