// Field materials on the recording device: what the extension file gives a
// subset, the cull overrides, the water kept out of the mirrored views, the
// fade and its group, scrolling, animated frames and the widened formats.
#include "graphics/field/field_material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "app/tests/screen_fixture.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/object_workers.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_mesh_preparation.h"
#include "graphics/field/field_model.h"
#include "graphics/tests/field/field_fixture.h"
#include "platform/gpu/d3dx_mesh.h"
#include "platform/gpu/device.h"
#include "platform/gpu/vertex_declaration.h"

namespace {

// A quad of two triangles facing the camera at z, one material "plate"
// textured "plate.png"; with `colours`, vertex colours too.
std::string PlateX(float z, bool colours) {
    const std::string d = std::to_string(z);
    // Each corner is written as x;y;z with x and y at -1 or 1, so the quad is centred on the z
    // axis. The two faces 0,1,2 and 0,2,3 share the diagonal from corner 0 to corner 2. The
    // MeshMaterialName template is declared at the top so that the block of that name further down
    // can be parsed.
    std::string x =
        "xof 0303txt 0032\n"
        "template MeshMaterialName {\n <DC475F64-B932-4f21-95D2-9254B8D0157D>\n"
        " DWORD nMaterials;\n array STRING names[nMaterials];\n}\n"
        "Frame F { Mesh M { 4; -1;-1;" +
        d + ";, -1;1;" + d + ";, 1;1;" + d + ";, 1;-1;" + d +
        ";; 2; 3; 0, 1, 2;, 3; 0, 2, 3;; "
        "MeshNormals { 4; 0;0;-1;, 0;0;-1;, 0;0;-1;, 0;0;-1;; 2; 3; 0,1,2;, 3; 0,2,3;; }"
        "MeshTextureCoords { 4; 0;1;, 0;0;, 1;0;, 1;1;; }";
    // The Mesh block is still open here, so the colours become part of the mesh. They must be
    // added before the next append, which closes it.
    if (colours)
        x += "MeshVertexColors { 4; 0; 1;1;1;1;;, 1; 1;1;1;1;;, 2; 1;1;1;1;;, 3; 1;1;1;1;;; }";
    // Both faces use material 0. The braces after the texture name close the texture, the material
    // and the list, which leaves the name block inside the mesh. The last two braces then close
    // the mesh and the frame.
    x += "MeshMaterialList { 1; 2; 0, 0;; Material { 1;1;1;0.5;; 0; 0;0;0;; 0;0;0;; "
         "TextureFilename { \"plate.png\"; } } } "
         "MeshMaterialName { 1; \"plate\"; } } }\n";
    return x;
}

// The plate moved by one bone, which lifts it by 1 along y.
std::string SkinnedPlateX() {
    std::string x = PlateX(10, false);
    // The 9 is the length of "Frame F {". The text put back opens the same frame and adds a child
    // frame whose matrix has 0,1,0 in its last row, the translation row, hence the lift by 1 along
    // y.
    x.replace(x.find("Frame F {"), 9,
              "Frame F { Frame Bone { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; "
              "} }");
    // All four vertices hang on the one bone with weight 1, and the offset matrix is the identity,
    // so a skinned vertex is its bind position moved by the bone's matrix alone.
    const std::string skin =
        "XSkinMeshHeader { 1; 1; 1; } SkinWeights { \"Bone\"; 4; 0, 1, 2, 3; 1, 1, 1, 1; "
        "1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } ";
    // The search runs from the end because the template declaration near the top holds the same
    // name. A forward search would put the skin blocks into that declaration instead of into the
    // mesh.
    x.insert(x.rfind("MeshMaterialName"), skin);
    return x;
}

// Shared by the material tests: it puts the plate's texture in place, loads the plate under a
// chosen extension entry and reaches the record of its one subset.
class FieldMaterialTest : public graphics_testing::FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        // The texture has to be there before a test calls LoadPlate, since the plate's material
        // names it. One white pixel is enough, as the tests look at device state and not at the
        // picture.
        AddFile("mesh\\map\\plate.png", Png({0xFFFFFFFFu}, 1, 1));
    }
    // Loads the plate with the extension text as the plate's entry.
    CModel* LoadPlate(const std::string& extension, float z = 10, bool colours = false) {
        return LoadWithEntry(PlateX(z, colours), "plate", extension);
    }
    // The plate has one material, so its record is number 0. With at(), a model that got no
    // records throws here instead of giving a reference past the end.
    static SMeshMaterial& Record(CModel* model) { return Container(model)->subset_materials.at(0); }
};

