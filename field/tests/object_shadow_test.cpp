/*
 * Checks the flat shadow square that a field's phase 14 draws under an object. The fixture sets
 * one object with a known radius, scale and lift below a camera that looks straight down, so the
 * screen corners can be worked out by hand. Each drawing test changes the object or the shared
 * picture, runs the phase on a fresh field and reads the recorded draws.
 */
#include "field/object_shadow.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "field/field_objects.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/tests/graphics_fixture.h"

namespace {

using namespace ombrel;

// Has the layout of vertex format 0x144: a transformed position with rhw, a colour and one texture
// coordinate pair, 28 bytes without padding. Recorded bytes can therefore be copied straight into
// it.
struct ShadowVertex {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};

// A camera 10 units above the origin looking straight down, screen up along
// +z, with a right angle of view on a 64 x 64 view: a point at depth d shows
// at (32 + 32 x / d, 32 - 32 z / d).
class ObjectShadowTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        graphics_testing::GraphicsTest::SetUp();
        gpu::Viewport view;
        view.width = view.height = 64;
        D3D_SetViewport(&view);
        D3D_SetView({0, 10, 0}, {0, 0, 0}, {0, 0, 1});
        D3D_SetPerspective(1.5707964f, 1.0f, 1.0f, 100.0f);
        D3D_UpdateCamera();
        ASSERT_EQ(CreateEmptyTexture(&picture_, 4, 4, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged),
                  gpu::kOk);
        object_ = std::make_shared<CObject>();
        object_->shadow_radius = 1.0f;
        object_->scale_factor = 2.0f;
        object_->shadow_lift = 1.8f;  // the quad lies at 2.0, depth 8
        ObjectList().push_back(object_);
    }
    void TearDown() override {
        // The shared picture holds a reference of its own, which has to go before the device does.
        SetSharedShadowTexture(nullptr);
        // The picture is still null when its creation failed, because SetUp stops there and
        // TearDown runs all the same.
        if (picture_ != nullptr) picture_->Release();
        ObjectList().clear();
        graphics_testing::GraphicsTest::TearDown();
    }
    // The shadow quads drawn by the shadow phase of a field.
    std::size_t ShadowPhaseDraws() {
        backend_->ClearRecords();
        // The field has no models; the object reaches the phase through the global list.
        CFieldObj field;
        d3d_app->device->BeginScene();
        field.RenderPhase(14, 0, nullptr);
        d3d_app->device->EndScene();
        return backend_->draws().size();
    }

    D3DTexture* picture_ = nullptr;
    std::shared_ptr<CObject> object_;
};

TEST_F(ObjectShadowTest, TheShadowPhaseDrawsTheSquareUnderTheObjectProjected) {
    SetSharedShadowTexture(picture_);
    object_->position[0] = 1.0f;
    object_->offset[0] = 1.0f;    // the centre stands at x = 2
    object_->position[1] = 5.0f;  // the object's own height does not lift it
    ASSERT_EQ(ShadowPhaseDraws(), 1u);
    const gpu::RecordedDraw& draw = backend_->draws()[0];
    EXPECT_EQ(draw.call.type, gpu::PrimitiveType::kTriangleStrip);
    EXPECT_EQ(draw.call.primitive_count, 2u);
    EXPECT_EQ(draw.call.fvf, 0x144u);
    EXPECT_EQ(draw.state.textures[0], picture_->texture.Get());
    ASSERT_EQ(draw.vertices.size(), 4 * sizeof(ShadowVertex));
    ShadowVertex v[4];
    std::memcpy(v, draw.vertices.data(), sizeof v);
    // Half side r = 1 x 2 x 1 about (2, 0): corners (0, 2), (4, 2), (0, -2),
    // (4, -2) at depth 8.
    const float expected[4][4] = {{32, 24, 0, 0}, {48, 24, 1, 0}, {32, 40, 0, 1}, {48, 40, 1, 1}};
    // Corners come in strip order: top left, top right, bottom left, bottom right. World corner
    // (4, 2) at depth 8 lands at x = 32 + 32 x 4 / 8 = 48 and y = 32 - 32 x 2 / 8 = 24.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].x, expected[i][0], 1e-3f);
        EXPECT_NEAR(v[i].y, expected[i][1], 1e-3f);
        EXPECT_NEAR(v[i].rhw, 1.0f / 8.0f, 1e-5f);
        EXPECT_GT(v[i].z, 0.0f);
        EXPECT_LT(v[i].z, 1.0f);
        EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
        EXPECT_EQ(v[i].u, expected[i][2]);
        EXPECT_EQ(v[i].v, expected[i][3]);
    }
}

TEST_F(ObjectShadowTest, NothingIsDrawnWithoutPictureRadiusOrDepth) {
    struct case_t {
        const char* why;
        bool picture;
        float radius;
        float lift;
    };
    // The eye is at height 10 with planes at depths 1 and 100. Lift 12 puts the square above the
    // eye, 9.5 leaves less than one unit of depth, and -95 puts it more than 100 below.
    for (const case_t& c :
         {case_t{"no shared picture", false, 1.0f, 1.8f}, case_t{"radius 0", true, 0.0f, 1.8f},
          case_t{"corners behind the eye", true, 1.0f, 12.0f},
          case_t{"corners nearer than the near plane", true, 1.0f, 9.5f},
          case_t{"corners past the far plane", true, 1.0f, -95.0f}}) {
        SCOPED_TRACE(c.why);
        SetSharedShadowTexture(c.picture ? picture_ : nullptr);
        object_->shadow_radius = c.radius;
        object_->shadow_lift = c.lift;
        EXPECT_EQ(ShadowPhaseDraws(), 0u);
    }
}

TEST_F(ObjectShadowTest, TheSharedPictureIsHeldByReference) {
    SetSharedShadowTexture(picture_);
    // One reference is the fixture's own from creation, the other belongs to the shared slot.
    EXPECT_EQ(picture_->references, 2);
    SetSharedShadowTexture(nullptr);
    EXPECT_EQ(picture_->references, 1);
    EXPECT_EQ(SharedShadowTexture(), nullptr);
}

}  // namespace
