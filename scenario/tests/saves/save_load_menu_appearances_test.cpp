// The save and load menus' frame with its grid lines and their cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "scenario/saves/save_load_menu.h"
#include "scenario/tests/scenario_device_fixture.h"
#include "ui/frame_resources.h"

namespace {

using vessik::save_load_menu_t;
using vessik::widget::colour_vertex_t;

// Checks the geometry and colours that the menus' frame and cursor hand to the graphics backend.
// Each test sizes an appearance, renders it through menu2::Render and reads the last recorded draw
// back as vertices. ClearRecords comes just before a render whose draws are counted or expected to
// be absent, so that earlier draws cannot answer for it.
class SaveLoadAppearancesTest : public ScenarioDeviceTest {
protected:
    void TearDown() override {
        menu2::reset_frame_resources_for_testing();
        ScenarioDeviceTest::TearDown();
    }
    // The vertices of the last recorded draw.
    std::vector<colour_vertex_t> LastDrawVertices() const {
        // At least one draw must have been recorded, since back() on an empty list is undefined.
        const gpu::RecordedDraw& draw = backend_->draws().back();
        std::vector<colour_vertex_t> vertices(draw.vertices.size() / sizeof(colour_vertex_t));
        std::memcpy(vertices.data(), draw.vertices.data(),
                    vertices.size() * sizeof(colour_vertex_t));
        return vertices;
    }
};

TEST_F(SaveLoadAppearancesTest, TheFrameDrawsALineUnderEachRowAndBetweenColumns) {
    struct grid_case_t {
        const char* name;
        int columns, rows;
        float width, height;
        std::uint32_t colour;
        std::uint32_t lines;
    };
    // A grid has one line per row and one between neighbouring columns, rows + columns - 1 in all:
    // 6 for the page and 10 for the tabs.
    const grid_case_t cases[] = {
        {"page", 2, 5, 720, 440, 0xFF72869Eu, 5 + 1},
        {"tabs", 10, 1, 645, 24, 0xFF9B7979u, 1 + 9},
    };
    for (const grid_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        save_load_menu_t::frame_appearance_t frame(c.columns, c.rows, c.colour);
        frame.SetScale(1);
        frame.SetSize(c.width, c.height);
        menu2::DrawParameter at(100, 50);
        backend_->ClearRecords();
        menu2::Render(frame, at);
        ASSERT_FALSE(backend_->draws().empty());
        const gpu::RecordedDraw& draw = backend_->draws().back();
        EXPECT_EQ(draw.call.type, gpu::PrimitiveType::kLineList);
        EXPECT_EQ(draw.call.primitive_count, c.lines);
        const std::vector<colour_vertex_t> vertices = LastDrawVertices();
        ASSERT_EQ(vertices.size(), 2 * c.lines);
        for (const colour_vertex_t& v : vertices) EXPECT_EQ(v.colour, c.colour);
        // The first line lies under the first row, on pixel centres, moved
        // to the frame's place.
        const float row_bottom = c.height / static_cast<float>(c.rows);
        // For the page 440 / 5 = 88, so the line lies at 50 + 88 - 0.5 = 137.5.
        EXPECT_FLOAT_EQ(vertices[0].y, 50 + std::round(row_bottom) - 0.5f);
        EXPECT_FLOAT_EQ(vertices[0].x, 100 - 0.5f);
        EXPECT_FLOAT_EQ(vertices[1].x, 100 + c.width - 0.5f);
        // The last one divides the last two columns from top to bottom.
        const float last_column =
            c.width * static_cast<float>(c.columns - 1) / static_cast<float>(c.columns);
        // The tabs show why the rounding matters: 645 * 9 / 10 = 580.5 rounds to 581, which puts
        // the line at 680.5.
        EXPECT_FLOAT_EQ(vertices.back().x, 100 + std::round(last_column) - 0.5f);
        EXPECT_FLOAT_EQ(vertices.back().y, 50 + c.height - 0.5f);
    }
}

TEST_F(SaveLoadAppearancesTest, AHalfTransparentFrameHalvesItsLines) {
    save_load_menu_t::frame_appearance_t frame(2, 5, 0xFF72869Eu);
    frame.SetSize(100, 100);
    menu2::DrawParameter faded(0, 0, 1, 0.5f);
    menu2::Render(frame, faded);
    // Only the alpha byte changes: 0xFF * 0.5 = 127.5 becomes 0x80, rounded up, and the colour
    // bytes stay.
    EXPECT_EQ(LastDrawVertices()[0].colour, 0x8072869Eu);
    menu2::DrawParameter hidden(0, 0, 1, 0);
    backend_->ClearRecords();
    menu2::Render(frame, hidden);
    // At zero opacity nothing is submitted, not even a fully transparent draw.
    EXPECT_TRUE(backend_->draws().empty());
}

TEST_F(SaveLoadAppearancesTest, TheCursorCornersLieOnPixelCentresAtFractionalPlaces) {
    save_load_menu_t::cursor_appearance_t cursor;
    cursor.SetSteady(true);
    cursor.SetSize(40, 20);
    menu2::DrawParameter at(10.3f, 20.7f);
    backend_->ClearRecords();
    menu2::Render(cursor, at);
    ASSERT_EQ(backend_->draws().size(), 1u);
    const std::vector<colour_vertex_t> corners = LastDrawVertices();
    ASSERT_EQ(corners.size(), 4u);
    // The standard cursor would start at 9.8, 20.2.
    EXPECT_FLOAT_EQ(corners[0].x, 9.5f);
    // The place is rounded down, not to the nearest pixel: 20.7 gives 20 - 0.5 = 19.5, where the
    // nearest would give 20.5. The size is then added unchanged, so the opposite corner is at 19.5
    // + 20 = 39.5.
    EXPECT_FLOAT_EQ(corners[0].y, 19.5f);
    EXPECT_FLOAT_EQ(corners[2].x, 49.5f);
    EXPECT_FLOAT_EQ(corners[2].y, 39.5f);
}

}  // namespace
