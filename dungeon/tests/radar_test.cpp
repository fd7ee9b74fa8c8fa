// The radar and open-map textures on the recording device: cell sizes,
// wall bands and floor fills, the open map's marks, the radar's placement
// and stage 1, and a device reset that redraws from the marks; and one
// generated floor drawn by OpenGL off-screen, kept as a PNG.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/frame_hooks.h"
#include "core/random_uniform_int.h"
#include "dungeon/layout.h"
#include "dungeon/tests/dungeon_test_support.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/format.h"
#include "platform/gpu/image.h"

namespace {

namespace stratum = vessik::stratum;
using vessik::ROGUE::CRogueMap;

// A colour as the A4R4G4B4 textures keep it: four bits a channel, widened.
constexpr std::uint32_t Q(std::uint32_t c) {
    // Keeps the high four bits of each byte and repeats them by multiplying by 0x11: 0x60 becomes
    // 6, then 0x66. Applied to the alpha byte as well, so 0xFF stays 0xFF.
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= ((c >> (shift + 4)) & 15u) * 0x11u << shift;
    return out;
}
// After the rounding kGrey is 0xFF666666, kFloor 0xFF4444FF and kVisited 0xFF000000. A visited
// cell is therefore opaque black and differs from an unmarked one, which is 0, only in its alpha.
constexpr std::uint32_t kGrey = Q(0xFF606060), kWhite = 0xFFFFFFFF, kFloor = Q(0xFF4040FF),
                        kVisited = Q(0xFF010101);

// Wall (5, 0) touches no floor; wall (4, 0) touches the corridor (3, 1)
// only diagonally.
const std::vector<std::string> kSmall = {
    "######",  //
    "#11+##",  //
    "######",
};

// Runs on the fixture's recording device with the 6 x 3 map kSmall. It does not derive from
// DungeonTest, so it resets the global grid by itself.
class RadarTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // Screen scale and display area are globals that the placement test overwrites; they are
        // kept here and put back in TearDown.
        saved_scale_ = app::screen_scale();
        saved_area_ = app::content_rect();
        layout_ = std::make_unique<stratum::implement_t>(
            &seed_, nullptr, nullptr, [](CRogueMap& map) { dungeon_test::DrawMap(map, kSmall); });
    }
    void TearDown() override {
        // The layout goes first, since its map holds textures created on the device that the base
        // fixture manages.
        layout_.reset();
        app::screen_scale() = saved_scale_;
        app::content_rect() = saved_area_;
        stratum::reset_grid_for_testing();
        GraphicsTest::TearDown();
    }
    CRogueMap& Map() { return layout_->map(); }
    // Reads the top mip level as 32-bit ARGB, row after row without pitch padding, which lets At
    // compute a plain index.
    static std::vector<std::uint32_t> Pixels(const D3DTexture* texture) {
        gpu::Surface* s = static_cast<gpu::Texture*>(texture->texture.Get())->level(0);
        return gpu::ReadArgb(s->desc().format, s->pixels().data(), s->pitch(), s->desc().width,
                             s->desc().height);
    }
    // The pixel (px, py) inside cell (x, y) of a texture.
    std::uint32_t At(const D3DTexture* texture, std::int32_t x, std::int32_t y, std::int32_t px,
                     std::int32_t py) {
        // Uses the cell size of the latest CreateRadar, so the texture must come from that same
        // call. With 8-pixel cells on the 6-wide map, pixel (0, 7) of cell (3, 1) is in row 15,
        // column 24: 15 * 48 + 24 = 744.
        const std::int32_t s = Map().radar_cell_size;
        return Pixels(texture)[std::size_t((y * s + py) * Map().width * s + x * s + px)];
    }

    stratum::floor_seed_t seed_{1, 2, 3, 4};
    std::unique_ptr<stratum::implement_t> layout_;
    double saved_scale_ = 1.0;
    app::content_rect_t saved_area_;
};

TEST_F(RadarTest, CellSizesOfZeroOrLessAreEightPixels) {
    // Sizes 0 and -1 fall back to 8 and give a 48 x 24 texture; size 4 is taken as it is and gives
    // 24 x 12.
    for (std::int32_t size : {0, -1, 4}) {
        ASSERT_TRUE(Map().CreateRadar(size, true));
        const std::uint32_t s = size > 0 ? std::uint32_t(size) : 8u;
        EXPECT_EQ(Map().radar_cell_size, std::int32_t(s));
        EXPECT_EQ(Map().radar_texture()->texture_width, 6 * s);
        EXPECT_EQ(Map().radar_texture()->texture_height, 3 * s);
        EXPECT_EQ(Map().radar_texture()->format, gpu::kFmtA4R4G4B4);
        EXPECT_EQ(Map().radar_texture()->name, "RadarMap");
        EXPECT_EQ(Map().open_map_texture()->name, "OpenMap");
    }
    // Without the second argument no open map is made, and the one left by the loop's last pass is
    // gone too.
    ASSERT_TRUE(Map().CreateRadar(8, false));
    EXPECT_EQ(Map().open_map_texture(), nullptr);
}

