/*
 * Tests how a view angle becomes a numbered, perhaps mirrored, direction, and how a sprite figure
 * is sized, animated and blended. The angle tests run tables through the direction functions. The
 * drawing tests write a small sprite file with a white picture, make a figure of it through
 * CreateObject, give it an animation, and then look at its state after Update or at the draws the
 * backend recorded. Sprite data, the object list and the field environment are global, so the
 * drawing fixture resets them after each test.
 */
#include "field/figure_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "field/tests/field_fixture.h"
#include "graphics/device/d3d_application.h"
#include "graphics/sprites/sprite_file.h"
#include "graphics/sprites/sprite_player.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/math.h"
#include "tools/sprite_writer.h"
#include "vlib/path_table.h"

namespace {

using namespace ombrel;
using FigureTest = FieldTest;

TEST_F(FigureTest, DirectionModesPickNumberAndMirrorByViewAngle) {
    struct case_t {
        int mode;
        float degrees;
        int number;
        bool mirror;
    };
    // Modes 2, 4 and 8 mirror a picture for angles on the near half of the circle: mode 4 gives 3
    // mirrored at 0 degrees and 3 plain at 270. Negative modes have numbers of their own for that
    // side (5 to 7) and do not mirror. The sectors of mode 8 are 45 degrees wide and centred on
    // their direction, so 22 still gives 4 while 23 gives 3. Modes 0 and 3 fall back to number 0,
    // unmirrored.
    const case_t cases[] = {
        {1, 0, 1, false},    {1, 200, 1, false},  {-1, 100, 0, false}, {2, 10, 1, true},
        {2, 180, 1, false},  {-2, 179, 1, false}, {-2, 180, 7, false}, {-2, 359, 7, false},
        {4, 0, 3, true},     {4, 89, 3, true},    {4, 90, 1, true},    {4, 180, 1, false},
        {4, 269, 1, false},  {4, 270, 3, false},  {-4, 45, 5, false},  {-4, 135, 7, false},
        {-4, 225, 1, false}, {-4, 315, 3, false}, {8, 0, 4, false},    {8, 22, 4, false},
        {8, 23, 3, true},    {8, 90, 2, true},    {8, 135, 1, true},   {8, 180, 0, false},
        {8, 225, 1, false},  {8, 270, 2, false},  {8, 315, 3, false},  {8, 340, 4, false},
        {-8, 45, 5, false},  {-8, 90, 6, false},  {-8, 135, 7, false}, {-8, 180, 0, false},
        {-8, 270, 2, false}, {-8, 359, 4, false}, {3, 50, 0, false},   {0, 50, 0, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.degrees);
        const SpriteFacing facing = SpriteDirection(c.mode, c.degrees);
        EXPECT_EQ(facing.number, c.number);
        EXPECT_EQ(facing.mirror, c.mirror);
    }
}

TEST_F(FigureTest, ViewAngleSnapsWithHysteresis) {
    constexpr float kRad = 1.0f / 57.295776f;
    struct case_t {
        float angle, last;  // degrees
        int snapped;        // whole degrees
    };
    // An angle close to a multiple of 45 degrees is moved one degree to one side of it, and the
    // last angle chooses the side: 50 after 100 gives 46, but 50 after 300 gives 44. This keeps
    // the direction from flickering at a border. Near 90 both 46 and 134 as last angle lead to 91.
    // Angles midway between two multiples, such as 22 and 112, pass unchanged.
    const case_t cases[] = {
        {10, 0, 1},      {10, 200, 359},  {350, 100, 1},   {50, 46, 46},    {50, 44, 44},
        {50, 100, 46},   {50, 300, 44},   {89, 46, 91},    {95, 134, 91},   {140, 136, 136},
        {140, 100, 134}, {170, 181, 181}, {170, 90, 179},  {220, 100, 224}, {220, 300, 226},
        {260, 0, 269},   {300, 200, 314}, {300, 330, 316}, {22, 1, 22},     {112, 91, 112},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " after " << c.last);
        const float snapped = SnapViewAngle(c.angle * kRad, c.last * kRad);
        // Adding a half rounds to the nearest degree; plain truncation would read 45.9999 as 45
        // after the trip through radians.
        EXPECT_EQ(static_cast<int>(snapped / kRad + 0.5f), c.snapped);
    }
}

TEST_F(FigureTest, CreateObjectMakesOnlySpritesAndModels) {
    // A refused kind must also leave nothing in the global object list.
    for (int kind : {0, 1, 4, 5, 6}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(CreateObject(kind, "anything"), nullptr);
    }
    EXPECT_TRUE(ObjectList().empty());
}

