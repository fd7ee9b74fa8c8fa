/*
 * Exercises the shared state records and the scopes that save, change and restore device state.
 * Captures turn the device's current states into a record, shared with a preset where one matches,
 * while the scopes save on opening and write back on closing. Everything works on d3d_app->device,
 * so the order in which scopes open and close decides what the device ends with. A second fixture
 * repeats the scopes on a pure device, where reads fail and nothing may be written.
 */
#include "graphics/device/device_state_records.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/tests/graphics_fixture.h"

namespace {

using namespace vessik::graphic;

class DeviceStateRecordsTest : public graphics_testing::GraphicsTest {
protected:
    // Looks the device up on each call, because PureDeviceStateTest replaces it during SetUp and a
    // stored reference would go stale.
    gpu::Device& dev() { return *d3d_app->device; }
    // Also fails the test when the read itself fails, so it suits a readable device; the pure
    // device tests compare state() instead.
    std::uint32_t rs(std::uint32_t state) {
        std::uint32_t v = 0;
        EXPECT_EQ(dev().GetRenderState(state, &v), gpu::kOk);
        return v;
    }
    void set_blend(std::uint32_t s, std::uint32_t d, std::uint32_t op) {
        dev().SetRenderState(gpu::kRsSrcBlend, s);
        dev().SetRenderState(gpu::kRsDestBlend, d);
        dev().SetRenderState(gpu::kRsBlendOp, op);
    }
};

// The comparisons ask which record the holder shares, not just whether the states are equal.
// Source alpha with one gives preset 2, source alpha with inverse source alpha gives preset 1, and
// one with one matches no preset.
TEST_F(DeviceStateRecordsTest, CaptureSharesPresetsOneToSixAndOwnsOthers) {
    blend_holder_t holder;
    set_blend(gpu::kBlendSrcAlpha, gpu::kBlendOne, gpu::kBlendOpAdd);
    ASSERT_TRUE(capture_blend(holder));
    EXPECT_EQ(holder, blend_preset(2));

    set_blend(gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha, gpu::kBlendOpAdd);
    ASSERT_TRUE(capture_blend(holder));
    EXPECT_EQ(holder, blend_preset(1));
    EXPECT_NE(holder, blend_preset(0));

    set_blend(gpu::kBlendOne, gpu::kBlendOne, gpu::kBlendOpAdd);
    ASSERT_TRUE(capture_blend(holder));
    // An index of -1 marks a record that stands for no preset. The loop then makes sure that the
    // holder did not end up with a preset's record by another way.
    EXPECT_EQ(holder->index, -1);
    for (int i = 0; i < kBlendPresetCount; ++i) EXPECT_NE(holder, blend_preset(i));
}

TEST_F(DeviceStateRecordsTest, ExtendedPresetsZeroAndOneAreEqualButDistinct) {
    EXPECT_EQ(blend_ex_preset(0)->states(), blend_ex_preset(1)->states());
    EXPECT_NE(blend_ex_preset(0).get(), blend_ex_preset(1).get());
    blend_ex_holder_t holder;
    apply_blend_ex(*blend_ex_preset(0));
    ASSERT_TRUE(capture_blend_ex(holder));
    // Presets 0 and 1 hold the same states in separate records, so the device cannot tell which
    // was applied. Applying 0 and capturing therefore gives 1.
    EXPECT_EQ(holder, blend_ex_preset(1));
    apply_blend_ex(*blend_ex_preset(5));
    ASSERT_TRUE(capture_blend_ex(holder));
    EXPECT_EQ(holder, blend_ex_preset(5));
    // The texture factor takes part in the match: changing it alone is enough to turn preset 5
    // into a record of its own.
    dev().SetRenderState(gpu::kRsTextureFactor, 0x12345678);
    ASSERT_TRUE(capture_blend_ex(holder));
    EXPECT_EQ(holder->index, -1);
    EXPECT_EQ(holder->texture_factor, 0x12345678u);
}

// Unsharing gives a record that may be written without other holders seeing it. With one user the
// record is changed in place; with two, the holder passed in is moved to a copy, so b becomes 9
// while a stays 7. An empty holder yields a record whose distance is 0.
TEST_F(DeviceStateRecordsTest, UnshareCopiesSharedRecordsOnly) {
    std::shared_ptr<raw_camera_t> a = make_camera(1, 2, 3, {4, 5, 6});
    raw_camera_t* first = a.get();
    unshare_camera(a).x = 7;
    EXPECT_EQ(a.get(), first);  // sole user keeps it
    auto b = a;
    unshare_camera(b).x = 9;
    EXPECT_EQ(a->x, 7.0f);
    EXPECT_EQ(b->x, 9.0f);
    std::shared_ptr<raw_camera_t> empty;
    EXPECT_EQ(unshare_camera(empty).distance, 0.0f);
}

TEST_F(DeviceStateRecordsTest, ProjectionIsDividedByItsWElement) {
    gpu::Matrix m = gpu::MatrixIdentity();
    // Element (2, 3) is the divisor: with 2 there, the 4 at (0, 0) becomes 2, while the 6 at (3,
    // 3) lies in the fourth column and is kept. With a divisor of 1 the 4 comes back unchanged.
    m(2, 3) = 2.0f;
    m(0, 0) = 4.0f;
    m(3, 3) = 6.0f;
    const gpu::Matrix n = normalise_projection(m);
    EXPECT_EQ(n(0, 0), 2.0f);
    EXPECT_EQ(n(2, 3), 2.0f);  // fourth column stays
    EXPECT_EQ(n(3, 3), 6.0f);
    m(2, 3) = 1.0f;
    EXPECT_EQ(normalise_projection(m)(0, 0), 4.0f);
}

TEST_F(DeviceStateRecordsTest, Nested2DStatesRestoreOuterValues) {
    dev().SetRenderState(gpu::kRsZEnable, 1);
    dev().SetRenderState(gpu::kRsLighting, 1);
    dev().SetFVF(gpu::kFvfXyz);
    set_blend(gpu::kBlendOne, gpu::kBlendOne, gpu::kBlendOpAdd);
    {
        scoped_2d_state outer;
        EXPECT_EQ(rs(gpu::kRsZEnable), 0u);
        // These writes make the device differ from what a 2D scope sets. Without them the inner
        // scope would save the same values it writes, and a missing restore would go unnoticed.
        dev().SetRenderState(gpu::kRsZEnable, 1);
        dev().SetRenderState(gpu::kRsAlphaRef, 7);
        set_blend(gpu::kBlendZero, gpu::kBlendSrcColor, gpu::kBlendOpAdd);
        {
            scoped_2d_state inner;
            EXPECT_EQ(rs(gpu::kRsZEnable), 0u);
            EXPECT_EQ(rs(gpu::kRsAlphaRef), 0u);
            EXPECT_EQ(rs(gpu::kRsDestBlend), gpu::kBlendInvSrcAlpha);
        }
        EXPECT_EQ(rs(gpu::kRsZEnable), 1u);
        EXPECT_EQ(rs(gpu::kRsAlphaRef), 7u);
        EXPECT_EQ(rs(gpu::kRsDestBlend), gpu::kBlendSrcColor);
        // The vertex format was not touched between the two scopes, so this is still the one the
        // outer scope set.
        EXPECT_EQ(dev().state().fvf, gpu::kFvfXyzRhw | gpu::kFvfDiffuse);
    }
    EXPECT_EQ(rs(gpu::kRsZEnable), 1u);
    EXPECT_EQ(rs(gpu::kRsLighting), 1u);
    EXPECT_EQ(rs(gpu::kRsSrcBlend), gpu::kBlendOne);
    EXPECT_EQ(dev().state().fvf, gpu::kFvfXyz);
}

TEST_F(DeviceStateRecordsTest, InvertGuardSetsAndRestoresFourteenStageStates) {
    // Six states of stage 0, six of stage 1 and two of stage 2, which makes the fourteen.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> touched = {
        {0, gpu::kTssConstant},  {0, gpu::kTssColorArg1}, {0, gpu::kTssColorOp},
        {0, gpu::kTssColorArg2}, {0, gpu::kTssAlphaArg1}, {0, gpu::kTssAlphaOp},
        {1, gpu::kTssColorArg1}, {1, gpu::kTssColorOp},   {1, gpu::kTssColorArg2},
        {1, gpu::kTssAlphaArg1}, {1, gpu::kTssAlphaOp},   {1, gpu::kTssAlphaArg2},
        {2, gpu::kTssColorOp},   {2, gpu::kTssAlphaOp}};
    const gpu::DeviceState before = dev().state();
    {
        auto_invert_texture01_t guard;
        // Shaders are switched off for as long as the guard is open, and the flag must be 1 again
        // after it closes.
        EXPECT_EQ(use_shaders(), 0);
        int changed = 0;
        for (auto [stage, type] : touched)
            changed += dev().state().stage[stage][type] != before.stage[stage][type];
        // A lower bound, since a state that already had the guard's value does not count as
        // changed.
        EXPECT_GE(changed, 10);
        EXPECT_EQ(dev().state().stage[0][gpu::kTssColorOp], gpu::kTopSubtract);
        EXPECT_EQ(dev().state().stage[0][gpu::kTssColorArg1], gpu::kTaConstant);
        EXPECT_EQ(dev().state().stage[1][gpu::kTssAlphaArg2], gpu::kTaDiffuse);
    }
    EXPECT_EQ(use_shaders(), 1);
    // Compares the whole stage table, so a write outside the list above that is not undone fails
    // here too.
    EXPECT_EQ(dev().state().stage, before.stage);
}