TEST_F(RadarTest, WallsFacingFloorGetAGreyBandBehindAWhiteOne) {
    ASSERT_TRUE(Map().CreateRadar(8, true));
    const D3DTexture* radar = Map().radar_texture();
    // Pixel (px, py) counts from the cell's top left corner. Wall (1, 0) has floor below it, so
    // its band lies along the bottom: rows 6 and 7 white, row 5 grey, row 4 clear. A wall that
    // meets floor only diagonally gets a square in that corner and no band.
    struct {
        const char* what;
        std::int32_t x, y, px, py;
        std::uint32_t expected;
    } const cases[] = {
        {"floor", 1, 1, 4, 4, kFloor},
        {"corridor", 3, 1, 0, 7, kFloor},
        {"wall above floor: white band", 1, 0, 4, 7, kWhite},
        {"wall above floor: white band, second row", 1, 0, 4, 6, kWhite},
        {"wall above floor: grey behind it", 1, 0, 4, 5, kGrey},
        {"wall above floor: clear beyond", 1, 0, 4, 4, 0},
        {"corner wall: white corner", 0, 0, 7, 7, kWhite},
        {"corner wall: grey corner", 0, 0, 5, 5, kGrey},
        {"corner wall: clear elsewhere", 0, 0, 4, 7, 0},
        {"diagonal only: corner square", 4, 0, 0, 7, kWhite},
        {"diagonal only: no band", 4, 0, 4, 7, 0},
        {"wall among walls", 5, 0, 7, 7, 0},
        {"wall among walls", 5, 1, 0, 4, 0},
    };
    // Carries on after a mismatch, and the label tells which case failed.
    for (const auto& c : cases) EXPECT_EQ(At(radar, c.x, c.y, c.px, c.py), c.expected) << c.what;
}

TEST_F(RadarTest, TheOpenMapShowsStepsVisitsAndTheWallsBesideThem) {
    ASSERT_TRUE(Map().CreateRadar(4, true));
    const D3DTexture* open = Map().open_map_texture();
    // This cell ends up both stepped and visited, and the white of the step wins over the visited
    // colour.
    layout_->marks_view().visit_cell({1, 1}, 0);
    // Marks (2, 1) as visited without a step. The corridor cell (3, 1) next to it stays unmarked
    // and so remains 0.
    Map().MarkVisited(2, 1, 2, 1);
    EXPECT_EQ(At(open, 1, 1, 0, 0), kWhite) << "stepped";
    EXPECT_EQ(At(open, 2, 1, 0, 0), kVisited) << "visited";
    EXPECT_EQ(At(open, 1, 0, 0, 0), kWhite) << "a wall beside a marked cell";
    EXPECT_EQ(At(open, 3, 1, 0, 0), 0u) << "unmarked";
    EXPECT_EQ(At(open, 5, 0, 0, 0), 0u);

    // Redrawn whole from the marks: the same picture.
    const std::vector<std::uint32_t> marked = Pixels(open);
    // Until here the marks were drawn into the texture as they were set; a full redraw must give
    // the same pixels, or the picture would change after a device reset.
    Map().RedrawOpenMap();
    EXPECT_EQ(Pixels(open), marked);

    layout_->marks_view().clear_marks();
    EXPECT_EQ(At(open, 1, 1, 0, 0), 0u);
    // Revealed cells without a step take the visited colour. Wall (5, 0), which has only walls
    // around it, turns white now because those neighbours are marked too.
    layout_->marks_view().reveal_map();
    EXPECT_EQ(At(open, 1, 1, 0, 0), kVisited);
    EXPECT_EQ(At(open, 5, 0, 0, 0), kWhite) << "every wall is beside a revealed cell";
}

