/*
 * Opens a camp over a fake interface with fixed stats and checks what the status panel draws by
 * collecting the texts, lines and frame under its root. Previews and remarks live as long as the
 * handles they return; a preview's end shows on the next advancing frame, a remark's at once.
 * Tests set the interface's answers, the script variables and the tables before calling Open, so
 * that the panel is built from them.
 */
#include "camp/viewers/status_viewer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "camp/core/camp_process.h"
#include "camp/tests/viewers/viewer_fixture.h"
#include "data/save/script_vars.h"
#include "data/tests/fake_io.h"
#include "ui/boxes.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::status_viewer_t;

// An interface whose stats are 10, 20, 30 and 40 and whose previewed items
// change them as the test says.
class stats_io_t final : public data_testing::fake_io_t {
public:
    // The base values stay the same with or without a preview; only the change differs. An item id
    // that the test did not list gets four zeros, because the map creates a missing entry zeroed.
    stat_result_t stats_for(std::int32_t, const item_t* preview, bool, std::uint32_t) override {
        stat_result_t result;
        result.value = {10, 20, 30, 40};
        if (preview != nullptr) result.change = changes[preview->id];
        return result;
    }
    level_info_t level_info() override {
        level_info_t info;
        info.level = 7;
        info.best_level = 9;
        info.still_needed = 120;
        return info;
    }
    // Keyed by item id, one change for each of the four stats.
    std::map<std::int32_t, std::array<std::int32_t, 4>> changes;
};

// The heights of the four stat rows, 24 apart. They are whole numbers, which a float holds
// exactly, so Row can compare them with ==.
constexpr float kStatY[] = {92, 116, 140, 164};
// The script variables of the extra row: its owner and its unit.
constexpr std::uint32_t kExtraOwnerVar = 16;
constexpr std::uint32_t kExtraUnitVar = 15;

class StatusViewerTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        // Text 104 prints an icon's colour as two hex digits, which lets the weapon row test tell
        // the images apart by their text. Text 17 stands in for a hidden value.
        WriteTexts(R"({"0": {"4": "->", "17": "??", "104": "{%02x}-", "285": "S0", "286": "S1",
                             "287": "S2", "288": "S3", "280": "Lv", "282": "next %d",
                             "139": "Extra", "103": "other"}})");
        io_->battle = false;
    }
    // Starts a new camp on each call, so a test that calls it again has to drop the earlier camp
    // first.
    status_viewer_t& Open() {
        EXPECT_EQ(camp::start_camp_process(io_, std::make_shared<test_facility_t>(true, false)), 1);
        return *System()->status_viewer;
    }
    // The texts at the height of stat row i.
    std::vector<shown_text_t> Row(status_viewer_t& viewer, int i) {
        std::vector<shown_text_t> row;
        // The order of the collected texts is kept, and the tests below rely on it when they pick
        // a text by index.
        for (const shown_text_t& text : Texts(*viewer.root))
            if (text.y == kStatY[i]) row.push_back(text);
        return row;
    }

    std::shared_ptr<stats_io_t> io_ = std::make_shared<stats_io_t>();
};

TEST_F(StatusViewerTest, TheNewestLivePreviewShowsAndTheRowsComeBackWhenTheyGo) {
    io_->changes[1] = {1, 0, 0, 0};
    io_->changes[2] = {0, -2, 0, 0};
    status_viewer_t& viewer = Open();
    const std::vector<shown_text_t> plain0{{0, 92, -1, "S0"}, {110, 92, 1, "10"}};
    EXPECT_EQ(Row(viewer, 0), plain0);

    data::item_t a, b;
    a.id = 1;
    b.id = 2;
    // Item 1 raises stat 0 by 1, so the row gains an arrow and 10 + 1 = 11 in the rising colour.
    // Both are drawn ahead of the current value, which makes index 2 the result.
    auto first = viewer.preview(&a, true, 1);
    EXPECT_EQ(Row(viewer, 0), (std::vector<shown_text_t>{{0, 92, -1, "S0"},
                                                         {140, 92, 1, "[ff6ab5ff]->"},
                                                         {200, 92, 1, "[ff6ab5ff]11"},
                                                         {110, 92, 1, "10"}}));
    auto second = viewer.preview(&b, true, -1);
    EXPECT_EQ(Row(viewer, 0), plain0) << "the newer preview replaces the older";
    // Item 2 lowers stat 1 by 2, so the result is 20 - 2 = 18 in the falling colour.
    EXPECT_EQ(Row(viewer, 1)[2], (shown_text_t{200, 116, 1, "[ffff796a]18"}));

    // The first handle is still held, so its preview takes over again on the next frame, and row 1
    // goes back to its label and value.
    second.reset();
    EXPECT_EQ(Row(viewer, 1).size(), 4u) << "until the next advancing frame";
    Frame();
    EXPECT_EQ(Row(viewer, 0).size(), 4u) << "the older preview is back";
    EXPECT_EQ(Row(viewer, 1).size(), 2u);
    first.reset();
    Frame();
    EXPECT_EQ(Row(viewer, 0), plain0);
}