TEST_F(FigureTest, ColourBytesRoundAndClamp) {
    // The array runs red, green, blue, alpha, while alpha is the top byte of the result. Red 1.5
    // clamps to FF, green 0.5 x 255 = 127.5 rounds up to 80, blue -1 clamps to 00 and alpha 0.2 x
    // 255 = 51 is 33.
    const float colour[4] = {1.5f, 0.5f, -1.0f, 0.2f};
    EXPECT_EQ(ColorToArgb(colour), 0x33FF8000u);
}

}  // namespace

namespace {

using namespace ombrel;

class FigureDrawTest : public graphics_testing::GraphicsTest {
protected:
    void TearDown() override {
        // Listed objects are dropped before the sprite registries are reset, so that none outlives
        // the data it was made from.
        ObjectList().clear();
        FieldEnvironment().Reset();
        reset_sprites_for_testing();
        SpriteData::reset_registry_for_testing();
        GraphicsTest::TearDown();
    }

    // Writes sprite file `name` with `desc`'s parts and animations over one
    // all-white picture of `width` x `height`, and makes a figure of it.
    ObjectPtr MakeWhiteSprite(const std::string& name, sprite_tools::SpriteFileDesc desc, int width,
                              int height) {
        CPathTable::Init(L"");
        const std::string path = CPathTable::Get(path_category::kSprite, name.c_str());
        // Takes the name and the four characters of its ending off the path; the picture then goes
        // into the same folder as the sprite file that names it.
        const std::string folder = path.substr(0, path.size() - name.size() - 4);
        desc.textures = {{name + ".png", 0}};
        // The writer's result is dereferenced at once, so desc must be one that it can write.
        AddFile(path, *sprite_tools::WriteSpriteFile(desc));
        AddFile(
            folder + name + ".png",
            Png(std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), 0xFFFFFFFF),
                width, height));
        return CreateObject(kKindSprite, name.c_str());
    }

    // A 64 x 64 view from 20 units in front of the figure, at its chest.
    static gpu::Viewport LookFromTwentyUnitsAway() {
        const gpu::Viewport viewport{0, 0, 64, 64, 0.0f, 1.0f};
        D3D_SetViewport(&viewport);
        D3D_SetView({0, 1, -20}, {0, 1, 0}, {0, 1, 0});
        D3D_SetPerspective(0.8f, 1.0f, 0.1f, 100.0f);
        D3D_UpdateCamera();
        return viewport;
    }
};

TEST_F(FigureDrawTest, ASpriteFigureIsFortySpritePixelsToTheWorldUnit) {
    sprite_tools::SpriteFileDesc desc;
    desc.frame_count = 1;
    // 8 x 80 pixels standing on the figure's feet.
    desc.parts = {{0, 0, 0, 0, 8, 80, -4, -80}};
    desc.animations = {{"STAND", "p0"}};
    const ObjectPtr figure = MakeWhiteSprite("pole", desc, 8, 80);
    ASSERT_NE(figure, nullptr);
    figure->SetAnimation("STAND", 1, 0.0);

    const gpu::Viewport viewport = LookFromTwentyUnitsAway();
    backend_->ClearRecords();
    d3d_app->device->BeginScene();
    // The figure is drawn in all four sub-passes, and the single recorded draw shows that just one
    // of them has something to draw.
    for (int sub_pass = 0; sub_pass < 4; ++sub_pass) figure->Draw(sub_pass, 1);
    d3d_app->device->EndScene();
    ASSERT_EQ(backend_->draws().size(), 1u);
    float top = 1e9f, bottom = -1e9f;
    const auto& vertices = backend_->draws()[0].vertices;
    // A vertex takes 28 bytes and begins with its position, already in screen space. Screen y
    // grows downwards, so the head is the smallest y and the feet the largest.
    for (std::size_t at = 0; at + 28 <= vertices.size(); at += 28) {
        float xyz[3];
        std::memcpy(xyz, vertices.data() + at, sizeof xyz);
        top = std::min(top, xyz[1]);
        bottom = std::max(bottom, xyz[1]);
    }
    // 80 pixels at 40 a unit: 2 units tall, seen from 20 units away (within
    // a tenth: the 3D draw leans the quad back with its height; at the
    // camera's own pixels per unit it would be half as tall).
    const gpu::Matrix identity = gpu::MatrixIdentity();
    // The expected feet and head are projected with the same camera and an identity world matrix,
    // as the figure stands at the origin.
    const gpu::Vector3 feet =
        gpu::Vec3Project({0, 0, 0}, viewport, d3d_app->projection, d3d_app->view, identity);
    const gpu::Vector3 head =
        gpu::Vec3Project({0, 2, 0}, viewport, d3d_app->projection, d3d_app->view, identity);
    EXPECT_NEAR(bottom, feet.y, 0.5f);
    EXPECT_NEAR(bottom - top, feet.y - head.y, (feet.y - head.y) * 0.1f);
}