TEST_F(RadarTest, TheRadarSitsInTheDisplayAreaByItsPlacementAndRestoresStageOne) {
    // The scale of 2 and an area that does not start at the origin make both count in the expected
    // positions. The area is 1280 x 720 pixels.
    app::screen_scale() = 2.0;
    app::content_rect() = {100, 50, 1380, 770};
    ASSERT_TRUE(Map().CreateRadar(8, true));
    gpu::Device& device = *d3d_app->device;
    // Placement 0 puts the radar in the bottom right corner, at (1332, 746); placement 1 centres
    // it, at (716, 398).
    struct {
        std::uint8_t placement;
        float left, top;
    } const cases[] = {
        // Scale 4 x 2 / 8 = 1: the radar is 48 x 24 pixels.
        {0, 100 + (1280 - 48.0f), 50 + (720 - 24.0f)},
        {1, 100 + (1280 - 48.0f) / 2, 50 + (720 - 24.0f) / 2},
    };
    for (const auto& c : cases) {
        // Earlier records are dropped, so that the single draw expected below belongs to this
        // pass.
        backend_->ClearRecords();
        device.BeginScene();
        Map().DrawRadar(4.0f, c.placement);
        device.EndScene();
        EXPECT_EQ(Map().placement, c.placement);
        EXPECT_EQ(Map().drawn_width, 48.0f);
        EXPECT_EQ(Map().drawn_height, 24.0f);
        ASSERT_EQ(backend_->draws().size(), 1u);
        const gpu::RecordedDraw& draw = backend_->draws()[0];
        float xy[2];
        std::memcpy(xy, draw.vertices.data(), sizeof xy);
        // The quad is shifted by half a pixel, as Direct3D 9 needs for texel centres to fall on
        // pixel centres.
        EXPECT_EQ(xy[0], c.left - 0.5f);
        EXPECT_EQ(xy[1], c.top - 0.5f);
        std::uint32_t colour;
        // The colour follows four floats of position, hence offset 16. Its alpha of 0x9C is 156 of
        // 255, which leaves the scene visible through the radar.
        std::memcpy(&colour, draw.vertices.data() + 16, 4);
        EXPECT_EQ(colour, 0x9CFFFFFFu);
        // Stage 1 multiplies the radar by the open map: where the open map is 0, colour and alpha
        // both become 0 and the floor stays hidden. Coordinate set 0 is shared, so the two
        // textures line up cell for cell.
        EXPECT_EQ(draw.state.stage[1][gpu::kTssColorOp], std::uint32_t(gpu::kTopModulate));
        EXPECT_EQ(draw.state.stage[1][gpu::kTssAlphaOp], std::uint32_t(gpu::kTopModulate));
        EXPECT_EQ(draw.state.stage[1][gpu::kTssTexCoordIndex], 0u);
        EXPECT_EQ(draw.state.textures[1], Map().open_map_texture()->texture.Get());
        EXPECT_EQ(draw.state.textures[0], Map().radar_texture()->texture.Get());

        // After the draw stage 1 has to be off, unbound and back on coordinate set 1; otherwise
        // later draws would be multiplied by the open map as well.
        std::uint32_t value = 0;
        device.GetTextureStageState(1, gpu::kTssColorOp, &value);
        EXPECT_EQ(value, std::uint32_t(gpu::kTopDisable));
        device.GetTextureStageState(1, gpu::kTssAlphaOp, &value);
        EXPECT_EQ(value, std::uint32_t(gpu::kTopDisable));
        device.GetTextureStageState(1, gpu::kTssTexCoordIndex, &value);
        EXPECT_EQ(value, 1u);
        gpu::BaseTexture* bound = nullptr;
        device.GetTexture(1, &bound);
        EXPECT_EQ(bound, nullptr);
        // GetTexture adds a reference to what it returns, so a texture still bound here must be
        // released even though the check has failed.
        if (bound) bound->Release();
    }
}

TEST_F(RadarTest, ADeviceResetRedrawsTheOpenMapFromTheMarks) {
    // The mark lives in the map's cells, not in the texture, and so outlasts the device loss. The
    // test never calls CreateRadar itself: both textures and the cell size of 8 must be there
    // after the reset.
    layout_->marks_view().visit_cell({1, 1}, 0);
    d3d_app->device->SimulateDeviceLoss();
    d3d_app->device->SimulateDeviceRegained();
    ASSERT_EQ(d3d_app->Reset(nullptr), gpu::kOk);
    ASSERT_NE(Map().open_map_texture(), nullptr);
    EXPECT_EQ(Map().radar_cell_size, 8);
    EXPECT_EQ(At(Map().open_map_texture(), 1, 1, 3, 3), kWhite);
    EXPECT_EQ(At(Map().radar_texture(), 1, 1, 3, 3), kFloor);
}

// A generated floor's radar drawn by the OpenGL back end: the party's cell
// shows the floor colour through the mask, the unexplored floor stays
// hidden; the frame is kept as test_output/dungeon_radar.png.
class RadarPixelTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        saved_scale_ = app::screen_scale();
        saved_area_ = app::content_rect();
        // The application set up by the base fixture is dropped and one on OpenGL started in its
        // place. Where that cannot start, the test is skipped with the reason.
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(kSize, kSize, &why)) GTEST_SKIP() << why;
    }
    // googletest runs this after a skip in SetUp as well, which is why the globals are saved
    // before the device is started.
    void TearDown() override {
        app::screen_scale() = saved_scale_;
        app::content_rect() = saved_area_;
        stratum::reset_grid_for_testing();
        GraphicsTest::TearDown();
    }
    static constexpr std::uint32_t kSize = 256;
    double saved_scale_ = 1.0;
    app::content_rect_t saved_area_;
};

