// The direction variants of the flat parts and the sprite part: its three
// ways to play, its pass counter, its clone and its drawing passes on the
// recording device.
#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "figure/sprite_part.h"
#include "figure/tests/figure_test_support.h"
#include "graphics/sprites/sprite_player.h"
#include "platform/win/folders.h"
#include "tools/sprite_writer.h"

namespace figure_testing {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// One degree, which the selection adds to yaw before choosing; a test that means an exact angle
// subtracts it first.
constexpr float kBias = kPi / 180;

float Degrees(float degrees) {
    return degrees * kPi / 180;
}

// Index n of exists stands for the digit n. All five digits, the pair 1 and 3, and the set 0, 2
// and 4 each have a mode of their own; 0 alone gives mode 1, and 1 alone gives mode 0.
TEST(DirectionVariantTest, VariantsThatExistGiveTheMode) {
    struct Case {
        std::array<bool, 5> exists;
        std::int32_t mode;
    };
    const Case cases[] = {
        {{true, true, true, true, true}, 4},     {{false, true, false, true, false}, 2},
        {{true, false, true, false, true}, 3},   {{true, false, false, false, false}, 1},
        {{false, true, false, false, false}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(puppet::variant_mode_of(c.exists), c.mode);
    // A second argument of 1 puts a 0 before the direction digit; 0 leaves it out.
    EXPECT_EQ(puppet::variant_name("RUN", 0, 3), "RUN_3");
    EXPECT_EQ(puppet::variant_name("RUN", 1, 3), "RUN_03");
}

TEST(DirectionVariantTest, FacingSelectsTheDirectionAndMirror) {
    struct Case {
        std::int32_t mode;
        float yaw;
        bool mirrored_before;
        std::int32_t direction;
        bool mirrored;
    };
    const Case cases[] = {
        // Five variants: facing the view shows digit 4; a quarter turn shows
        // sector 6 as digit 2 mirrored.
        {4, 0.0f, false, 4, false},
        {4, kPi / 2, false, 2, true},
        // Digits 1 and 3 only: sector 0 keeps the mirror it had, sector 2 is
        // digit 1 plain, sector 6 digit 1 mirrored.
        {2, kPi, false, 1, false},
        {2, kPi, true, 1, true},
        {2, 3 * kPi / 2, true, 1, false},
        {2, kPi / 2, false, 1, true},
        {2, 0.0f, false, 3, false},
        // Digits 0, 2 and 4: four sectors of 90°.
        {3, 0.0f, false, 4, false},
        {3, kPi / 2, false, 2, true},
    };
    // The sector is yaw in steps of 45° plus 4, modulo 8: a yaw of pi gives 4 + 4 = 8, so sector
    // 0, and 3 * pi / 2 gives 6 + 4 = 10, so sector 2. Sector 6 has no digit of its own and
    // borrows 8 - 6 = 2, mirrored.
    for (const Case& c : cases) {
        puppet::holder_t part;
        part.variant_mode = c.mode;
        part.yaw = c.yaw;
        // This is the mirror left by an earlier selection. It has to be set before the call, since
        // sector 0 carries it over.
        part.selector_mirrored = c.mirrored_before;
        part.select_direction();
        EXPECT_EQ(part.direction, c.direction) << c.mode << " " << c.yaw;
        EXPECT_EQ(part.mirrored, c.mirrored) << c.mode << " " << c.yaw;
    }
}

TEST(DirectionVariantTest, ASingleImageMirrorsWithHysteresisAsItTurns) {
    // One part goes through the angles in order, as each result depends on the one before. The
    // mirror comes on between 10 and 16 degrees and goes off between 194 and 196; around zero it
    // stays as it was, so 350 gives false on the first round and true on the second.
    puppet::holder_t part;
    part.variant_mode = 1;
    // The angle yaw + bias, turning one way and on round.
    const std::pair<float, bool> turn[] = {
        {10, false},  {16, true},  {100, true}, {194, true}, {196, false}, {300, false},
        {350, false}, {10, false}, {16, true},  {350, true}, {5, true},    {196, false},
    };
    for (const auto& [angle, mirrored] : turn) {
        part.yaw = Degrees(angle) - kBias;
        part.select_direction();
        EXPECT_EQ(part.direction, 0);
        EXPECT_EQ(part.mirrored, mirrored) << angle;
    }
    // A flip asked by the figure inverts what the selection computed.
    part.flip = true;
    // The last angle, 196, left the image unmirrored, so the flip makes it mirrored.
    part.select_direction();
    EXPECT_TRUE(part.mirrored);
}

class SpritePartTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        reset_sprites_for_testing();
        // "WALK_0" lasts 1.0 s: ten frames of 100 ms; "WALK_1" the same.
        sprite_tools::SpriteFileDesc desc;
        desc.magic = "SPA4";
        desc.textures = {{"walker.png", 0}};
        desc.frame_count = 10;
        // The ten frames cut out the same 8 by 8 square and differ by number alone, so the tests
        // tell them apart through current_frame.
        for (std::uint16_t frame = 0; frame < 10; ++frame)
            desc.parts.push_back({0, frame, 0, 0, 8, 8, -4, -8});
        // Digits 0 and 1 without 2 to 4 make mode 1, so the walk plays as a single image that
        // mirrors.
        desc.animations = {{"WALK_0", "s100p0-9"}, {"WALK_1", "s100p0-9"}};
        AddFile("sprite\\walker.spr", *sprite_tools::WriteSpriteFile(desc));
        AddFile("sprite\\walker.png", Png(std::vector<std::uint32_t>(64, 0xFFFF0000), 8, 8));
        // A camera ten units before the origin, looking at it.
        const gpu::Viewport viewport{0, 0, 64, 32, 0, 1};
        D3D_SetViewport(&viewport);
        D3D_SetPerspective(0.8f, 2.0f, 1.0f, 100.0f);
        D3D_SetView({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
        D3D_UpdateCamera();
        // Draw calls belong between BeginScene and EndScene, and the tests draw without opening a
        // scene themselves.
        d3d_app->device->BeginScene();
    }
    void TearDown() override {
        reset_sprites_for_testing();
        FigureTest::TearDown();
    }
};

TEST_F(SpritePartTest, PlayTimesConsumesWholePassesOfTheStart) {
    puppet::sprite_t part("walker", 0);
    ASSERT_NE(part.sprite, nullptr);
    EXPECT_DOUBLE_EQ(part.motion_length_any("WALK"), 1.0);
    EXPECT_DOUBLE_EQ(part.motion_length("WALK"), 0.0);  // only its variants exist
    // Start 2.5 with three passes of 1.0 s: one pass from 0.5.
    ASSERT_TRUE(part.play_times("WALK", 2.5, 3));
    // The start covers two whole passes of 1.0 s, which leaves 3 - 2 = 1 pass, begun at 2.5 - 2.0
    // = 0.5. After 0.4 the time is 0.9 and the motion still runs; 0.2 more goes past 1.0 and ends
    // it.
    EXPECT_EQ(part.passes_left, 1);
    EXPECT_NEAR(part.sprite->animation_time, 0.5, 1e-9);
    part.advance(0.4);
    EXPECT_TRUE(part.playing);
    part.advance(0.2);
    EXPECT_FALSE(part.playing);

    // No pass left: the last frame shows and the motion ends by the next
    // advance.
    ASSERT_TRUE(part.play_times("WALK", 0.0, 0));
    part.advance(1.0 / 60);
    EXPECT_FALSE(part.playing);
    EXPECT_EQ(part.sprite->current_frame, 9u);

    // An unknown motion is a stop.
    EXPECT_FALSE(part.play("SWIM", false));
    EXPECT_FALSE(part.playing);
}

TEST_F(SpritePartTest, PlayFromLoopsFromItsStartAndTurningKeepsTheTime) {
    puppet::sprite_t part("walker", 0);
    ASSERT_TRUE(part.play_from("WALK", DBL_MAX));  // from the end
    // DBL_MAX is taken as the end of the motion, 1.0, while 2.25 is reduced by two whole passes to
    // 0.25.
    EXPECT_NEAR(part.sprite->animation_time, 1.0, 1e-9);
    ASSERT_TRUE(part.play_from("WALK", 2.25));
    EXPECT_NEAR(part.sprite->animation_time, 0.25, 1e-9);
    EXPECT_EQ(part.variant_mode, 1);
    part.advance(0.5);
    EXPECT_TRUE(part.playing);
    const double before = part.sprite->animation_time;
    // A quarter turn mirrors the single image without restarting the walk.
    part.yaw = kPi / 2;
    part.place(nullptr, {1, 2, 3}, {2, 3, 1}, 0.0f, 0.0f, std::nanf(""), 0x80FFFFFF);
    EXPECT_TRUE(part.mirrored);
    EXPECT_TRUE(part.sprite->play_flags & ISprite::kMirrorX);
    EXPECT_NEAR(part.sprite->animation_time, before, 1e-9);
    EXPECT_EQ(part.sprite->color, 0x80FFFFFFu);
    EXPECT_EQ(part.sprite->scale_x, 2.0f);
    EXPECT_FALSE(part.sprite->play_flags & ISprite::kSubPixel);
}

TEST_F(SpritePartTest, AClonePlaysOnFromTheSameTime) {
    puppet::sprite_t part("walker", 0);
    ASSERT_TRUE(part.play("WALK", false));
    part.advance(0.35);
    const std::unique_ptr<puppet::holder_t> copy = part.clone();
    ASSERT_TRUE(copy);
    auto& sprite_copy = static_cast<puppet::sprite_t&>(*copy);
    // The copy needs a sprite of its own: with a shared one, the two advances below would move the
    // same time twice.
    ASSERT_NE(sprite_copy.sprite, part.sprite);
    EXPECT_NE(sprite_copy.sprite->serial, part.sprite->serial);
    EXPECT_EQ(sprite_copy.sprite->animation_time, part.sprite->animation_time);
    EXPECT_EQ(sprite_copy.sprite->current_frame, part.sprite->current_frame);
    // From 0.35 both move on to 0.55, which at 100 ms a frame is frame 5.
    part.advance(0.2);
    sprite_copy.advance(0.2);
    EXPECT_EQ(sprite_copy.sprite->current_frame, part.sprite->current_frame);
}

TEST_F(SpritePartTest, TheMainImageDrawsOpaqueTexelsFirstThenTheRestAndRestoresTheStates) {
    puppet::sprite_t part("walker", 0);
    ASSERT_TRUE(part.play("WALK", false));
    part.place(nullptr, {0, 0, 0}, {1, 1, 1}, 0.0f, 0.0f, std::nanf(""), 0xFFFFFFFF);
    gpu::Device* device = d3d_app->device;
    // Fog is switched on beforehand so that the draw has something to change and restore: both
    // passes record it as 0, and it reads 1 again afterwards.
    device->SetRenderState(gpu::kRsFogEnable, 1);
    device->SetRenderState(gpu::kRsZWriteEnable, 1);
    device->SetRenderState(gpu::kRsAlphaFunc, gpu::kCmpLessEqual);
    plain_figure_t figure;
    struct Case {
        std::uint32_t opacity;
        std::uint32_t reference;
    };
    // At full opacity the first pass takes texels with alpha above 0x80; at 200 the bound rises to
    // 0xF7, so fewer count as opaque.
    for (const Case c : {Case{255, 0x80}, Case{200, 0xF7}}) {
        backend_->ClearRecords();
        part.draw(puppet::render_callback_param_t(1, false), c.opacity, figure);
        const auto& draws = backend_->draws();
        // The first pass writes depth for the opaque texels. The second draws those at or below
        // the bound and leaves depth alone, so that soft edges do not hide what is drawn behind
        // them later.
        ASSERT_EQ(draws.size(), 2u) << c.opacity;
        EXPECT_EQ(draws[0].state.render[gpu::kRsAlphaTestEnable], 1u);
        EXPECT_EQ(draws[0].state.render[gpu::kRsAlphaRef], c.reference);
        EXPECT_EQ(draws[0].state.render[gpu::kRsAlphaFunc], std::uint32_t(gpu::kCmpGreater));
        EXPECT_EQ(draws[0].state.render[gpu::kRsZWriteEnable], 1u);
        EXPECT_EQ(draws[1].state.render[gpu::kRsAlphaFunc], std::uint32_t(gpu::kCmpLessEqual));
        EXPECT_EQ(draws[1].state.render[gpu::kRsZWriteEnable], 0u);
        for (const auto& draw : draws) {
            EXPECT_EQ(draw.state.render[gpu::kRsFogEnable], 0u);
            EXPECT_EQ(draw.state.render[gpu::kRsAlphaBlendEnable], 1u);
        }
    }
    std::uint32_t fog = 0, func = 0;
    device->GetRenderState(gpu::kRsFogEnable, &fog);
    device->GetRenderState(gpu::kRsAlphaFunc, &func);
    EXPECT_EQ(fog, 1u);
    EXPECT_EQ(func, std::uint32_t(gpu::kCmpLessEqual));

    // Nothing at opacity 0, nor in a phase the sprite has no image for.
    backend_->ClearRecords();
    part.draw(puppet::render_callback_param_t(1, false), 0, figure);
    part.draw(puppet::render_callback_param_t(2, false), 255, figure);
    EXPECT_TRUE(backend_->draws().empty());
    // A late sprite draws its main image in phase 5 instead of 1.
    part.set_late_draw(true);
    // The records are still empty from the clear above, so the two draws counted at the end come
    // from phase 5 alone.
    part.draw(puppet::render_callback_param_t(1, false), 255, figure);
    EXPECT_TRUE(backend_->draws().empty());
    part.draw(puppet::render_callback_param_t(5, false), 255, figure);
    EXPECT_EQ(backend_->draws().size(), 2u);
}

TEST_F(SpritePartTest, AnInvertedFigureDrawsWhiteMinusTheTexture) {
    puppet::sprite_t part("walker", 0);
    ASSERT_TRUE(part.play("WALK", false));
    part.place(nullptr, {0, 0, 0}, {1, 1, 1}, 0.0f, 0.0f, std::nanf(""), 0xFFFFFFFF);
    plain_figure_t figure;
    figure.invert = true;
    backend_->ClearRecords();
    part.draw(puppet::render_callback_param_t(1, false), 255, figure);
    ASSERT_EQ(backend_->draws().size(), 2u);
    for (const auto& draw : backend_->draws())
        EXPECT_EQ(draw.state.stage[0][gpu::kTssColorOp], std::uint32_t(gpu::kTopSubtract));
    // Read from the device after the draw: a subtract left behind would invert what is drawn next.
    std::uint32_t op = 0;
    d3d_app->device->GetTextureStageState(0, gpu::kTssColorOp, &op);
    EXPECT_NE(op, std::uint32_t(gpu::kTopSubtract));
}

}  // namespace
}  // namespace figure_testing