// The hook takes a phase number and whether that phase starts or ends. Phase 9 opens the guard at
// its start and drops it at its end, while phase 4 leaves the slot empty.
TEST_F(DeviceStateRecordsTest, TheInvertHookOpensAGuardOnlyAtTheStartOfInvertedPhases) {
    auto slot = std::make_shared<invert_slot_t>();
    auto hook = invert_draw_hook(slot);
    const std::uint32_t plain = dev().state().stage[0][gpu::kTssColorOp];
    hook(9, true);
    EXPECT_TRUE(slot->has_value());
    hook(9, false);
    EXPECT_FALSE(slot->has_value());
    EXPECT_EQ(dev().state().stage[0][gpu::kTssColorOp], plain);
    hook(4, true);
    EXPECT_FALSE(slot->has_value());
    hook(2, true);
    // The hook must not own the slot. If it did, this reset would leave the guard open and the
    // stage states inverted; as it is, a later call finds no slot and returns 0.
    slot.reset();  // the radar goes; its guard closes with it
    EXPECT_EQ(hook(2, true), 0);
    EXPECT_EQ(dev().state().stage[0][gpu::kTssColorOp], plain);
}

TEST_F(DeviceStateRecordsTest, CopyRowsPadsShortSourceRows) {
    const std::uint8_t src[] = {1, 2, 3, 4, 5, 6};
    std::uint8_t dst[8];
    // Filled with a value that is not in the source, so a padding byte that was skipped shows up
    // as 0xEE instead of 0.
    std::fill(std::begin(dst), std::end(dst), 0xEE);
    copy_rows(dst, src, 2, 4, 3, 4);  // source rows of 3, destination rows of 4
    EXPECT_EQ(std::vector<int>(dst, dst + 8), (std::vector<int>{1, 2, 3, 0, 4, 5, 6, 0}));
    copy_rows(dst, src, 0, 4, 3, 4);
    EXPECT_EQ(dst[0], 1);
}

