// Image boxes, gauges and picture-font numbers over a small image table, a
// glyph table and one 20 x 10 picture.
#include "ui/image_widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/records/master_tables.h"
#include "graphics/device/d3d_application.h"
#include "menu_fixture.h"
#include "platform/gpu/recording_backend.h"
#include "tools/record_recipe.h"
#include "ui/image_text.h"
#include "vlib/path_table.h"

namespace {

namespace widget = vessik::widget;
using vessik::draw_state_t;

// Each test builds a widget from a record id, prepares it and reads the resulting vertices or
// glyphs. The records come from two tables that SetUp writes as text recipes, turns into table
// files and adds to the test's files. The loaded tables and the image text caches outlive a single
// test, so both are emptied on the way in and on the way out; otherwise a test could see the
// records of the one before.
class ImageWidgetsTest : public menu_testing::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        info::unload_master_tables();
        widget::reset_image_text_caches_for_testing();
        AddFile("bmp\\pic.png", Png(std::vector<std::uint32_t>(200, 0xFFFFFFFF), 20, 10));
        // 1: the whole picture centred; 2: a 10 x 10 part at its natural
        // origin; 3: a picture that is missing. Glyph pictures 100 to 110.
        std::string images =
            "record\nid 1\norigin_x nan\norigin_y nan\nright nan\nbottom nan\nname pic\n"
            "record\nid 2\nleft 10\nright 20\nbottom 10\nname pic\n"
            "record\nid 3\nright 4\nbottom 4\nname nothing\n"
            "record\nid 4\nleft 0\nright 4\nbottom 4\nname pic\n";
        std::string glyphs = "record\nfont 5\n";
        for (int glyph = 0; glyph <= 10; ++glyph) {
            // Each glyph picture reaches from 5 above its origin to 5 below, so text is centred
            // vertically on its y position.
            images += "record\nid " + std::to_string(100 + glyph) +
                      "\norigin_y -5\nright 10\nbottom 10\nname pic\n";
            // A glyph record has six slots, so glyphs 0 to 5 fill the first record and 6 to 10 the
            // second: glyph 7 goes to slot 1 of the second. Glyph 10 is the sign.
            const std::string slot = "[" + std::to_string(glyph % 6) + "] ";
            if (glyph == 6) glyphs += "record\nfont 5\n";
            glyphs += "index" + slot + std::to_string(glyph) + "\nimage" + slot +
                      std::to_string(100 + glyph) + "\noffset" + slot + "1\nadvance" + slot +
                      "10\nextent" + slot + "11\n";
        }
        // Kerning: 1 then 2 comes 3 closer.
        glyphs += "record\nfont 5\nindex[0] -1\nfirst[0] 1\nsecond[0] 2\noffset[0] -3\n";
        WriteTable("btImage", images);
        WriteTable("btChCode", glyphs);
    }
    void TearDown() override {
        widget::reset_image_text_caches_for_testing();
        info::unload_master_tables();
        MenuTest::TearDown();
    }
    // Turns a recipe into the table's file. A mistake in a recipe fails the test with the
    // converter's message, but the assertion leaves only this method, so SetUp goes on.
    void WriteTable(const std::string& name, const std::string& recipe) {
        std::string error;
        const auto bytes = tools::WriteRecordRecipe("table " + name + "\n" + recipe, error);
        ASSERT_TRUE(bytes) << error;
        AddFile("data\\" + name + ".dat", *bytes);
    }
};

TEST_F(ImageWidgetsTest, NaNEdgesGiveTheWholePictureAndNaNOriginsCentreIt) {
    widget::image_box_t box(1, 100, 50, 1.0, 1.0f);
    ASSERT_NE(box.texture(), nullptr);
    ASSERT_EQ(box.texture()->state(), 1);
    draw_state_t context;
    box.prepare(context);
    const auto& v = box.vertices();
    // The 20 x 10 picture centred on (100, 50) reaches from 90 to 110 and from 45 to 55. Vertex 0
    // is the top left corner and vertex 2 the bottom right.
    EXPECT_FLOAT_EQ(v[0].x, 90);
    EXPECT_FLOAT_EQ(v[0].y, 45);
    EXPECT_FLOAT_EQ(v[2].x, 110);
    EXPECT_FLOAT_EQ(v[2].y, 55);
    // Texture coordinates are fractions of the surface, which may be larger than the picture: on a
    // surface 32 wide the right edge would be 20 / 32 = 0.625, not 1.
    const float w = static_cast<float>(box.texture()->surface_width());
    const float h = static_cast<float>(box.texture()->surface_height());
    EXPECT_FLOAT_EQ(v[2].u, 20 / w);
    EXPECT_FLOAT_EQ(v[2].v, 10 / h);
}

