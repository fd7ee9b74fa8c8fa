// Stage batches: which pieces take part, that a chunk out of view draws
// nothing, and, on the OpenGL device, that a batched stage shows the pixels
// of its pieces drawn one by one, also after a piece was removed, hidden,
// moved, faded or hooked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/device/d3d_application.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_model.h"
#include "graphics/field/field_pass_renderer.h"
#include "graphics/field/field_scene.h"
#include "graphics/field/stage_batch.h"
#include "graphics/tests/field/field_fixture.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resource.h"
#include "vlib/path_table.h"

namespace {

using graphics_testing::Quad;
using graphics_testing::QuadsX;

// A square tile of edge 4 lying flat at y = 0, its normal up.
Quad FlatTile(const std::string& material, const std::string& texture) {
    return {material, {{-2, 0, 2}, {2, 0, 2}, {-2, 0, -2}, {2, 0, -2}}, {0, 1, 0}, texture, ""};
}

// An upright square of edge 4 facing -z.
Quad UprightTile(const std::string& material) {
    // The square is centred on the origin in the plane z = 0, so a placement's translation is the
    // tile's centre: moved to (2, 0, 20) it spans x 0 to 4 and y -2 to 2.
    return graphics_testing::Upright(material, -2, 2, -2, 2, 0, "", "");
}

// Holds two sets of references: the pieces a test has placed, and the carriers that the last call
// of Batch built from them. A test changes the stage by changing pieces_, and goes back to
// unbatched drawing by clearing carriers_.
class StageBatchTest : public graphics_testing::FieldTest {
protected:
    // The carriers go first, then the pieces they were built from, and both before the base
    // fixture is torn down, so no reference held here outlives it.
    void TearDown() override {
        carriers_.clear();
        pieces_.clear();
        FieldTest::TearDown();
    }