TEST_F(FieldMaterialTest, TheEntryGivesGroupLevelFlagsAndCallbacks) {
    struct Case {
        const char* extension;
        std::int32_t group, level;
        SubsetDrawCallback draw;
        bool update;
    };
    // The blend word alone tells groups 1 and 9 apart. A row with "@trans" still starts in the
    // group of its blend mode, but gets the fading draw callback and an update callback, which the
    // other rows lack.
    const Case cases[] = {
        {"@blend copy", 1, 0, DrawFieldSubset, false},
        {"@blend add @layer 3", 13, 3, DrawFieldSubset, false},
        {"@blend alpha @trans 2.0 64", 9, 0, DrawFadingSubset, true},
        // The fade comes first when a subset asks for both.
        {"@blend copy @poket @trans 2.0 64", 1, 0, DrawFadingSubset, true},
        // Without a stencil depth format "@poket" loses its bit before the
        // group 1 of stencil-tested subsets is chosen.
        {"@blend alpha @poket", 9, 0, DrawFieldSubset, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        CModel* model = LoadPlate(c.extension);
        ASSERT_NE(model, nullptr);
        const SMeshMaterial& r = Record(model);
        EXPECT_EQ(r.render_group, c.group);
        EXPECT_EQ(r.level, c.level);
        EXPECT_EQ(r.draw, c.draw);
        EXPECT_EQ(r.update != nullptr, c.update);
        // This has to stop the test on null, because the next line reads through the same pointer.
        ASSERT_NE(FieldExtendOf(&Record(model)), nullptr);
        // The home group is the one a faded subset goes back to, so straight after loading it must
        // equal the render group.
        EXPECT_EQ(FieldExtendOf(&Record(model))->home_group, c.group);
    }
}

TEST_F(FieldMaterialTest, WithoutAStencilDepthFormatStencilSubsetsAreNeverDrawn) {
    CModel* model = LoadPlate("@poket");
    // The test device's depth buffer is D16: the stencil bit goes, and
    // "@poket" had replaced the ordinary bit.
    EXPECT_EQ(Record(model).flags & 0x7u, 0u);
    // The options are shared by the whole field, so a subset that lost its stencil bit must not
    // leave a request for stencil work there either.
    EXPECT_EQ(field_render_state().options & 0x6u, 0u);
}

TEST_F(FieldMaterialTest, AMeshWithColourIsKeptAndOneWithoutGetsWhiteColours) {
    CModel* coloured = LoadPlate("@blend copy", 10, /*colours=*/true);
    // The end marker counts as an element of the declaration, which is why four real elements give
    // a size of 5.
    EXPECT_EQ(Container(coloured)->mesh()->GetDeclaration().size(), 5u)
        << "position, normal, texture, colour, end: nothing to add";
    CModel* plain = LoadPlate("@blend copy", 10, /*colours=*/false);
    gpu::Mesh* mesh = Container(plain)->mesh();
    // The offset is negative when the element is missing. The assertion below must therefore come
    // before the offset is added to the locked pointer.
    const std::int32_t offset = FindVertexElementOffset(mesh, gpu::kDeclUsageColor, 0);
    ASSERT_GE(offset, 0);
    std::uint8_t* v = nullptr;
    mesh->LockVertexBuffer(gpu::kLockReadOnly, reinterpret_cast<void**>(&v));
    std::uint32_t colour = 0;
    // The colour sits in a plain byte buffer at an offset found at run time, so it is copied out
    // rather than read through a cast pointer.
    std::memcpy(&colour, v + offset, sizeof colour);
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(colour, 0xFFFFFFFFu);
}

TEST_F(FieldMaterialTest, ASkinnedMeshWidensItsSourceAndSkinsTheNewLayout) {
    AddFile("mesh\\map\\second.png", Png({0xFFFFFFFFu}, 1, 1));
    // Each part of the entry asks for vertex data the skinned plate lacks: "@multi" for a second
    // texture set scaled by 2 and 3, "@normalmap" for tangent and binormal. The white colour comes
    // in addition.
    CModel* model = LoadWithEntry(SkinnedPlateX(), "plate",
                                  "@blend copy @multi second.png 2 3 @normalmap flat.png 0");
    ASSERT_NE(model, nullptr);
    D3DMesh* c = Container(model);
    // A plate loaded without skin information would have no skin source either, and the lines
    // below read the layout from that source.
    ASSERT_NE(c->skin_info, nullptr);
    // Source, drawn mesh and skin information share the widened layout.
    const std::vector<gpu::VertexElement> layout = c->skin_source->GetDeclaration();
    for (const std::uint8_t usage :
         {gpu::kDeclUsageColor, gpu::kDeclUsageTangent, gpu::kDeclUsageBinormal})
        EXPECT_GE(FindVertexElementOffset(c->skin_source.Get(), usage, 0), 0) << int{usage};
    // Asserted, not just expected, because the vertex loop below adds this offset to a pointer.
    ASSERT_GE(FindVertexElementOffset(c->skin_source.Get(), gpu::kDeclUsageTexCoord, 1), 0);
    // Skinning writes from the source into the drawn mesh, so elements and stride must agree. A
    // difference would put colours and texture coordinates at the wrong bytes.
    EXPECT_EQ(c->mesh()->GetDeclaration(), layout);
    EXPECT_EQ(c->mesh()->GetNumBytesPerVertex(), c->skin_source->GetNumBytesPerVertex());

    // Skinning carries the white colour and the scaled second set over.
    ASSERT_EQ(SkinMeshContainerNow(c), gpu::kOk);
    gpu::Mesh* drawn = c->mesh();
    std::uint8_t* v = nullptr;
    ASSERT_EQ(drawn->LockVertexBuffer(gpu::kLockReadOnly, reinterpret_cast<void**>(&v)), gpu::kOk);
    const std::uint32_t stride = drawn->GetNumBytesPerVertex();
    for (std::uint32_t i = 0; i < drawn->GetNumVertices(); ++i) {
        // The index is widened first so that the product with the stride is worked out in
        // std::size_t.
        const std::uint8_t* at = v + std::size_t{i} * stride;
        std::uint32_t colour;
        float position[3], first[2], second[2];
        std::memcpy(&colour, at + FindVertexElementOffset(drawn, gpu::kDeclUsageColor, 0), 4);
        // Position is read from offset 0, so this relies on widening leaving the position as the
        // first element.
        std::memcpy(position, at, sizeof position);
        std::memcpy(first, at + FindVertexElementOffset(drawn, gpu::kDeclUsageTexCoord, 0), 8);
        std::memcpy(second, at + FindVertexElementOffset(drawn, gpu::kDeclUsageTexCoord, 1), 8);
        EXPECT_EQ(colour, 0xFFFFFFFFu) << i;
        // The factors are those of "@multi second.png 2 3". A corner with first coordinates (1, 1)
        // must have (2, 3) in the second set, and a corner at (0, 0) stays there.
        EXPECT_FLOAT_EQ(second[0], first[0] * 2) << i;
        EXPECT_FLOAT_EQ(second[1], first[1] * 3) << i;
        // The bind heights are -1 and 1, and the bone adds 1, which gives 0 and 2. Unskinned
        // vertices would still show -1 or 1 and fail.
        EXPECT_TRUE(position[1] == 0.0f || position[1] == 2.0f) << "lifted by the bone " << i;
    }
    drawn->UnlockVertexBuffer();
}

TEST_F(FieldMaterialTest, TheFixedFunctionFormatGainsColourAndOnlyAMissingSecondSet) {
    using gpu::kFvfDiffuse, gpu::kFvfNormal, gpu::kFvfTex1, gpu::kFvfTex2, gpu::kFvfXyz;
    // With false no second set is asked for, so only the diffuse colour is added and the one
    // texture set stays.
    EXPECT_EQ(WidenedFvf(kFvfXyz | kFvfNormal | kFvfTex1, false),
              kFvfXyz | kFvfNormal | kFvfDiffuse | kFvfTex1);
    // The texture part of a fixed-function format is a count and not one bit for each set, so Tex1
    // has to be replaced by Tex2. Putting both together would give 0x300, a different count.
    EXPECT_EQ(WidenedFvf(kFvfXyz | kFvfTex1, true), kFvfXyz | kFvfDiffuse | kFvfTex2);
    EXPECT_EQ(WidenedFvf(kFvfXyz | kFvfTex2, true), kFvfXyz | kFvfDiffuse | kFvfTex2);
    // A format with more sets than two already has a second one, so its count must not be cut down
    // to two.
    EXPECT_EQ(WidenedFvf(kFvfXyz | 0x300u, true), kFvfXyz | kFvfDiffuse | 0x300u);
}

TEST_F(FieldMaterialTest, AnimationFramesCountOnFromTheTextureNumber) {
    // Frame 0 is the file named by the material itself when the name ends in digits.
    EXPECT_EQ(AnimationFrameName("mesh\\map\\wave07.png", 0), "mesh\\map\\wave07.png");
    // 7 + 3 = 10, which fills the two digits of "07". The leading zero belongs to the width and is
    // not kept as a character.
    EXPECT_EQ(AnimationFrameName("mesh\\map\\wave07.png", 3), "mesh\\map\\wave10.png");
    // Without digits the number goes in front of the extension, and that holds for frame 0 too, so
    // "sky.png" itself is not one of the frames.
    EXPECT_EQ(AnimationFrameName("mesh\\map\\sky.png", 0), "mesh\\map\\sky0.png");
    EXPECT_EQ(AnimationFrameName("mesh\\map\\sky.png", 2), "mesh\\map\\sky2.png");
    // 9 + 1 needs a second digit, so the number may grow past its old width. The name also shows
    // that no extension is needed.
    EXPECT_EQ(AnimationFrameName("a9", 1), "a10");
    // A cycle of 0 (or less) stays on frame 0 instead of dividing by it.
    EXPECT_EQ(AnimationFrameIndex(4, 10.0, 0.0f), 0u);
    EXPECT_EQ(AnimationFrameIndex(4, 10.0, -1.0f), 0u);
    // Half of a cycle of 1 over four frames: 0.5 / 1 x 4 = 2.
    EXPECT_EQ(AnimationFrameIndex(4, 0.5, 1.0f), 2u);
    // Time beyond one cycle wraps: 1.25 leaves 0.25, and 0.25 x 4 = 1.
    EXPECT_EQ(AnimationFrameIndex(4, 1.25, 1.0f), 1u);
    // With no frames there is nothing to choose from, and the index is 0. A caller must still
    // check that the list is not empty before using it.
    EXPECT_EQ(AnimationFrameIndex(0, 1.25, 1.0f), 0u);
}

TEST_F(FieldMaterialTest, AnimatedTexturesLoadEveryFrame) {
    AddFile("mesh\\map\\plate0.png", Png({0xFFFF0000u}, 1, 1));
    AddFile("mesh\\map\\plate1.png", Png({0xFF00FF00u}, 1, 1));
    CModel* model = LoadPlate("@anime 3 1.5");
    const SFieldMaterialExtend* x = FieldExtendOf(&Record(model));
    // The list has as many places as the entry asks for, whether or not each file exists. The
    // assertion also guards the indexing below.
    ASSERT_EQ(x->common.animation_frames.size(), 3u);
    // plate.png has no digits: frames plate0, plate1 and the missing plate2.
    EXPECT_NE(x->common.animation_frames[0], nullptr);
    EXPECT_NE(x->common.animation_frames[1], nullptr);
    // The missing frame keeps its place as null, so an index still matches its frame number, and
    // whoever binds a frame has to expect null.
    EXPECT_EQ(x->common.animation_frames[2], nullptr);
}

TEST_F(FieldMaterialTest, ScrollingComesBackToItsStartEachPeriod) {
    // The arguments are the speeds along u and v, a switch left off here, the scroll position and
    // the layer. The offsets are read from row 2, where a 2D texture transform keeps its
    // translation.
    const gpu::Matrix start = TextureScrollMatrix(0.3f, 0.7f, false, 0.0, 0);
    EXPECT_FLOAT_EQ(start.m[2][0], 0.0f);
    const double period = 4.0;
    // After three periods fmod(12, 4) is 0, so the sine is 0 and the matrix must be the starting
    // one again.
    const double x = std::sin(6.283185307179586 * std::fmod(3 * period, period) / period);
    const gpu::Matrix again = TextureScrollMatrix(0.3f, 0.7f, false, x, 0);
    EXPECT_FLOAT_EQ(again.m[2][0], 0.0f);
    EXPECT_FLOAT_EQ(again.m[2][1], 0.0f);
    // 0.3 x 2.5 = 0.75, while 0.7 x 2.5 = 1.75 is cut to its fraction 0.75. Whole turns make no
    // difference to a repeating texture, and dropping them keeps the offsets small.
    const gpu::Matrix moved = TextureScrollMatrix(0.3f, 0.7f, false, 2.5, 0);
    EXPECT_NEAR(moved.m[2][0], 0.75f, 1e-6f);
    EXPECT_NEAR(moved.m[2][1], 0.75f, 1e-6f);
    // Further layers drift smaller and turned.
    const gpu::Matrix second = TextureScrollMatrix(0, 0, false, 0.0, 1);
    // Layer 1 is scaled by 0.6 and turned by about 0.0628 radians, so the first element is 0.6
    // times the cosine of that angle.
    EXPECT_NEAR(second.m[0][0], 0.6f * std::cos(0.0628318f), 1e-6f);
}

TEST_F(FieldMaterialTest, CullOverridesDrawTheRightSides) {
    struct Case {
        const char* cull;
        bool mirrored_model;
        std::vector<std::uint32_t> culls;
    };
    // Mirroring reverses the winding of the triangles, so "cw" must arrive at the device as
    // counter-clockwise. The two-sided words draw the subset twice, in the order the word gives,
    // and "none" has no side to swap.
    const Case cases[] = {
        {"cw", false, {gpu::kCullCw}},
        {"cw", true, {gpu::kCullCcw}},
        {"cw_ccw", false, {gpu::kCullCw, gpu::kCullCcw}},
        {"ccw_cw", false, {gpu::kCullCcw, gpu::kCullCw}},
        {"none", true, {gpu::kCullNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cull);
        CModel* model = LoadPlate(std::string("@blend copy @cull ") + c.cull);
        if (c.mirrored_model) model->flags |= kModelMirrored;
        d3d_app->device->BeginScene();
        // Cleared right before the draw so that the list of culls below holds this case alone.
        backend_->ClearRecords();
        DrawModelGroup(1, kAllLevels, kPassOrdinaryAndFading, map_);
        d3d_app->device->EndScene();
        std::vector<std::uint32_t> culls;
        for (const auto& draw : backend_->draws())
            culls.push_back(draw.state.render[gpu::kRsCullMode]);
        EXPECT_EQ(culls, c.culls);
        // Models of earlier cases stay loaded, and DrawModelGroup is not given a particular model.
        // Taking the flag away keeps this plate out of the draws recorded for the next case.
        model->flags &= ~kModelDrawn;
    }
}

TEST_F(FieldMaterialTest, DepthOnlyWritesDepthWithoutColour) {
    LoadPlate("@blend copy @zwrite only");
    d3d_app->device->BeginScene();
    backend_->ClearRecords();
    DrawModelGroup(1, kAllLevels, kPassOrdinaryAndFading, map_);
    d3d_app->device->EndScene();
    ASSERT_EQ(backend_->draws().size(), 1u);
    const gpu::DeviceState& s = backend_->draws()[0].state;
    EXPECT_EQ(s.render[gpu::kRsZWriteEnable], 1u);
    // Source x 0 + destination x 1 leaves the colour already in the target as it was, while the
    // depth write stays on.
    EXPECT_EQ(s.render[gpu::kRsSrcBlend], gpu::kBlendZero);
    EXPECT_EQ(s.render[gpu::kRsDestBlend], gpu::kBlendOne);
}

TEST_F(FieldMaterialTest, WaterIsNeverDrawnIntoTheMirroredOrUnderWaterViews) {
    LoadPlate("@blend copy @water 0.06 0.02 @reflect");
    // The plain pass comes last as the control: it shows that the same plate does draw, so the
    // empty results before it come from the pass flags.
    for (const std::uint32_t pass : {kFieldPassMirrored, kFieldPassUnder, 0u}) {
        field_render_state().pass_flags = pass;
        d3d_app->device->BeginScene();
        backend_->ClearRecords();
        DrawModelGroup(1, kAllLevels, kPassOrdinaryAndFading, map_);
        d3d_app->device->EndScene();
        EXPECT_EQ(backend_->draws().size(), pass == 0 ? 1u : 0u) << pass;
    }
    // The render state is global and outlives the test, so the pass flags are put back to 0
    // whatever pass the loop ended on.
    field_render_state().pass_flags = 0;
    // The water plane the loader found: the plate's centre, facing -z.
    EXPECT_FLOAT_EQ(field_render_state().water_point.z, 10.0f);
}

// A billboard turns about Y towards the camera, then tilts about up x d:
// the plate's x axis stays level (no roll) and lies along up x d, whatever
// side the camera looks from.
TEST_F(FieldMaterialTest, BillboardsTurnAboutYThenTiltWithoutRolling) {
    // Here d = (8, -8, 7), so the camera looks down and to one side. A view along an axis would
    // let a wrong order of turn and tilt go unnoticed.
    const gpu::Vector3 eye{-6, 8, -3}, at{2, 0, 4};
    D3D_SetView(eye, at, {0, 1, 0});
    LoadPlate("@blend copy @trace 1 1 0");
    d3d_app->device->BeginScene();
    backend_->ClearRecords();
    DrawModelGroup(1, kAllLevels, kPassOrdinaryAndFading, map_);
    d3d_app->device->EndScene();
    ASSERT_EQ(backend_->draws().size(), 1u);
    const gpu::Matrix& world = backend_->draws()[0].state.world;
    const gpu::Vector3 d = at - eye;
    // Up x d is (7, 0, -8), about (0.659, 0, -0.753) at length 1. Its y is 0 for every d, which is
    // why the plate's x axis has to be level.
    const gpu::Vector3 across = gpu::Vec3Normalize(gpu::Vec3Cross({0, 1, 0}, d));
    EXPECT_NEAR(world.m[0][0], across.x, 1e-5f);
    EXPECT_NEAR(world.m[0][1], 0.0f, 1e-5f);
    EXPECT_NEAR(world.m[0][2], across.z, 1e-5f);
    // The up axis leans by the tilt, acos(-d.y / |d|) - pi/2, and only in
    // the plane of the view.
    const float tilt = std::acos(-d.y / gpu::Vec3Length(d)) - 1.5707964f;
    // The tilt is about -0.645 here, and turning the up axis by it about a level axis leaves
    // cos(tilt), about 0.80, as its height.
    EXPECT_NEAR(world.m[1][1], std::cos(tilt), 1e-5f);
    // The dot product with the level axis must be 0, for otherwise the plate would also lean
    // sideways.
    EXPECT_NEAR(world.m[1][0] * across.x + world.m[1][2] * across.z, 0.0f, 1e-5f);
    // Vectors are rows, so the left matrix acts first: the turn about Y, then the tilt. Swapping
    // the factors would give a different matrix, because across is already the turned x axis.
    const gpu::Matrix expected = gpu::MatrixMultiply(gpu::MatrixRotationY(std::atan2(d.x, d.z)),
                                                     gpu::MatrixRotationAxis(across, tilt));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(world.m[r][c], expected.m[r][c], 1e-5f);
    // The world is the model's again afterwards.
    gpu::Matrix after;
    // The billboard's own matrix had about 0.80 at [1][1]. A 1 there shows that the next subset
    // does not inherit the tilt.
    d3d_app->device->GetTransform(gpu::kTsWorld, &after);
    EXPECT_EQ(after.m[0][1], 0.0f);
    EXPECT_EQ(after.m[1][1], 1.0f);
}

TEST_F(FieldMaterialTest, AFadingSubsetDropsToGroupNineAndReturnsOnlyAtOne) {
    // The plate stands between the camera and its target behind it.
    D3D_SetView({0, 0, 0}, {0, 0, 20}, {0, 1, 0});
    CModel* model = LoadPlate("@blend copy @trans 2.0 64");
    SMeshMaterial& r = Record(model);
    SFieldMaterialExtend* x = FieldExtendOf(&r);
    EXPECT_FLOAT_EQ(x->minimum_fade(), 64.0f / 255.0f);
    // A covering plate loses 2 of fade per second: 1 - 2 x 0.1 = 0.8.
    UpdateAllModels(map_, 0.1);
    EXPECT_FLOAT_EQ(x->fade, 0.8f);
    EXPECT_EQ(r.render_group, 9);
    // Ten seconds would take the fade far below zero, so it has to stop at the minimum, 64 / 255
    // or about 0.251.
    UpdateAllModels(map_, 10);
    EXPECT_FLOAT_EQ(x->fade, 64.0f / 255.0f);
    // The target comes in front: the fade climbs back.
    D3D_SetView({0, 0, 0}, {0, 0, 5}, {0, 1, 0});
    // The fade climbs at the same rate: 0.251 + 2 x 0.3 is about 0.851, still short of 1, so the
    // subset must stay in group 9.
    UpdateAllModels(map_, 0.3);
    EXPECT_LT(x->fade, 1.0f);
    EXPECT_EQ(r.render_group, 9);
    UpdateAllModels(map_, 1.0);
    // Compared exactly because the group changes back only at 1. The climb has to be held at 1 and
    // not stop just beside it.
    EXPECT_EQ(x->fade, 1.0f);
    EXPECT_EQ(r.render_group, 1);
    // 0.5 - 2 x 0.5 would be -0.5, so the minimum 0.4 is returned. The next line climbs without
    // reaching a limit: 0.5 + 2 x 0.1 = 0.7.
    EXPECT_FLOAT_EQ(NextFade(0.5f, true, 0.4f, 0.5), 0.4f);
    EXPECT_FLOAT_EQ(NextFade(0.5f, false, 0.4f, 0.1), 0.7f);
}

}  // namespace