// The world matrix lives in two places, the device and d3d_app->world, and the saver resets both.
// Row 3 holds the translation (1, 2, 3), so zeros there show the identity.
TEST_F(DeviceStateRecordsTest, WorldTransformSaverSetsIdentityAndGivesTheWorldBack) {
    const gpu::Matrix moved = gpu::MatrixTranslation(1, 2, 3);
    dev().SetTransform(gpu::kTsWorld, &moved);
    d3d_app->world = moved;
    {
        world_transform_saver_t saver;
        EXPECT_EQ(dev().state().world.m[3][0], 0.0f);
        EXPECT_EQ(d3d_app->world.m[3][1], 0.0f);
    }
    EXPECT_EQ(dev().state().world.m[3][2], 3.0f);
}

TEST_F(DeviceStateRecordsTest, EffectPassStateRestoresWhatItSaved) {
    dev().SetRenderState(gpu::kRsZEnable, 1);
    dev().SetTextureStageState(1, gpu::kTssColorOp, 4);
    dev().LightEnable(2, 1);
    auto held = std::make_shared<int>(5);
    {
        scoped_effect_pass_state pass;
        pass.render(gpu::kRsZEnable, 0);
        // Each call saves the value of that moment: first 1, then 0. Undoing them in the order of
        // the calls would leave 0.
        pass.render(gpu::kRsZEnable, 9);  // restored last saved first: 1 comes back
        pass.stage(1, gpu::kTssColorOp, 2);
        pass.light_enable(2, false);
        // The pass shares ownership until it closes, so the count goes from 1 to 2 and back.
        pass.hold(held);
        EXPECT_EQ(rs(gpu::kRsZEnable), 9u);
        std::int32_t enabled = -1;
        EXPECT_EQ(dev().GetLightEnable(2, &enabled), gpu::kOk);
        EXPECT_EQ(enabled, 0);
        EXPECT_EQ(held.use_count(), 2);
    }
    EXPECT_EQ(rs(gpu::kRsZEnable), 1u);
    std::uint32_t op = 0;
    EXPECT_EQ(dev().GetTextureStageState(1, gpu::kTssColorOp, &op), gpu::kOk);
    EXPECT_EQ(op, 4u);
    std::int32_t enabled = 0;
    EXPECT_EQ(dev().GetLightEnable(2, &enabled), gpu::kOk);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(held.use_count(), 1);
}