// A turn that only changes the direction number goes on at the animation's
// time; another animation starts at its start; a negative frame time
// advances nothing.
TEST_F(FigureDrawTest, ATurnKeepsTheAnimationTimeAndANewAnimationRestarts) {
    sprite_tools::SpriteFileDesc desc;
    desc.frame_count = 4;
    for (std::uint16_t frame = 0; frame < 4; ++frame)
        desc.parts.push_back({0, frame, 0, 0, 2, 2, -1, -2});
    // All three animations play the same four frames, so only the name and the time can tell a
    // continued animation from a restarted one.
    desc.animations = {{"STAND_1", "s100p0-3"}, {"STAND_3", "s100p0-3"}, {"RUN_3", "s100p0-3"}};
    const ObjectPtr object = MakeWhiteSprite("turner", desc, 2, 2);
    ASSERT_NE(object, nullptr);
    auto* figure = static_cast<CSpriteObj*>(object.get());
    figure->direction_mode = 4;
    figure->SetYaw(3.1415927f);  // facing the camera: direction 1
    // The %d is filled with the direction number, and again when the figure turns: mode 4 makes
    // STAND_1 or STAND_3 of it here.
    figure->SetAnimation("STAND_%d", 1, 0.0);
    figure->Update(0.25);
    ASSERT_EQ(figure->current_animation, "STAND_1");
    figure->SetYaw(0.0f);  // facing away: direction 3
    // The time carries over the change of name: 0.25 + 0.1 = 0.35.
    figure->Update(0.1);
    EXPECT_EQ(figure->current_animation, "STAND_3");
    EXPECT_NEAR(figure->sprite->animation_time, 0.35, 1e-9);
    // A new base name restarts at 0 even though the direction number is still 3.
    figure->SetAnimation("RUN_%d", 1, 0.0);
    EXPECT_EQ(figure->current_animation, "RUN_3");
    EXPECT_NEAR(figure->sprite->animation_time, 0.0, 1e-9);
    figure->Update(0.15);
    // The negative step neither rewinds the animation nor sets it back to its start, so the time
    // stays at 0.15.
    figure->Update(-0.5);
    EXPECT_NEAR(figure->sprite->animation_time, 0.15, 1e-9);
}

// An opaque sprite draws in the sub-pass of its blend, a translucent one
// only in sub-pass 1 (its opaque and blended parts there).
TEST_F(FigureDrawTest, ATranslucentSpriteDrawsInSubPassOneOnly) {
    sprite_tools::SpriteFileDesc desc;
    desc.frame_count = 1;
    desc.parts = {{0, 0, 0, 0, 2, 2, -1, -2}};
    desc.animations = {{"STAND", "p0"}};
    const ObjectPtr figure = MakeWhiteSprite("glass", desc, 2, 2);
    ASSERT_NE(figure, nullptr);
    figure->SetAnimation("STAND", 1, 0.0);
    LookFromTwentyUnitsAway();
    struct case_t {
        float alpha;
        std::vector<std::size_t> draws;  // by sub-pass 0 to 3
    };
    // At alpha 1 the draw falls in sub-pass 0; at 0.5 the same sprite moves to sub-pass 1 and
    // leaves sub-pass 0 empty.
    for (const case_t& c : {case_t{1.0f, {1, 0, 0, 0}}, case_t{0.5f, {0, 1, 0, 0}}}) {
        SCOPED_TRACE(c.alpha);
        figure->SetColor(1, 1, 1, c.alpha);
        figure->Update(0.0);
        std::vector<std::size_t> draws;
        d3d_app->device->BeginScene();
        for (int sub_pass = 0; sub_pass < 4; ++sub_pass) {
            // Clearing before each sub-pass makes the count belong to that sub-pass alone.
            backend_->ClearRecords();
            figure->Draw(sub_pass, 1);
            draws.push_back(backend_->draws().size());
        }
        d3d_app->device->EndScene();
        EXPECT_EQ(draws, c.draws);
    }
}

}  // namespace
