// Sprite frames placed in the 3D scene, drawn on the recording device: lit
// sprites, the blended light, part scale and rotations, ground fitting.
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "app/settings_values.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/sprites/sprite_draw.h"
#include "graphics/sprites/sprite_lighting.h"
#include "graphics/sprites/sprite_services.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/direct3d.h"
#include "platform/win/folders.h"
#include "tests/support/program_folder.h"
#include "tests/support/temp_home.h"
#include "tools/sprite_writer.h"
#include "vlib/path_table.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Both vertex formats used here begin with the position, so the stride is all that tells them
// apart: 28 bytes for screen vertices, 32 for lit ones. The copy avoids reading floats through a
// byte pointer.
gpu::Vector3 VertexPosition(const gpu::RecordedDraw& draw, int i, std::size_t stride) {
    float v[3];
    std::memcpy(v, draw.vertices.data() + i * stride, sizeof v);
    return {v[0], v[1], v[2]};
}

// Takes a world point to pixels and depth. d3d_app->camera joins view, projection and viewport, so
// the result is right only after D3D_UpdateCamera(), and the division by w completes the
// perspective.
gpu::Vector3 Screen(const gpu::Vector3& world) {
    const gpu::Vector4 v = gpu::Vec3Transform(world, d3d_app->camera);
    return {v.x / v.w, v.y / v.w, v.z / v.w};
}

class Sprite3D : public graphics_testing::GraphicsTest {
protected:
    void TearDown() override {
        reset_sprites_for_testing();
        SpriteData::reset_registry_for_testing();
        GraphicsTest::TearDown();
    }

    // A sprite of one frame of `parts` equal 16 x 16 parts standing on the
    // sprite's point, without depth bias.
    std::unique_ptr<ISprite> Make(int parts) {
        CPathTable::Init(L"");
        const std::string path = CPathTable::Get(path_category::kSprite, "w");
        // Removes "w.spr", five characters, and leaves the folder with its separator for the
        // texture's path.
        const std::string folder = path.substr(0, path.size() - 5);
        sprite_tools::SpriteFileDesc desc;
        desc.magic = "SPA5";
        desc.textures = {{"t0.png", 0}};
        desc.frame_count = 1;
        // The offset (-8, -16) makes the part span x from -8 to 8 and y from -16 to 0, with y
        // down, so the middle of its bottom edge is the sprite's point.
        for (int i = 0; i < parts; ++i) desc.parts.push_back({0, 0, 0, 0, 16, 16, -8, -16});
        desc.animations = {{"A", "p0"}};
        AddFile(path, *sprite_tools::WriteSpriteFile(desc));
        // Opaque white, so the texture itself adds no colour or transparency to a part.
        AddFile(folder + "t0.png", Png(std::vector<std::uint32_t>(16 * 16, 0xFFFFFFFF), 16, 16));
        auto sprite = CreateSprite("w", 1);
        // An ASSERT cannot be used in a function that returns a value, so these checks record a
        // failure and go on.
        EXPECT_NE(sprite, nullptr);
        EXPECT_TRUE(sprite->SetAnimation("A", ISprite::kVisible | ISprite::kPlaying, 0));
        sprite->depth_bias = 0;
        return sprite;
    }

    // Looks at the origin from the given eye with a 45 degree view on 64 x 64 pixels.
    // D3D_UpdateCamera() comes last because it combines the settings made before it; a test that
    // changes the projection afterwards has to call it again.
    void Camera(const gpu::Vector3& eye) {
        const gpu::Viewport viewport{0, 0, 64, 64, 0, 1};
        D3D_SetViewport(&viewport);
        D3D_SetPerspective(kPi / 4, 1, 1, 100);
        D3D_SetView(eye, {0, 0, 0}, {0, 1, 0});
        D3D_UpdateCamera();
    }

    // The reference is to the back end's own list, which the next call clears. A caller that
    // compares two draws has to keep copies, as the tests here do with plain auto.
    const std::vector<gpu::RecordedDraw>& Draw(ISprite& sprite) {
        backend_->ClearRecords();
        d3d_app->device->BeginScene();
        sprite.Draw3D(5);
        d3d_app->device->EndScene();
        return backend_->draws();
    }
};