class PureDeviceStateTest : public DeviceStateRecordsTest {
protected:
    void SetUp() override {
        DeviceStateRecordsTest::SetUp();
        // A copy and not a reference, because the reset below works on the object that holds these
        // parameters.
        const gpu::PresentParameters params = d3d_app->present_parameters;
        reset_d3d_application_for_testing();
        ASSERT_TRUE(LoadDirect3D9Ex(false));
        ASSERT_EQ(gpu::Device::Create(backend_, gpu::kCreatePureDevice, params, &d3d_app->device),
                  gpu::kOk);
    }
};

// Opens the scopes together on a device that refuses reads. A scope that cannot learn the old
// value has nothing to restore, so it must not write a new one; the checks inside the block catch
// such a write before closing could hide it.
TEST_F(PureDeviceStateTest, FailedReadsLeaveStatesAloneOnOpenAndClose) {
    const gpu::DeviceState before = dev().state();
    {
        scoped_2d_state state2d;
        scoped_3d_state state3d;
        auto_invert_texture01_t invert;
        fvf_guard fvf(gpu::kFvfXyz);
        texture_stage_guard texture(nullptr);
        world_transform_saver_t world;
        scoped_effect_pass_state pass;
        pass.render(gpu::kRsZEnable, 0);
        pass.light_enable(0, true);
        EXPECT_EQ(dev().state().render, before.render);
        EXPECT_EQ(dev().state().stage, before.stage);
        EXPECT_EQ(dev().state().fvf, before.fvf);
    }
    EXPECT_EQ(dev().state().render, before.render);
    EXPECT_EQ(dev().state().sampler, before.sampler);
    blend_holder_t holder;
    EXPECT_FALSE(capture_blend(holder));
    // A failed capture leaves the holder empty, so callers need to test the result before using
    // the record.
    EXPECT_FALSE(holder);
}

}  // namespace