TEST_F(RadarPixelTest, AGeneratedFloorsRadarShowsTheExploredCells) {
    const stratum::floor_seed_t seed{0x2A7F0C19u, 0x0BADF00Du, 0x13579BDFu, 0x2468ACE0u};
    const std::uint32_t rank = 1;
    // The global random engine is copied before the build and put back after it, so generating
    // this floor does not alter the numbers later code draws.
    const vessik::core::xorshift128_t engine = vessik::core::global_random_state();
    stratum::implement_t layout(&seed, nullptr, nullptr,
                                vessik::ROGUE::rogue_map_builder_t{rank, seed});
    vessik::core::global_random_state() = engine;
    const stratum::rect_t first = layout.room_rect(0);
    const stratum::rect_t second = layout.room_rect(1);
    const stratum::point_t party{first.x0 + 1, first.y0 + 1};
    // Entering the room makes its cells visited, which the mask draws black; the visit then marks
    // the party's cell as stepped, which gives it a white mask that lets the floor colour through.
    layout.marks_view().enter_room(0);
    layout.marks_view().visit_cell(party, 1);

    app::screen_scale() = 1.0;
    app::content_rect() = {0, 0, std::int32_t(kSize), std::int32_t(kSize)};
    gpu::Device& device = *d3d_app->device;
    // Blending by source alpha makes masked-out parts leave the black clear colour untouched.
    // Stage 0 also multiplies in the vertex alpha.
    device.SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    device.SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    device.SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    device.SetTextureStageState(0, gpu::kTssAlphaOp, gpu::kTopModulate);
    device.Clear(0, nullptr, gpu::kClearTarget, 0xFF000000, 1, 0);
    device.BeginScene();
    // At a screen scale of 1 a cell covers 3 x 3 pixels, the factor the lookups below use.
    layout.map().DrawRadar(3.0f, /*placement=*/1);
    device.EndScene();

    const float left = (kSize - layout.map().drawn_width) / 2;
    const float top = (kSize - layout.map().drawn_height) / 2;
    // Samples the middle of a cell, away from its neighbours: cell 3 is read at 3.5 * 3 = 10.5
    // pixels from the radar's edge.
    const auto pixel = [&](stratum::point_t cell) {
        return graphics_testing::BackBufferPixel(int(left + (cell.x + 0.5f) * 3),
                                                 int(top + (cell.y + 0.5f) * 3));
    };
    const std::uint32_t seen = pixel(party);
    // Floor colour 0xFF4444FF at alpha 156 of 255 over black gives blue near 156 and red near 42,
    // well clear of both limits: above 64, and more than 48 above red.
    EXPECT_GT(seen & 0xFF, 0x40u) << std::hex << seen;
    EXPECT_GT(seen & 0xFF, ((seen >> 16) & 0xFF) + 0x30) << std::hex << seen;
    EXPECT_EQ(pixel({second.x0 + 1, second.y0 + 1}), 0u) << "an unexplored room";
    EXPECT_EQ(graphics_testing::BackBufferPixel(0, 0), 0u) << "outside the radar";

    std::vector<std::uint32_t> frame(std::size_t(kSize) * kSize);
    gpu::Surface* back = device.back_buffer();
    gpu::LockedRect locked;
    ASSERT_EQ(back->LockRect(&locked, nullptr, gpu::kLockReadOnly), gpu::kOk);
    for (std::uint32_t y = 0; y < kSize; ++y) {
        // Copied row by row, because the locked pitch may be larger than the 1024 bytes of a row.
        std::memcpy(frame.data() + y * kSize,
                    static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch, kSize * 4);
        // Alpha is forced to opaque so that the blended frame does not come out see-through in the
        // PNG.
        for (std::uint32_t x = 0; x < kSize; ++x) frame[y * kSize + x] |= 0xFF000000u;
    }
    back->UnlockRect();
    std::vector<std::uint8_t> png;
    ASSERT_EQ(gpu::EncodeImage(gpu::ImageFileFormat::kPng, frame.data(), kSize, kSize, false, &png),
              gpu::kOk);
    const std::filesystem::path folder = std::filesystem::current_path() / "test_output";
    std::filesystem::create_directories(folder);
    // Binary mode keeps the bytes from newline translation. The temporary stream closes at the end
    // of the statement, which flushes the file.
    std::ofstream(folder / "dungeon_radar.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

}  // namespace