TEST_F(Sprite3D, LitSpriteDrawsInWorldSpaceUnderItsMaterialAndRestoresTheDevice) {
    auto sprite = Make(1);
    Camera({0, 0, -10});
    gpu::Device* device = d3d_app->device;
    gpu::Material scene_material;
    // Four different values, none of them equal to what the sprite sets, so a material left behind
    // by the draw would be noticed.
    scene_material.diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
    device->SetMaterial(&scene_material);
    gpu::Light sun;
    sun.diffuse = {1, 1, 1, 1};
    sun.direction[1] = -1;
    // Slot 2 is set and enabled, slot 5 is set but left off. The draw must light the sprite by the
    // first and leave both as they were.
    device->SetLight(2, &sun);
    device->LightEnable(2, 1);
    device->SetLight(5, &sun);
    // A world matrix that is not the identity: the lit vertices are already in world space, so the
    // draw must replace this one and then put it back.
    const gpu::Matrix scene_world = gpu::MatrixTranslation(1, 2, 3);
    device->SetTransform(gpu::kTsWorld, &scene_world);
    // The culling, lighting and mip filter values chosen here all differ from those the lit draw
    // needs, so the checks at the end can tell restored from never changed.
    device->SetRenderState(gpu::kRsCullMode, 3);
    device->SetRenderState(gpu::kRsLighting, 0);
    device->SetSamplerState(0, gpu::kSampMipFilter, 1);
    settings_values().MipMap = 1;
    sprite->texture_filter = 2;
    sprite->position[0] = 0.5f;

    // The unlit draw is made first, from the same position and camera, and its screen corners
    // serve as the reference for the lit one.
    const auto unlit = Draw(*sprite);
    ASSERT_EQ(unlit.size(), 1u);
    sprite->play_flags |= ISprite::kLit;
    // Alpha 0x80, red 0xFF, green 0x80, blue 0x40. Brightness scales the colour but not the alpha:
    // red becomes 255 * 0.5 / 255 = 0.5, while alpha stays 128 / 255.
    sprite->color = 0x80FF8040;
    sprite->brightness = 0.5f;
    const auto lit = Draw(*sprite);
    ASSERT_EQ(lit.size(), 1u);

    const gpu::DeviceState& state = lit[0].state;
    // Position, normal and one texture coordinate pair make 12 + 12 + 8 = 32 bytes. There is no
    // vertex colour; the sprite's colour travels in the material.
    EXPECT_EQ(state.fvf, gpu::kFvfXyz | gpu::kFvfNormal | gpu::kFvfTex1);
    EXPECT_FLOAT_EQ(state.material.diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(state.material.diffuse.g, 128 * 0.5f / 255);
    EXPECT_FLOAT_EQ(state.material.diffuse.b, 64 * 0.5f / 255);
    EXPECT_FLOAT_EQ(state.material.diffuse.a, 128 / 255.0f);
    EXPECT_FLOAT_EQ(state.material.ambient.g, state.material.diffuse.g);
    EXPECT_TRUE(gpu::MatrixIsIdentity(state.world));
    EXPECT_EQ(state.render[gpu::kRsLighting], 1u);
    EXPECT_EQ(state.render[gpu::kRsCullMode], 1u);
    EXPECT_EQ(state.sampler[0][gpu::kSampMipFilter], 2u);  // linear: MipMap on, filter 2
    for (int i = 0; i < 4; ++i) {
        // The world corners project where the unlit sprite's screen corners lie.
        const gpu::Vector3 screen = Screen(VertexPosition(lit[0], i, 32));
        // The unlit vertex is already in screen space, so it is compared as it stands, read with
        // its own stride.
        const gpu::Vector3 expected = VertexPosition(unlit[0], i, 28);
        EXPECT_NEAR(screen.x, expected.x, 1e-3);
        EXPECT_NEAR(screen.y, expected.y, 1e-3);
        EXPECT_NEAR(screen.z, expected.z, 1e-5);
        // The quad faces the sun.
        float normal[3];
        // The normal follows the 12 bytes of position. The sun shines along -y, so a normal of +1
        // in y points straight back at it.
        std::memcpy(normal, lit[0].vertices.data() + i * 32 + 12, sizeof normal);
        EXPECT_FLOAT_EQ(normal[1], 1.0f);
    }

    // From here on the device itself is asked, not the recorded draw, to see that the scene's
    // state is back.
    gpu::Material material;
    device->GetMaterial(&material);
    EXPECT_FLOAT_EQ(material.diffuse.b, 0.3f);
    gpu::Light light;
    std::int32_t enabled = 0;
    device->GetLight(2, &light);
    device->GetLightEnable(2, &enabled);
    EXPECT_EQ(light.direction[1], -1.0f);
    EXPECT_EQ(enabled, 1);
    // Slot 5 held a light but was off, and the draw must not have switched it on.
    device->GetLightEnable(5, &enabled);
    EXPECT_EQ(enabled, 0);
    device->GetLightEnable(0, &enabled);  // the slot the sprite used
    EXPECT_EQ(enabled, 0);
    gpu::Matrix world;
    device->GetTransform(gpu::kTsWorld, &world);
    // The y translation of scene_world, which the identity used for the draw would have turned
    // into 0.
    EXPECT_EQ(world.m[3][1], 2.0f);
    std::uint32_t value = 0;
    device->GetRenderState(gpu::kRsCullMode, &value);
    EXPECT_EQ(value, 3u);
    device->GetRenderState(gpu::kRsLighting, &value);
    EXPECT_EQ(value, 0u);
    device->GetSamplerState(0, gpu::kSampMipFilter, &value);
    EXPECT_EQ(value, 1u);
}

// The type stays at the default of gpu::Light, which the blend treats as directional. The
// direction is stored as given, so callers pass unit vectors.
gpu::Light Directional(float grey, gpu::Vector3 direction) {
    gpu::Light light;
    light.diffuse = {grey, grey, grey, 1};
    light.direction[0] = direction.x;
    light.direction[1] = direction.y;
    light.direction[2] = direction.z;
    return light;
}

// The linear attenuation term is left at its default, and the expected values below count on the
// constant and quadratic terms alone: the light is divided by a0 + a2 * d * d at distance d.
gpu::Light Point(gpu::ColorValue colour, gpu::Vector3 at, float range, float a0, float a2) {
    gpu::Light light;
    light.type = gpu::LightType::kPoint;
    light.diffuse = colour;
    light.position[0] = at.x;
    light.position[1] = at.y;
    light.position[2] = at.z;
    light.range = range;
    light.attenuation0 = a0;
    light.attenuation2 = a2;
    return light;
}

// The light of greatest weight leads. Each light that counts adds its direction, scaled by its
// weight over the leader's, and its full colour, and the summed direction is normalised at the
// end.
TEST(SpriteLights, BlendFromTheStrongestLightDown) {
    struct Case {
        const char* name;
        std::vector<gpu::Light> lights;
        gpu::Vector3 direction;  // before normalising
        float red;               // of the blended colour
    };
    gpu::Light yellow = Directional(1, {1, 0, 0});
    yellow.diffuse.b = 0;  // weighs (1 + 0) / 2
    // In the second case yellow weighs 0.5 and grey 0.6, so grey leads, yellow's direction counts
    // 0.5 / 0.6 and the reds add up to 1 + 0.6. In the third the light is 10 away with a range of
    // 5. In the last the distance is 4, so the light is divided by 0.25 * 16 = 4 and weighs 0.25;
    // against 0.5 its downward direction counts half, and red is 0.5 + 0.25.
    const Case cases[] = {
        {"stronger light leads",
         {Directional(0.25f, {0, 0, 1}), Directional(1, {1, 0, 0})},
         {1, 0, 0.25f},
         1.25f},
        {"weight is the mean of largest and smallest component",
         {yellow, Directional(0.6f, {0, 0, 1})},
         {0.5f / 0.6f, 0, 1},
         1.6f},
        {"point light out of range does not count",
         {Point({1, 1, 1, 1}, {0, 10, 0}, 5, 1, 0), Directional(0.3f, {1, 0, 0})},
         {1, 0, 0},
         0.3f},
        {"point light shines toward the point, attenuated",
         {Point({1, 1, 1, 1}, {0, 4, 0}, 10, 0, 0.25f), Directional(0.5f, {1, 0, 0})},
         {1, -0.5f, 0},
         0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sprite's point is the origin, so a point light's distance is the length of its
        // position.
        const auto blended = BlendSpriteLights(c.lights, {0, 0, 0});
        ASSERT_TRUE(blended.has_value());
        const gpu::Vector3 expected = gpu::Vec3Normalize(c.direction);
        EXPECT_EQ(blended->type, gpu::LightType::kDirectional);
        EXPECT_NEAR(blended->direction[0], expected.x, 1e-6);
        EXPECT_NEAR(blended->direction[1], expected.y, 1e-6);
        EXPECT_NEAR(blended->direction[2], expected.z, 1e-6);
        // The sum is not cut off at 1: the first case expects 1.25.
        EXPECT_FLOAT_EQ(blended->diffuse.r, c.red);
    }
    // No attenuation at all, or no light: nothing lights the sprite.
    const gpu::Light unattenuated = Point({1, 1, 1, 1}, {0, 1, 0}, 10, 0, 0);
    // The light is in range, 1 against 10, but its attenuation terms add up to 0, which nothing
    // can be divided by, so it is left out and no light remains.
    EXPECT_FALSE(BlendSpriteLights(std::span(&unattenuated, 1), {0, 0, 0}).has_value());
    EXPECT_FALSE(BlendSpriteLights({}, {0, 0, 0}).has_value());
}

TEST_F(Sprite3D, PartScaleAndRotationsMoveTheCorners) {
    struct Case {
        const char* name;
        float part_scale[2];
        float part_roll;
        float rotation;
        // Expected corners in sprite pixels about the point (y down):
        // top-left, top-right, bottom-left, bottom-right.
        std::array<SpriteCorner, 4> corners;
    };
    // The unscaled quad has its centre at (0, -8). Scaling by 2 and 0.5 about it gives half sizes
    // 16 and 4, so x runs from -16 to 16 and y from -12 to -4. The half turn uses the rotation
    // centre, which the offset of 8 puts at the same place, so the top-left corner (-8, -16) goes
    // to (8, 0).
    const Case cases[] = {
        {"plain", {1, 1}, 0, 0, {{{-8, -16}, {8, -16}, {-8, 0}, {8, 0}}}},
        {"part scale about the centre",
         {2, 0.5f},
         0,
         0,
         {{{-16, -12}, {16, -12}, {-16, -4}, {16, -4}}}},
        // A quarter turn about the quad's centre, roll negated as on the screen.
        {"part roll", {1, 1}, kPi / 2, 0, {{{-8, 0}, {-8, -16}, {8, 0}, {8, -16}}}},
        // A half turn about the rotation centre 8 pixels above the point.
        {"sprite rotation", {1, 1}, 0, kPi, {{{8, 0}, {-8, 0}, {8, -16}, {-8, -16}}}},
    };
    auto sprite = Make(1);
    Camera({0, 0, -10});
    sprite->depth_scale = 0;  // no lean: the corners keep the point's depth
    sprite->rotation_center_offset = 8;
    sprite->position[0] = 0.25f;
    const gpu::Vector3 point{0.25f, 0, 0};
    // Dividing sprite pixels by this gives world units.
    const float unit = d3d_app->pixels_per_unit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sprite's own data is changed in place. Each case sets both scales, the roll and the
        // sprite rotation, so nothing carries over from the case before.
        SpritePart& part = sprite->data->parts[0];
        part.scale[0] = c.part_scale[0];
        part.scale[1] = c.part_scale[1];
        part.rotation[2] = c.part_roll;
        sprite->rotation = c.rotation;
        const auto draws = Draw(*sprite);
        ASSERT_EQ(draws.size(), 1u);
        for (int i = 0; i < 4; ++i) {
            // Sprite y runs down and world y runs up, hence the minus: a corner at y = -16 lies 16
            // / unit above the point.
            const gpu::Vector3 expected =
                Screen({point.x + c.corners[i].x / unit, point.y - c.corners[i].y / unit, point.z});
            const gpu::Vector3 drawn = VertexPosition(draws[0], i, 28);
            EXPECT_NEAR(drawn.x, expected.x, 1e-3) << "corner " << i;
            EXPECT_NEAR(drawn.y, expected.y, 1e-3) << "corner " << i;
        }
    }
}

TEST_F(Sprite3D, GroundFittedPartsKeepTheirImageOnTheGroundLaterPartsInFront) {
    // The two flags are expected to give the same placement, so one body checks both.
    for (const std::uint32_t flag : {ISprite::kGroundFit, ISprite::kSubPixel}) {
        SCOPED_TRACE(flag);
        auto sprite = Make(2);
        // The eye is above the ground and looks down at the origin, so rays through the sprite's
        // pixels reach the plane it stands on.
        Camera({0, 6, -8});
        sprite->position[0] = 0.5f;
        sprite->position[1] = 1;
        sprite->depth_scale = 0;  // the upright quad without lean
        // Drawn before the flag is set: this quad gives the pixels that the fitted parts have to
        // cover.
        const auto upright = Draw(*sprite);
        sprite->depth_scale = 1;
        sprite->play_flags |= flag;
        const auto fitted = Draw(*sprite);
        ASSERT_EQ(upright.size(), 2u);
        ASSERT_EQ(fitted.size(), 2u);
        for (int i = 0; i < 4; ++i) {
            const gpu::Vector3 image = VertexPosition(upright[0], i, 28);
            const gpu::Vector3 first = VertexPosition(fitted[0], i, 28);
            const gpu::Vector3 second = VertexPosition(fitted[1], i, 28);
            // Both parts cover the upright quad's pixels; the later one is
            // nearer the camera.
            EXPECT_NEAR(first.x, image.x, 1e-3) << "corner " << i;
            EXPECT_NEAR(first.y, image.y, 1e-3) << "corner " << i;
            EXPECT_NEAR(second.x, image.x, 1e-3) << "corner " << i;
            EXPECT_NEAR(second.y, image.y, 1e-3) << "corner " << i;
            EXPECT_LT(second.z, first.z) << "corner " << i;
            // Screen position and depth together determine a world point, so the inverse camera
            // recovers where the corner was placed.
            const gpu::Vector3 world = gpu::Vec3TransformCoord(first, d3d_app->inverse_camera);
            // Corners 2 and 3 are the bottom edge, 0 and 1 the top.
            if (i >= 2) {
                // The feet lie on the plane y = 1 through the sprite's point.
                EXPECT_NEAR(world.y, 1.0f, 1e-3) << "corner " << i;
            } else {
                // The head's ray meets the ground further back; it comes
                // back toward the camera, which looks down from above.
                EXPECT_GT(world.y, 1.01f) << "corner " << i;
                // Not as high as the eye, which is at y = 6.
                EXPECT_LT(world.y, 6.0f) << "corner " << i;
            }
        }
        // The sprite is let go before the registry its data is kept in is cleared, and the second
        // pass then loads the file again without the flag or values set in the first.
        sprite.reset();
        reset_sprites_for_testing();
        SpriteData::reset_registry_for_testing();
    }
}

TEST_F(Sprite3D, TheDepthBiasBringsTheSpriteNearerWithoutMovingItOnTheScreen) {
    struct Case {
        const char* name;
        bool orthographic;
        gpu::Vector3 eye, position;
        float bias;
    };
    // Moving a point along the world's depth axis would shift it on the screen when it is off the
    // view axis or close to the eye, so these cases put it in such places. The orthographic one
    // has parallel rays, where the shift needs a different direction.
    const Case cases[] = {
        {"far from the eye", false, {0, 6, -40}, {3, 0, 0}, 1},
        {"near the eye, off the view axis", false, {0, 6, -8}, {2, 0, -3}, 1},
        {"a few units off a near eye", false, {0, 6, -8}, {-2, 1, -4}, 4},
        {"orthographic", true, {0, 6, -8}, {2, 0, -3}, 1},
    };
    auto sprite = Make(1);
    sprite->depth_scale = 0;  // no lean: the quad keeps its point's depth
    // Where the sprite's feet (the middle of the quad's bottom edge) land.
    const auto feet = [&](float bias) {
        sprite->depth_bias = bias;
        const auto draws = Draw(*sprite);
        EXPECT_EQ(draws.size(), 1u);
        // The check above does not stop the lambda, so an empty list has to be handled before its
        // first draw is read.
        if (draws.empty()) return gpu::Vector3{};
        const gpu::Vector3 left = VertexPosition(draws[0], 2, 28);
        const gpu::Vector3 right = VertexPosition(draws[0], 3, 28);
        return (left + right) * 0.5f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera(c.eye);
        if (c.orthographic) {
            // Replaces the perspective that Camera() has just set, which is why the camera is
            // updated a second time; the next case's Camera() call brings the perspective back.
            d3d_app->projection = gpu::MatrixOrthoLH(40, 40, 1, 100);
            D3D_UpdateCamera();
        }
        sprite->position[0] = c.position.x;
        sprite->position[1] = c.position.y;
        sprite->position[2] = c.position.z;
        const gpu::Vector3 plain = feet(0);
        const gpu::Vector3 biased = feet(c.bias);
        // Without a bias the feet must land exactly where the sprite's point projects, which makes
        // the plain draw a sound reference for the biased one.
        EXPECT_NEAR(plain.x, Screen(c.position).x, 1e-3);
        EXPECT_NEAR(plain.y, Screen(c.position).y, 1e-3);
        EXPECT_NEAR(biased.x, plain.x, 1e-3);
        EXPECT_NEAR(biased.y, plain.y, 1e-3);
        EXPECT_LT(biased.z, plain.z);
    }
}

// A texture of the device's texture cache, not owned.
class CachedTexture : public SpriteTexture {
public:
    explicit CachedTexture(D3DTexture* texture) : texture_(texture) {}
    std::uint32_t Width() const override { return texture_->texture_width; }
    std::uint32_t Height() const override { return texture_->texture_height; }
    D3DTexture* DeviceTexture() const override { return texture_; }

private:
    D3DTexture* texture_;
};

// The OpenGL back end, off-screen: a white lit sprite facing the camera
// takes the colour of the light that reaches it, and stays dark when the
// only light is out of range.
class Sprite3DPixels : public ::testing::Test {
protected:
    // The one texture of the test's sprite files.
    struct WhiteTexture final : SpriteTextureSource {
        // The name and number are ignored: any texture a sprite file asks for is the white one.
        // The texture therefore has to exist before the sprite is created.
        std::shared_ptr<SpriteTexture> LoadTexture(const std::string&, int) override {
            return std::make_shared<CachedTexture>(texture);
        }
        D3DTexture* texture = nullptr;
    };

    void SetUp() override { SetSpriteTextureSource(&white_); }
    void TearDown() override {
        // The sprite and its data go first, then the texture, while its device still exists, then
        // the device and the back end. The texture is null when the test was skipped before
        // creating it.
        sprite_.reset();
        reset_sprites_for_testing();
        SpriteData::reset_registry_for_testing();
        if (white_.texture != nullptr) white_.texture->Release();
        reset_d3d_application_for_testing();
        gpu::SetBackendFactory({});
        SetSpriteTextureSource(nullptr);
    }

    // Sprite files live in a program folder of the test's own.
    const solvenk::testing::ScopedProgramFolder folder_;
    WhiteTexture white_;
    std::unique_ptr<ISprite> sprite_;
};

TEST_F(Sprite3DPixels, LitSpriteTakesTheColourOfItsLight) {
    std::string why;
    if (!graphics_testing::StartOpenGlDevice(32, 32, &why)) GTEST_SKIP() << why;
    gpu::Device* device = d3d_app->device;
    ASSERT_EQ(
        CreateEmptyTexture(&white_.texture, 16, 16, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kDefault),
        gpu::kOk);
    D3DTexture* texture = white_.texture;
    // White passes the light's colour through unchanged.
    ASSERT_EQ(texture->ColorFill(nullptr, 0xFFFFFFFF), gpu::kOk);

    sprite_tools::SpriteFileDesc desc;
    desc.magic = "SPA5";
    desc.textures = {{"white.png", 0}};
    desc.frame_count = 1;
    // The offset (-8, -8) centres the part on the sprite's point, so it covers the middle of the
    // screen.
    desc.parts = {{0, 0, 0, 0, 16, 16, -8, -8}};
    desc.animations = {{"A", "p0"}};
    const std::vector<std::uint8_t> file = *sprite_tools::WriteSpriteFile(desc);
    const std::filesystem::path sprites = folder_.path() / "sprite";
    std::filesystem::create_directories(sprites);
    // The stream is a temporary and closes with this statement, so the file is complete before
    // CreateSprite() looks for it.
    std::ofstream(sprites / "lit.spr", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    sprite_ = CreateSprite("lit", 1);
    ISprite* sprite = sprite_.get();
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->SetAnimation("A", ISprite::kVisible | ISprite::kPlaying, 0));
    sprite->depth_bias = 0;
    // The 16 pixels are centred on the 32 x 32 target, from 8 to 24, so the pixel read at (16, 16)
    // is well inside.
    sprite->scale_x = sprite->scale_y = 2;  // 16 pixels at twice the unit depth

    const gpu::Viewport viewport{0, 0, 32, 32, 0, 1};
    D3D_SetViewport(&viewport);
    D3D_SetPerspective(kPi / 4, 1, 0.1f, 100);
    D3D_SetView({0, 0, -2}, {0, 0, 0}, {0, 1, 0});
    D3D_UpdateCamera();
    // Draws one frame under the given light and returns the middle pixel without its alpha. The
    // same slot is used each time, so a new light replaces the last one and is the only one this
    // test has switched on.
    const auto centre = [&](const gpu::Light& light) {
        device->SetLight(3, &light);
        device->LightEnable(3, 1);
        // Colour and depth are both cleared, so neither the last frame's picture nor its depth
        // affects this one.
        device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000, 1, 0);
        device->BeginScene();
        sprite->Draw3D(5);
        device->EndScene();
        gpu::Surface* surface = device->back_buffer();
        gpu::LockedRect locked;
        std::uint32_t pixel = 0;
        if (gpu::Succeeded(surface->LockRect(&locked, nullptr, gpu::kLockReadOnly))) {
            // Row 16, column 16: rows are pitch bytes apart, which need not be 32 * 4, and a pixel
            // takes 4 bytes.
            std::memcpy(&pixel,
                        static_cast<std::uint8_t*>(locked.bits) + 16 * locked.pitch + 16 * 4, 4);
            surface->UnlockRect();
        }
        return pixel & 0xFFFFFF;
    };
    gpu::Light red;
    red.diffuse = {1, 0, 0, 1};
    red.direction[2] = 1;  // shining away from the camera onto the sprite's face
    // The light is on in this frame too, so the white result shows that it is the sprite's flag
    // that lets the light in.
    sprite->play_flags &= ~ISprite::kLit;
    EXPECT_EQ(centre(red), 0xFFFFFFu);  // unlit: the white texture as it is
    sprite->play_flags |= ISprite::kLit;
    const std::uint32_t lit = centre(red);
    // The limits leave room for rounding in the driver's lighting.
    EXPECT_GE(lit >> 16, 0xF0u);          // red
    EXPECT_LE((lit >> 8) & 0xFF, 0x10u);  // green
    EXPECT_LE(lit & 0xFF, 0x10u);         // blue
    // The light sits 1 unit in front of the sprite with a range of 0.5. Its white colour would
    // show at once if it counted, and an unlit draw would be white as well, so black means lit by
    // nothing.
    const std::uint32_t dark =
        centre(Point({1, 1, 1, 1}, {0, 0, -1}, /*range=*/0.5f, /*a0=*/1, /*a2=*/0));
    EXPECT_EQ(dark, 0u);
}

}  // namespace