    // Loads the model of `file` (written on first use) at the placement, with
    // the extension line given for its material; the piece is kept.
    CModel* Place(const std::string& file, const Quad& quad, const gpu::Matrix& placement,
                  const std::string& extension = "") {
        const std::string path = "mesh\\map\\" + file + ".x";
        const std::string text = QuadsX({quad});
        AddFile(path, {text.begin(), text.end()});
        // The line names the quad's own material, so the extension applies to the piece's only
        // subset. An empty extension still gives a well-formed line that sets nothing more.
        const std::string line = "@material " + quad.material + " " + extension + "\r\n";
        CXFileExtend extend;
        extend.ParseBuffer(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
        CModel* model = map_->Load(path.c_str(), &extend, nullptr, &placement, false, 0);
        // A failed load is not kept but still returned as null, so the caller has to assert on the
        // result.
        if (model != nullptr) pieces_.push_back(gpu::Ref<CModel>::Share(model));
        return model;
    }
    // The pointers are borrowed: they last only as long as something, such as pieces_, still holds
    // the models. Their order is the order of placing.
    std::vector<CModel*> Pieces() const {
        std::vector<CModel*> out;
        for (const auto& piece : pieces_) out.push_back(piece.Get());
        return out;
    }
    // The result has to be kept, since dropping the carriers puts the pieces back to drawing
    // themselves. A second call builds the new set before the assignment lets go of the old one.
    void Batch(float chunk_edge) { carriers_ = BuildStageBatches(Pieces(), chunk_edge); }

    std::vector<gpu::Ref<CModel>> pieces_;
    std::vector<gpu::Ref<CModel>> carriers_;
};

struct JoinCase {
    const char* name;
    const char* extension;
    bool joins;
};

class StageBatchJoinTest : public StageBatchTest, public ::testing::WithParamInterface<JoinCase> {};

// One answer is checked in three places: the test for joining, the piece's link to its batch and
// the number of carriers. A single piece that may join is enough to make a carrier, so a count of
// 0 means refusal and not too few pieces.
TEST_P(StageBatchJoinTest, OnlyPiecesWhoseDrawingNeverChangesJoin) {
    CModel* piece =
        Place("tile", UprightTile("stone"), gpu::MatrixTranslation(0, 0, 10), GetParam().extension);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(CanJoinStageBatch(*piece), GetParam().joins);
    Batch(8);
    EXPECT_EQ(piece->stage_batch() != nullptr, GetParam().joins);
    EXPECT_EQ(carriers_.size(), GetParam().joins ? 1u : 0u);
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Extensions, StageBatchJoinTest,
                         ::testing::Values(JoinCase{"Plain", "", true},
                                           JoinCase{"AlphaTested", "@blend mask", true},
                                           JoinCase{"DepthBiased", "@zbias 2 @cull none", true},
                                           JoinCase{"Blended", "@blend alpha", false},
                                           JoinCase{"Additive", "@blend add", false},
                                           JoinCase{"Fading", "@trans", false},
                                           JoinCase{"Scrolling", "@scroll 1 0.5 0 0", false},
                                           JoinCase{"AnimatedTexture", "@anime 2 1.0", false},
                                           JoinCase{"Billboard", "@trace 0 1 0", false},
                                           JoinCase{"NormalRewrite", "@normal_light", false},
                                           JoinCase{"Water", "@water", false},
                                           JoinCase{"Reflecting", "@reflect", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The test below draws no frame; what counts there is that a hook is set, not what it returns.
int HoldDraw(CModel*, int, std::int32_t, std::int32_t, std::uint32_t, void*, void*) {
    return 0;
}

TEST_F(StageBatchTest, AHookedOrMirroredPieceDrawsItself) {
    CModel* hooked = Place("tile", UprightTile("stone"), gpu::MatrixTranslation(0, 0, 10));
    CModel* mirrored = Place("tile", UprightTile("stone"), gpu::MatrixTranslation(4, 0, 10));
    ASSERT_NE(hooked, nullptr);
    ASSERT_NE(mirrored, nullptr);
    // Both marks are set before the batches are built, so this covers the choice of pieces. A hook
    // set on a piece already in a batch is the Hooked case further down.
    hooked->draw_hook = HoldDraw;
    mirrored->flags |= kModelMirrored;
    Batch(8);
    EXPECT_TRUE(carriers_.empty());
    EXPECT_EQ(hooked->stage_batch(), nullptr);
    EXPECT_EQ(mirrored->stage_batch(), nullptr);
}

TEST_F(StageBatchTest, AChunkOutOfViewDrawsNothingAndOneInViewDrawsOnce) {
    // The camera stands at the origin looking along +z: two pieces in a
    // chunk ahead, two in a chunk behind, of two objects of one material.
    for (const float z : {20.0f, -20.0f}) {
        ASSERT_NE(Place("tile_a", UprightTile("stone"), gpu::MatrixTranslation(2, 0, z)), nullptr);
        ASSERT_NE(Place("tile_b", UprightTile("stone"), gpu::MatrixTranslation(6, 0, z)), nullptr);
    }
    // The backend's record grows from frame to frame, so a frame's draws are the difference in its
    // length, and the newest draw is the last entry.
    const auto draws = [&] {
        const std::size_t before = backend_->draws().size();
        d3d_app->device->BeginScene();
        DrawModelGroup(1, kAllLevels, kPassOrdinaryAndFading, map_);
        d3d_app->device->EndScene();
        return backend_->draws().size() - before;
    };
    // Two and not four: the pieces behind the camera are already left out one by one. The single
    // draw after batching therefore comes from joining the two in view.
    ASSERT_EQ(draws(), 2u) << "each piece in view by itself";
    Batch(16);
    ASSERT_EQ(carriers_.size(), 2u);
    EXPECT_EQ(draws(), 1u);
    EXPECT_EQ(backend_->draws().back().call.primitive_count, 4u) << "both pieces' faces";
    // Turned away from both chunks.
    D3D_SetView({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(draws(), 0u);
    D3D_SetView({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    // The tiles face -z, so the camera now sees their backs. The count is of draw calls, which the
    // device's culling of faces does not lower.
    EXPECT_EQ(draws(), 1u);
}

// The same stage drawn by the OpenGL device into a 64 x 64 back buffer, seen
// from above, with a light whose angle to each tile shows in its shade.
class StageBatchPixelTest : public StageBatchTest {
protected:
    void SetUp() override {
        StageBatchTest::SetUp();
        CPathTable::Init(L"");
        AddFile("mesh\\map\\white.png", Png({0xFFFFFFFFu}, 1, 1));
        AddFile("mesh\\map\\amber.png", Png({0xFFFFC040u}, 1, 1));
        // The application the base fixture set up is dropped before the OpenGL one starts, so the
        // view, states and light below must be set after this point. Where no such device can
        // start, the test is skipped with the reason.
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(64, 64, &why)) GTEST_SKIP() << why;
        // The eye is about 26.8 from the origin, and half of 0.8 radians opens to about 11.3
        // there, so the floor, 8 to each side, fits into the frame.
        D3D_SetPerspective(0.8f, 1.0f, 1.0f, 100.0f);
        D3D_SetView({0, 24, -12}, {0, 0, 0}, {0, 1, 0});
        gpu::Device* d = d3d_app->device;
        d->SetRenderState(gpu::kRsLighting, 1);
        d->SetRenderState(gpu::kRsFogEnable, 0);
        d->SetRenderState(gpu::kRsAmbient, 0xFF202020u);
        gpu::Light light;
        light.type = gpu::LightType::kDirectional;
        light.diffuse = {1, 1, 1, 1};
        // A flat tile's normal meets this light at a cosine of 0.5 / 0.877, about 0.57. The tilted
        // tile's cosine differs, so a batch that moved its corners but not its normal would show
        // another shade.
        light.direction[0] = 0.6f;
        light.direction[1] = -0.5f;
        light.direction[2] = 0.4f;
        d->SetLight(0, &light);
        d->LightEnable(0, 1);
    }

    // A 4 x 4 floor of two materials from four files, one tile tilted so
    // that its normal is turned too, and the white tile at column 2, row 0
    // (centre x 2, z -6) of a file of its own.
    void LayFloor() {
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                const bool amber = (row + column) % 2 != 0;
                // The tile with a file of its own is the one the change tests alter. Fading writes
                // to the mesh of its object, which no other tile can then be sharing.
                const std::string file = amber                     ? "amber"
                                         : row == 0 && column == 2 ? "white_own"
                                         : column < 2              ? "white_a"
                                                                   : "white_b";
                // Centres fall at -6, -2, 2 and 6, so tiles of edge 4 meet edge to edge and cover
                // -8 to 8 both ways.
                gpu::Matrix placement =
                    gpu::MatrixTranslation(float(column) * 4 - 6, 0, float(row) * 4 - 6);
                // The rotation comes first in the product, so the tile turns about its own centre
                // and then moves to (-2, 0, -2). The other order would swing it round the world's
                // origin.
                if (row == 1 && column == 1)
                    placement = gpu::MatrixMultiply(gpu::MatrixRotationZ(0.5f), placement);
                ASSERT_NE(
                    Place(file,
                          FlatTile(amber ? "amber" : "white", amber ? "amber.png" : "white.png"),
                          placement),
                    nullptr);
            }
        }
    }

    std::vector<std::uint32_t> Render() {
        gpu::Device* d = d3d_app->device;
        d->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        d->BeginScene();
        FieldPassRenderer(map_);
        d->EndScene();
        std::vector<std::uint32_t> pixels(64 * 64);
        gpu::LockedRect locked;
        gpu::Surface* surface = d->back_buffer();
        EXPECT_EQ(surface->LockRect(&locked, nullptr, gpu::kLockReadOnly), gpu::kOk);
        // Copied row by row, since the surface's pitch may be larger than the 256 bytes of a row.
        for (int y = 0; y < 64; ++y)
            std::memcpy(&pixels[std::size_t(y) * 64],
                        static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch, 64 * 4);
        surface->UnlockRect();
        // Only colour is compared, so the alpha byte is cleared; an untouched pixel becomes 0.
        for (std::uint32_t& p : pixels) p &= 0x00FFFFFFu;
        return pixels;
    }
    // Counts pixels that differ at all, with no tolerance. Both pictures must be the same size, as
    // those from Render are.
    static std::size_t Differing(const std::vector<std::uint32_t>& a,
                                 const std::vector<std::uint32_t>& b) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
        return n;
    }
};

TEST_F(StageBatchPixelTest, ABatchedStageShowsThePixelsOfItsPiecesDrawnOneByOne) {
    LayFloor();
    const std::vector<std::uint32_t> pieces = Render();
    ASSERT_GT(Differing(pieces, std::vector<std::uint32_t>(pieces.size(), 0)), 1000u)
        << "the floor fills most of the view";
    Batch(8);
    // Chunks of edge 8 split the 16 x 16 floor into 2 x 2. Each holds two white and two amber
    // tiles, so one carrier serves both materials.
    ASSERT_EQ(carriers_.size(), 4u);
    for (CModel* piece : Pieces()) EXPECT_NE(piece->stage_batch(), nullptr);
    EXPECT_EQ(Differing(Render(), pieces), 0u);
}

struct ChangeCase {
    const char* name;
    // Gets the list as well as the piece, because a change may drop the reference; the piece must
    // not be used afterwards unless it is still in the list.
    std::function<void(std::vector<gpu::Ref<CModel>>& pieces, CModel* piece)> change;
    // Whether the frame shows it: a faded mesh's vertex alpha is not what a
    // lit subset's alpha comes from.
    bool shows = true;
};

class StageBatchChangeTest : public StageBatchPixelTest,
                             public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(StageBatchChangeTest, AChangedPieceLeavesTheBatchAndDrawsAsItsOwnDrawWould) {
    LayFloor();
    Batch(8);
    const std::vector<std::uint32_t> before = Render();
    CModel* piece = nullptr;
    // The translation is in the matrix's fourth row. Comparing floats exactly works because 2 * 4
    // - 6 and 0 * 4 - 6 are exact.
    for (CModel* p : Pieces())
        if (p->offset.m[3][0] == 2 && p->offset.m[3][2] == -6) piece = p;
    ASSERT_NE(piece, nullptr);
    ASSERT_NE(piece->stage_batch(), nullptr);
    GetParam().change(pieces_, piece);
    // Compares addresses only, as the piece may be gone by now. Its link to the batch is read
    // further down only if it was kept.
    const bool kept = std::any_of(pieces_.begin(), pieces_.end(),
                                  [&](const gpu::Ref<CModel>& p) { return p.Get() == piece; });
    const std::vector<std::uint32_t> batched = Render();
    if (kept) {
        EXPECT_EQ(piece->stage_batch(), nullptr) << "it left the batch";
    }
    if (GetParam().shows) {
        EXPECT_GT(Differing(batched, before), 0u) << "the change shows";
    }
    // Without carriers the same changed pieces draw themselves, which gives the picture the
    // batched frame has to match.
    carriers_.clear();
    EXPECT_EQ(Differing(batched, Render()), 0u) << "the same as every piece by itself";
}

void Remove(std::vector<gpu::Ref<CModel>>& pieces, CModel* piece) {
    std::erase_if(pieces, [&](const gpu::Ref<CModel>& p) { return p.Get() == piece; });
}

// Moved replaces the whole placement: the tile leaves a gap at its old place and hovers 2 above
// the floor's middle, clear of the tilted tile, whose edge rises only about 1.
INSTANTIATE_TEST_SUITE_P(
    Changes, StageBatchChangeTest,
    ::testing::Values(
        ChangeCase{"Removed", Remove},
        ChangeCase{"Hidden", [](auto&, CModel* piece) { piece->flags &= ~kModelDrawn; }},
        ChangeCase{
            "Moved",
            [](auto&, CModel* piece) { piece->SetWorldMatrix(gpu::MatrixTranslation(0, 2, 0)); }},
        ChangeCase{"Faded",
                   [](auto&, CModel* piece) {
                       D3DMesh::SetAlpha(
                           static_cast<D3DMesh*>(piece->object->frame_root->mesh_container), 96);
                   },
                   /*shows=*/false},
        ChangeCase{"Hooked",
                   [](auto&, CModel* piece) {
                       // Set once the batch exists, so the piece has to leave it. The case keeps
                       // the default for shows, so the frame must differ from the one before.
                       piece->draw_hook = [](CModel*, int before, std::int32_t, std::int32_t,
                                             std::uint32_t, void*, void*) { return before; };
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
