// The filled overlays on the recording device: box sets projected and
// indexed by the line sets' rule, their pulse, their drawing in batches that
// keep 16-bit indices in range; and the enclosure frame's quads, cache and
// two-pass draw.
#include "dungeon/grid_boxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "dungeon/tests/grid_overlay_fixture.h"
#include "platform/gpu/types.h"

namespace {

namespace stratum = vessik::stratum;
using stratum::implement_t;
using stratum::point_t;
using Vertex = implement_t::base_box_n::vertex_t;

// Five room cells in a row, x from 1 to 5 at y = 1, within a wall one cell thick.
const std::vector<std::string> kRow = {
    "#######",  //
    "#11111#",  //
    "#######",
};

// The recorder keeps raw bytes, so they are copied into typed vertices and not read in place. The
// draw must have used this vertex type, or the fields come out wrong.
std::vector<Vertex> VerticesOf(const gpu::RecordedDraw& draw) {
    std::vector<Vertex> v(draw.vertices.size() / sizeof(Vertex));
    std::memcpy(v.data(), draw.vertices.data(), v.size() * sizeof(Vertex));
    return v;
}

// Two bytes an index: the draws are expected to use 16-bit indices.
std::vector<std::uint16_t> IndicesOf(const gpu::RecordedDraw& draw) {
    std::vector<std::uint16_t> i(draw.indices.size() / 2);
    std::memcpy(i.data(), draw.indices.data(), i.size() * 2);
    return i;
}

using GridBoxesTest = dungeon_test::GridOverlayTest;

TEST_F(GridBoxesTest, BoxSetsKeepTheQuadsWithACornerOnTheDisplay) {
    Build(kRow);
    // The middle entry is no cell and must add no quad: the wide view below finds 8 vertices, not
    // 12.
    std::vector<point_t> cells{{1, 1}, stratum::kNonePoint, {5, 1}};
    const auto boxes = layout_->get_raw_grid_box(cells);
    EXPECT_TRUE(cells.empty()) << "a new set takes the list over";
    // The alpha bytes, 0x5F = 95 and 0x20 = 32, are the full strength from which the pulse test's
    // values are scaled.
    EXPECT_EQ(boxes->colours()[0], 0x5FFF4000u);
    EXPECT_EQ(boxes->colours()[1], 0x20FF4000u);
    const gpu::Vector3 first = Centre({1, 1});

    // Only the first cell's quad is near enough.
    Look(first.x, first.z, 4);
    Prepare();
    ASSERT_EQ(boxes->vertices().size(), 4u);
    // (X - 2, Z - 2) lies half the display's half-width left of the centre
    // and as far below it.
    EXPECT_FLOAT_EQ(boxes->vertices()[0].x, 16);
    // The screen's y runs downwards, so a corner with a smaller Z has the larger y. From a centre
    // of (32, 16), half of each half-size gives 32 - 16 = 16 and 16 + 8 = 24.
    EXPECT_FLOAT_EQ(boxes->vertices()[0].y, 24);
    EXPECT_FLOAT_EQ(boxes->vertices()[0].z, 0.5f);
    EXPECT_FLOAT_EQ(boxes->vertices()[0].rhw, 1);
    // Two triangles that share the diagonal between corners 0 and 2. The second quad's indices
    // below are the same six plus 4.
    EXPECT_EQ(boxes->indices(), (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0}));

    Look(Centre({3, 1}).x, first.z, 20);
    Prepare();
    EXPECT_EQ(boxes->vertices().size(), 8u);
    EXPECT_EQ(boxes->indices(), (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));

    // So close that the display lies inside the quad: no corner on it.
    Look(first.x, first.z, 1);
    // The corners lie 2 units from the centre and the view reaches only 1. Since corners alone
    // decide, a quad that covers the whole display is dropped, and Draw must then issue no call at
    // all.
    Prepare();
    Draw();
    EXPECT_TRUE(boxes->vertices().empty());
    EXPECT_TRUE(boxes->indices().empty());
    EXPECT_EQ(Draws(), 0u);

    std::vector<point_t> none;
    const auto empty = layout_->get_raw_grid_box(none);
    Look(0, 0, 50);
    Prepare();
    EXPECT_TRUE(empty->vertices().empty());
}