TEST_F(StatusViewerTest, WithoutTheStatusFlagEveryValueIsHiddenAndNoChangeShows) {
    io_->answers["status_flag"] = 0;
    io_->changes[1] = {5, 5, 5, 5};
    status_viewer_t& viewer = Open();
    data::item_t a;
    a.id = 1;
    // The preview has to stay alive while the rows are read; without it, the missing change would
    // prove nothing.
    const auto kept = viewer.preview(&a, true, 1);
    for (int i = 0; i < 4; ++i) {
        const auto row = Row(viewer, i);
        ASSERT_EQ(row.size(), 2u) << i;
        EXPECT_EQ(row[1], (shown_text_t{110, kStatY[i], 1, "??"}));
    }
}

TEST_F(StatusViewerTest, ARemarkUnderlinesOneStatRowUntilItGoes) {
    status_viewer_t& viewer = Open();
    EXPECT_EQ(Lines(*viewer.root), 0);
    auto mark = viewer.remark(1);
    EXPECT_EQ(Lines(*viewer.root), 1);
    mark.reset();
    EXPECT_EQ(Lines(*viewer.root), 0) << "letting it go refreshes at once";
    // Rows count from 0 to 3. The handle is held during the check, so the missing line comes from
    // the row number and not from a released remark.
    const auto none = viewer.remark(4);
    EXPECT_EQ(Lines(*viewer.root), 0) << "row 4 is no row";
}

TEST_F(StatusViewerTest, TwoScriptVariablesMakeThePanelTallerWithAnExtraRow) {
    struct case_t {
        std::int32_t owner, unit;
        bool taller;
    };
    // An owner without a unit does not bring up the row; the last case sets both.
    const case_t cases[] = {{0, 0, false}, {5, 0, false}, {5, 0x01000002, true}};
    for (const case_t& c : cases) {
        data::set_ivalue(kExtraOwnerVar, c.owner);
        data::set_ivalue(kExtraUnitVar, c.unit);
        status_viewer_t& viewer = Open();
        EXPECT_EQ((*viewer.root->bone).m[3][1], 205.0f);
        float height = 0;
        // The frame is found by its type among the nodes under the root. The extra row adds 288 -
        // 252 = 36 to its height, while the root stays at 205.
        viewer.root->children.walk([&height](draw::node_t& node) {
            if (auto* frame = dynamic_cast<widget::frame_box_t*>(&node))
                height = frame->bottom - frame->top;
        });
        EXPECT_EQ(height, c.taller ? 288.0f : 252.0f);
        bool extra = false;
        for (const shown_text_t& text : Texts(*viewer.root))
            if (text.text == "Extra") extra = text.y == 286;
        EXPECT_EQ(extra, c.taller) << c.owner << "," << c.unit;
        // Ends this camp before the next case sets its variables and opens another.
        camp::drop_camp_body();
        Frame();
    }
}

TEST_F(StatusViewerTest, AnEmptyWeaponRowShowsTheIconOfTheLowestWeaponBit) {
    // Icon flags bits 1 and 2: the images 0x21000021 and 0x21000022.
    WriteTable("btUnit", "record\nid 16777217\nkind 1\nicon_flags 6\n");
    WriteTable("btImage",
               "record\nid 0x21000021\ncolour 7\nrecord\nid 0x21000022\ncolour 9\n"
               "record\nid 0x21000030\ncolour 2\n");
    // This is the unit written above as 16777217, the same number in decimal.
    data::set_ivalue(0, 0x01000001);
    status_viewer_t& viewer = Open();
    std::vector<std::string> rows;
    // The last stat row stands at 164, so this keeps only the texts of the rows further down.
    for (const shown_text_t& text : Texts(*viewer.root))
        if (text.y >= 194) rows.push_back(text.text);
    // Bit 1 is the lowest set in 6 (binary 110), so the first row shows image 0x21000021 with
    // colour 7, and colour 9 of bit 2 does not appear. The second row shows the colour of image
    // 0x21000030.
    EXPECT_EQ(rows, (std::vector<std::string>{"{07}-", "{02}-", "{00}-"}));
}

}  // namespace
}  // namespace camp_testing