TEST_F(ImageWidgetsTest, AGaugeCropsThePictureInsteadOfSqueezingIt) {
    widget::image_gauge_t gauge(2, widget::directional_t::right, 0, 0, 1.0f, 1.0);
    gauge.set_value(0.5);
    draw_state_t context;
    gauge.prepare(context);
    const auto& v = gauge.vertices();
    const auto& uv = gauge.uv();
    // Half of the 10 wide picture ends at x = 5, and its u lies halfway as well. Had the picture
    // been squeezed, u would still be that of the full right edge.
    EXPECT_FLOAT_EQ(v[1].x, 5);
    EXPECT_FLOAT_EQ(v[1].u, uv[0] + (uv[2] - uv[0]) / 2);
    EXPECT_FLOAT_EQ(v[0].u, uv[0]);
    // A value below 0 counts as 0: the gauge has no width rather than growing to the left.
    gauge.set_value(-1);
    gauge.prepare(context);
    EXPECT_FLOAT_EQ(gauge.vertices()[2].x, 0);
}

TEST_F(ImageWidgetsTest, PointSamplingAtScaleOneAndLinearWhenScaled) {
    gpu::Device* device = d3d_app->device;
    // A known filter is set first, so the check after each draw can tell that the box put the old
    // one back. The scaled box needs this, because it draws with the linear filter.
    device->SetSamplerState(0, gpu::kSampMagFilter, gpu::kTexFPoint);
    ASSERT_EQ(device->BeginScene(), gpu::kOk);
    for (const auto& [scale, filter] :
         {std::pair{1.0f, gpu::kTexFPoint}, std::pair{1.5f, gpu::kTexFLinear}}) {
        widget::image_box_t box(1, 100, 50, 1.0, scale);
        draw_state_t context;
        box.prepare(context);
        backend_->ClearRecords();
        box.draw(context);
        ASSERT_EQ(backend_->draws().size(), 1u);
        EXPECT_EQ(backend_->draws()[0].state.sampler[0][gpu::kSampMagFilter], filter) << scale;
        std::uint32_t after = 0;
        device->GetSamplerState(0, gpu::kSampMagFilter, &after);
        EXPECT_EQ(after, gpu::kTexFPoint);
    }
    device->EndScene();
}

TEST_F(ImageWidgetsTest, APictureThatFailsToLoadIsNotTriedAgain) {
    widget::image_box_t box(3, 0, 0, 1.0, 1.0f);
    ASSERT_NE(box.texture(), nullptr);
    EXPECT_EQ(box.texture()->state(), -1);
    // The missing picture now exists, so a second attempt would succeed; a false answer shows that
    // the failure was remembered.
    AddFile("bmp\\nothing.png", Png(std::vector<std::uint32_t>(4, 0xFFFFFFFF), 2, 2));
    // The box hands out a const pointer, while ensure_loaded changes the texture. The shared
    // pointer made here has a deleter that does nothing: the box still owns the texture and must
    // outlive it.
    auto texture = std::const_pointer_cast<vessik::graphic::file_texture_t>(
        std::shared_ptr<const vessik::graphic::file_texture_t>(box.texture(), [](auto*) {}));
    EXPECT_FALSE(texture->ensure_loaded());
    // An unknown id draws nothing: no picture at all.
    widget::image_box_t none(999, 0, 0, 1.0, 1.0f);
    EXPECT_EQ(none.texture(), nullptr);
}

TEST_F(ImageWidgetsTest, SpritePathsResolveInTheSpriteFolder) {
    std::string error;
    const auto bytes =
        tools::WriteRecordRecipe("table btImage\nrecord\nid 9\nname ..\\SPRITE\\digits\n", error);
    ASSERT_TRUE(bytes) << error;
    // Takes the place of the table from SetUp. Unloading makes the next lookup read the new file.
    AddFile("data\\btImage.dat", *bytes);
    info::unload_master_tables();
    const auto texture = widget::image_texture(info::imageinf_t::find(9));
    EXPECT_EQ(texture->path(), CPathTable::Get(path_category::kSprite, "digits"));
}