TEST_F(GridBoxesTest, DrawersPulseOnlyWhileTheGameAdvancesAndPutTheirStatesBack) {
    Build(kRow);
    std::vector<point_t> cells{{2, 1}};
    const auto boxes = layout_->get_raw_grid_box(cells);
    gpu::Device& device = *d3d_app->device;
    // These states differ from the ones the drawers set, so a state that is not put back shows at
    // the end of the test.
    device.SetFVF(0x102);
    device.SetRenderState(gpu::kRsZEnable, 1);
    device.SetRenderState(gpu::kRsZWriteEnable, 1);
    device.SetRenderState(gpu::kRsAlphaTestEnable, 1);
    device.SetRenderState(gpu::kRsCullMode, gpu::kCullCcw);
    Look(0, 0, 20);
    Prepare();

    // The pulse is |cos(phase)|, and the phase grows by 2 for each second the game advances. Alpha
    // is cut to a whole number: 95 x 0.8776 = 83.4 gives 83, and 32 x 0.8776 = 28.1 gives 28. The
    // steps build on each other, so their order matters: the fourth takes the phase from 0.5 on to
    // pi / 2.
    const double half_pi = std::numbers::pi / 2;
    const struct {
        double dt;
        bool advancing;
        std::uint32_t tested_alpha, see_through_alpha;
    } steps[] = {
        {0.0, true, 95, 32},                // pulse 1 at the start
        {0.25, true, 83, 28},               // |cos 0.5| = 0.8776
        {1.0, false, 83, 28},               // paused: the pulse holds
        {(half_pi - 0.5) / 2, true, 0, 0},  // phase pi / 2
        {half_pi / 2, true, 95, 32},        // phase pi: back to 1
    };
    for (const auto& step : steps) {
        Advance(step.dt, step.advancing);
        backend_->ClearRecords();
        Draw();
        const auto& draws = backend_->draws();
        // One draw tested against depth and one that shows through, in that order. Both are made
        // even when the pulse has brought alpha down to 0.
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(VerticesOf(draws[0])[0].colour, step.tested_alpha << 24 | 0xFF4000u);
        EXPECT_EQ(VerticesOf(draws[1])[3].colour, step.see_through_alpha << 24 | 0xFF4000u);
    }
    const auto& draws = backend_->draws();
    for (std::size_t i = 0; i < 2; ++i) {
        const gpu::DeviceState& state = draws[i].state;
        EXPECT_EQ(draws[i].call.fvf, gpu::kFvfXyzRhw | gpu::kFvfDiffuse);
        EXPECT_EQ(draws[i].call.primitive_count, 2u);
        EXPECT_EQ(state.render[gpu::kRsZEnable], i == 0 ? 1u : 0u);
        EXPECT_EQ(state.render[gpu::kRsZWriteEnable], 0u);
        EXPECT_EQ(state.render[gpu::kRsAlphaTestEnable], 0u);
        EXPECT_EQ(state.render[gpu::kRsCullMode], std::uint32_t(gpu::kCullNone));
        EXPECT_EQ(state.textures[0], nullptr);
    }
    // Each variable starts at a value other than the one expected, so a read that fills nothing in
    // cannot pass.
    std::uint32_t fvf = 0, z_write = 0, alpha_test = 0, cull = 0;
    device.GetFVF(&fvf);
    device.GetRenderState(gpu::kRsZWriteEnable, &z_write);
    device.GetRenderState(gpu::kRsAlphaTestEnable, &alpha_test);
    device.GetRenderState(gpu::kRsCullMode, &cull);
    EXPECT_EQ(fvf, 0x102u);
    EXPECT_EQ(z_write, 1u);
    EXPECT_EQ(alpha_test, 1u);
    EXPECT_EQ(cull, std::uint32_t(gpu::kCullCcw));
}

TEST_F(GridBoxesTest, ManyQuadsAreDrawnInBatchesThatKeepTheirIndicesInRange) {
    Build(kRow);
    // Ten quads more than a batch holds, all from the same cell: repeated cells are not merged, so
    // the count of quads stays exact.
    const std::size_t quads = implement_t::base_box_n::kBatchQuads + 10;
    std::vector<point_t> cells(quads, point_t{2, 1});
    const auto boxes = layout_->get_raw_grid_box(cells);
    Look(0, 0, 20);
    Prepare();
    ASSERT_EQ(boxes->vertices().size(), quads * 4);
    Draw();
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 4u) << "two batches for each drawer";
    // The second batch has 10 quads: 40 vertices, 20 triangles and 60 indices. Its indices start
    // again from 0, so its last quad begins at 36. Indices that ran on from the first batch would
    // point past the batch's own vertices.
    const std::uint32_t expected_vertices[2] = {4 * implement_t::base_box_n::kBatchQuads, 40};
    // The first two draws are the first drawer's batches.
    for (std::size_t i = 0; i < 2; ++i) {
        const gpu::RecordedDraw& draw = draws[i];
        EXPECT_EQ(draw.call.vertex_count, expected_vertices[i]);
        EXPECT_EQ(draw.call.primitive_count, expected_vertices[i] / 2);
        const std::vector<std::uint16_t> indices = IndicesOf(draw);
        ASSERT_EQ(indices.size(), draw.call.primitive_count * 3);
        EXPECT_LT(*std::max_element(indices.begin(), indices.end()), draw.call.vertex_count);
        EXPECT_EQ(indices[indices.size() - 6], expected_vertices[i] - 4) << "the batch's last quad";
    }
}

