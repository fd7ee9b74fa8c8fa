/*
 * Checks that scope guards for device states put back what they found when they close. The guards
 * act on the shared d3d_app->device, so the tests open them in blocks and read that device inside
 * and after each block; nested guards must undo themselves in reverse order. The last test swaps
 * in a device that refuses reads, where the value a guard set stays behind.
 */
#include "graphics/device/device_state_guards.h"

#include <gtest/gtest.h>

#include "graphics/device/d3d_texture.h"
#include "graphics/tests/graphics_fixture.h"

namespace {

using graphics_testing::GraphicsTest;
using namespace device_guard;

std::uint32_t State(std::uint32_t state) {
    std::uint32_t value = 0;
    d3d_app->device->GetRenderState(state, &value);
    return value;
}

TEST_F(GraphicsTest, NestedGuardsLeaveTheOuterValue) {
    d3d_app->device->SetRenderState(gpu::kRsCullMode, gpu::kCullCw);
    {
        CullModeGuard outer(gpu::kCullNone);
        EXPECT_EQ(State(gpu::kRsCullMode), gpu::kCullNone);
        {
            CullModeGuard inner(gpu::kCullCcw);
            EXPECT_EQ(State(gpu::kRsCullMode), gpu::kCullCcw);
            ZWriteEnableGuard fixed;
            EXPECT_EQ(State(gpu::kRsZWriteEnable), 0u);
        }
        EXPECT_EQ(State(gpu::kRsCullMode), gpu::kCullNone);
        // The test never sets this state itself, so 1 is the value the device started with.
        EXPECT_EQ(State(gpu::kRsZWriteEnable), 1u);
    }
    EXPECT_EQ(State(gpu::kRsCullMode), gpu::kCullCw);
    {
        MagFilterGuard filter(gpu::kTexFLinear);
        std::uint32_t value = 0;
        d3d_app->device->GetSamplerState(0, gpu::kSampMagFilter, &value);
        EXPECT_EQ(value, gpu::kTexFLinear);
    }
    std::uint32_t value = 0;
    d3d_app->device->GetSamplerState(0, gpu::kSampMagFilter, &value);
    EXPECT_EQ(value, gpu::kTexFPoint);
}

TEST_F(GraphicsTest, TextureGuardKeepsTheReferenceCount) {
    D3DTexture* previous = nullptr;
    D3DTexture* drawn = nullptr;
    CreateEmptyTexture(&previous, 4, 4, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged);
    CreateEmptyTexture(&drawn, 4, 4, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged);
    gpu::BaseTexture* before = previous->texture.Get();
    d3d_app->device->SetTexture(0, before);
    before->AddRef();
    // Release returns the count that remains, so the AddRef and Release pair reads it without
    // changing it. It is taken after SetTexture, with the binding already in place.
    const std::uint32_t count = before->Release();
    {
        TextureGuard guard(drawn->texture.Get());
        EXPECT_EQ(d3d_app->device->state().textures[0], drawn->texture.Get());
    }
    EXPECT_EQ(d3d_app->device->state().textures[0], before);
    before->AddRef();
    // A guard that kept the reference it got from reading the old binding would make this one
    // higher.
    EXPECT_EQ(before->Release(), count);
    d3d_app->device->SetTexture(0, nullptr);
    drawn->Release();
    previous->Release();
}

TEST_F(GraphicsTest, AGuardWhoseReadFailsLeavesItsValue) {
    // A pure device cannot read its states back.
    gpu::Device* pure = nullptr;
    gpu::PresentParameters params = d3d_app->present_parameters;
    ASSERT_EQ(d3d_app->d3d->CreateDeviceEx(0, gpu::kDevTypeHal, nullptr, gpu::kCreatePureDevice,
                                           &params, nullptr, &pure),
              gpu::kOk);
    // The guards find their device through d3d_app, so the swap must span both their opening and
    // closing, and end before the fixture uses the device again.
    gpu::Device* normal = d3d_app->device;
    d3d_app->device = pure;
    { LightingGuard lighting; }
    { StreamSourceGuard stream(nullptr, 0, 0); }
    d3d_app->device = normal;
    // Looks at the device's own record, because GetRenderState fails on a pure device.
    EXPECT_EQ(pure->state().render[gpu::kRsLighting], 0u);
    pure->Release();
}

}  // namespace