TEST_F(ImageWidgetsTest, AnIconSheetHasTheRecordsWidthInCellsPerSide) {
    const auto sheet = widget::make_user_icon(4);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->texture(), nullptr);
    // Record 4 is 4 wide, which here means 4 cells per side and not pixels: the 20 pixels of the
    // picture make cells of 20 / 4 = 5.
    EXPECT_EQ(sheet->icons()->columns, 4);
    EXPECT_EQ(sheet->icons()->rows, 4);
    EXPECT_EQ(sheet->icons()->cell_size, 5);  // 20 pixels wide
    EXPECT_EQ(sheet->icons()->texture, sheet->texture());
    EXPECT_EQ(widget::make_user_icon(999), nullptr);
    // An unknown id gives no sheet at all, while a known record whose picture is missing gives a
    // sheet that is marked as not loaded. Callers have to check for both.
    const auto missing = widget::make_user_icon(3);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->icons()->loaded);
    // A width that is no number (right NaN) makes one cell, the whole sheet.
    const auto whole = widget::make_user_icon(1);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->icons()->columns, 1);
    EXPECT_EQ(whole->icons()->cell_size, 20);
}

// A number and what it should become, from left to right. Each adjustment belongs to the glyph at
// the same place and is the kerning against the glyph before it.
struct NumberCase {
    const char* name;
    std::uint32_t number;
    bool sign;
    std::vector<std::int32_t> glyphs;
    std::vector<float> adjustments;
};

TEST_F(ImageWidgetsTest, NumbersBecomeGlyphsKernedOnlyByListedPairs) {
    // Zero still shows one digit. In 120 the 2 follows a 1 and moves by -3. In 21 the same digits
    // come in the other order, which is not listed, so nothing moves; its sign, glyph 10, goes in
    // front.
    const NumberCase cases[] = {
        {"zero", 0, false, {0}, {0}},
        {"120", 120, false, {1, 2, 0}, {0, -3, 0}},
        {"signed 21", 21, true, {10, 2, 1}, {0, 0, 0}},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        widget::image_text_t text(5, 0, 0, 1.0, 1.0f);
        text.set_number(c.number);
        if (c.sign) text.set_sign_prefix();
        draw_state_t context;
        text.prepare(context);
        std::vector<std::int32_t> glyphs;
        std::vector<float> adjustments;
        for (const auto& glyph : text.glyphs()) {
            glyphs.push_back(glyph.index);
            adjustments.push_back(glyph.adjustment);
            EXPECT_NE(glyph.box, nullptr);
        }
        EXPECT_EQ(glyphs, c.glyphs);
        EXPECT_EQ(adjustments, c.adjustments);
    }
}

TEST_F(ImageWidgetsTest, CentredTextIsPlacedSymmetricallyAboutItsPosition) {
    // A whole position, one that rounds down and one that rounds up.
    for (const float x : {200.0f, 200.3f, 200.7f}) {
        widget::image_text_t text(5, x, 100, 1.0, 1.0f);
        text.set_number(33);
        draw_state_t context;
        text.prepare(context);
        ASSERT_EQ(text.glyphs().size(), 2u);
        // Two glyphs of advance 10, extent 11 and offset 1: the total is 21.
        EXPECT_FLOAT_EQ(text.total_advance(), 21);
        // The centre is the nearest whole number, moved 0.15 back towards x: 200.3 gives 200.15
        // and 200.7 gives 200.85. A whole x of 200 also gives 200.15.
        const float rounded = std::nearbyint(x);
        const float c = rounded > x ? rounded - 0.15f : rounded + 0.15f;
        const float left = text.glyphs()[0].box->x;
        // Half of the total to the left of the centre, then the first glyph's offset of 1 to the
        // right: for 200.3 that is 200.15 - 9.5 = 190.65.
        EXPECT_FLOAT_EQ(left, c - (21.0f / 2 - 1));
        // Vertically centred on y: the glyphs reach from -5 to 5.
        EXPECT_FLOAT_EQ(text.glyphs()[0].box->y, 100);
    }
}

}  // namespace