TEST_F(GridBoxesTest, EnclosureFramesSurroundTheirCellsAndDrawInTwoPasses) {
    Build(kRow);
    AddFile("bmp\\battle\\waku02b.png", Png(std::vector<std::uint32_t>(16, 0xFFFFFFFF), 4, 4));
    auto frame = layout_->get_grid_enclosed({2, 1, 3, 2});
    // While a frame is held, asking for the same rectangle gives the same object, not a second one
    // drawn over it.
    EXPECT_EQ(layout_->get_grid_enclosed({2, 1, 3, 2}), frame);
    const gpu::Vector3 centre = Centre({2, 1});
    const struct {
        std::size_t first;
        float width, height;
        std::uint32_t colour;
    } quads[] = {
        {0, 5.75f, 0.2f, 0x80000000}, {4, 7.0f, 2.0f, 0xC0FFFFFF}, {8, 7.0f, 2.0f, 0x40FFFFFF}};
    // The rectangle's far corner is exclusive, so {2, 1, 3, 2} is the single cell (2, 1) and the
    // quads are centred on it. A cell is 5 units wide: 1.15 x 5 = 5.75 and 1.4 x 5 = 7. Corners 0
    // and 2 are opposite, which is why their difference gives the size.
    for (const auto& q : quads) {
        const auto* v = &frame->vertices()[q.first];
        EXPECT_FLOAT_EQ(v[2].x - v[0].x, q.width) << "1.15 or 1.4 cells";
        EXPECT_FLOAT_EQ(v[2].z - v[0].z, q.width);
        EXPECT_FLOAT_EQ((v[0].x + v[2].x) / 2, centre.x);
        EXPECT_FLOAT_EQ((v[0].z + v[2].z) / 2, centre.z);
        const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v[i].y, q.height);
            EXPECT_EQ(v[i].colour, q.colour);
            EXPECT_EQ(v[i].u, uv[i][0]);
            EXPECT_EQ(v[i].v, uv[i][1]);
        }
        EXPECT_EQ(v[1].x, v[0].x);
        EXPECT_EQ(v[1].z, v[2].z);
    }

    gpu::Device& device = *d3d_app->device;
    device.SetRenderState(gpu::kRsZEnable, 0);
    device.SetRenderState(gpu::kRsAlphaRef, 7);
    device.SetRenderState(gpu::kRsAlphaTestEnable, 1);
    device.SetSamplerState(0, gpu::kSampMagFilter, 1);
    Draw();
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 3u);
    // Four triangles are two quads, two are one. The first pass keeps texels with alpha above its
    // reference of 96 and writes their depth; the second takes the low side without writing, so
    // faint edges do not hide what is drawn behind them later.
    const struct {
        std::uint32_t triangles, z, z_write, alpha_function;
    } passes[] = {
        {4, 1, 1, gpu::kCmpGreater},    // lo: the firm texels write depth
        {4, 1, 0, gpu::kCmpLessEqual},  // lo: the faint ones do not
        {2, 0, 0, gpu::kCmpLessEqual},  // hi: through everything
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const gpu::DeviceState& state = draws[i].state;
        EXPECT_EQ(draws[i].call.primitive_count, passes[i].triangles);
        // 0x142 is position, diffuse colour and one set of texture coordinates; unlike the box
        // sets, these vertices are still to be transformed by the device.
        EXPECT_EQ(draws[i].call.fvf, 0x142u);
        EXPECT_EQ(state.render[gpu::kRsZEnable], passes[i].z);
        EXPECT_EQ(state.render[gpu::kRsZWriteEnable], passes[i].z_write);
        EXPECT_EQ(state.render[gpu::kRsAlphaFunc], passes[i].alpha_function);
        EXPECT_EQ(state.render[gpu::kRsAlphaTestEnable], 1u);
        EXPECT_EQ(state.sampler[0][gpu::kSampMagFilter], 2u);
        EXPECT_NE(state.textures[0], nullptr) << "the frame picture";
    }
    EXPECT_EQ(draws[0].state.render[gpu::kRsAlphaRef], 96u);
    std::uint32_t z = 1, alpha_ref = 0, filter = 0;
    device.GetRenderState(gpu::kRsZEnable, &z);
    device.GetRenderState(gpu::kRsAlphaRef, &alpha_ref);
    device.GetSamplerState(0, gpu::kSampMagFilter, &filter);
    EXPECT_EQ(z, 0u);
    EXPECT_EQ(alpha_ref, 7u);
    EXPECT_EQ(filter, 1u);

    // The layout must not keep the frame alive: dropping the caller's pointer destroys it, and the
    // next Draw has to find it gone from the drawing as well.
    const std::weak_ptr<implement_t::grid_enclosed_t> gone = frame;
    frame.reset();
    EXPECT_TRUE(gone.expired());
    backend_->ClearRecords();
    Draw();
    EXPECT_EQ(Draws(), 0u);
}

}  // namespace
