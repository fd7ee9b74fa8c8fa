/*
 * Tests the scope guards for sampler states, texture stage 0, stream 0 and the index buffer, and
 * the scaling of a colour's alpha. A guard reads the old value, writes its own and restores on
 * closing, but only what it managed to read. The tests steer this through the fixture's backend,
 * which can refuse or throw on chosen reads, and they inspect the device's record directly.
 * References obtained from the device are given back, and bindings are cleared before their
 * buffers are released.
 */
#include "graphics/device/device_state_scopes.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_state_records.h"
#include "graphics/device/file_texture.h"
#include "graphics/tests/graphics_fixture.h"

namespace {

using namespace vessik::graphic;

class DeviceStateScopesTest : public graphics_testing::GraphicsTest {
protected:
    gpu::Device& dev() { return *d3d_app->device; }
    // Bypasses GetSamplerState, so the value can still be seen while the backend refuses or throws
    // on reads.
    std::uint32_t sampler(std::uint32_t type) { return dev().state().sampler[0][type]; }
};

TEST_F(DeviceStateScopesTest, ARefusedReadChangesAndRestoresNothing) {
    dev().SetSamplerState(0, gpu::kSampMinFilter, 1);
    dev().SetSamplerState(0, gpu::kSampMagFilter, 1);
    // Refuses one of the guard's two states, which shows that each is handled on its own: the
    // minifying filter is left alone while the magnifying one is set to 2 and later restored to 1.
    backend_->refuse_sampler_state_read(gpu::kSampMinFilter, true);
    {
        sampler_state_guard guard(2);
        EXPECT_EQ(sampler(gpu::kSampMinFilter), 1u) << "unread, so left alone";
        EXPECT_EQ(sampler(gpu::kSampMagFilter), 2u);
        // Writes a third value, so that a restore by mistake would be visible.
        dev().SetSamplerState(0, gpu::kSampMinFilter, 3);
    }
    EXPECT_EQ(sampler(gpu::kSampMinFilter), 3u) << "not restored";
    EXPECT_EQ(sampler(gpu::kSampMagFilter), 1u);

    // The bindings: a texture, stream 0 and the index buffer stay bound.
    gpu::Texture* texture = nullptr;
    ASSERT_EQ(dev().CreateTexture(4, 4, 1, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged, &texture),
              gpu::kOk);
    gpu::VertexBuffer* vertices = nullptr;
    ASSERT_EQ(dev().CreateVertexBuffer(64, 0, 0, gpu::Pool::kManaged, &vertices), gpu::kOk);
    gpu::IndexBuffer* indices = nullptr;
    ASSERT_EQ(dev().CreateIndexBuffer(64, 0, gpu::kFmtIndex16, gpu::Pool::kManaged, &indices),
              gpu::kOk);
    dev().SetTexture(0, texture);
    dev().SetStreamSource(0, vertices, 4, 16);
    dev().SetIndices(indices);
    // From here the guards cannot learn what is bound. Unbinding would then lose the binding for
    // good, so they leave it in place.
    backend_->refuse_binding_reads(true);
    {
        texture_stage_guard unbind;
        stream_source_guard stream;
        index_buffer_guard index;
        EXPECT_EQ(dev().state().textures[0], texture);
        // Cleared by hand inside the scope: if the guard did restore, the texture would be back
        // after the block.
        dev().SetTexture(0, nullptr);
    }
    // Reads must work again before the Get calls below can check the bindings.
    backend_->refuse_binding_reads(false);
    EXPECT_EQ(dev().state().textures[0], nullptr) << "not restored";
    gpu::VertexBuffer* bound = nullptr;
    std::uint32_t offset = 0, stride = 0;
    ASSERT_EQ(dev().GetStreamSource(0, &bound, &offset, &stride), gpu::kOk);
    EXPECT_EQ(bound, vertices);
    EXPECT_EQ(stride, 16u);
    // GetStreamSource adds a reference for the caller, which has to be released apart from the one
    // the creation gave.
    bound->Release();
    gpu::IndexBuffer* bound_indices = nullptr;
    ASSERT_EQ(dev().GetIndices(&bound_indices), gpu::kOk);
    EXPECT_EQ(bound_indices, indices);
    bound_indices->Release();
    dev().SetStreamSource(0, nullptr, 0, 0);
    dev().SetIndices(nullptr);
    texture->Release();
    vertices->Release();
    indices->Release();
}

TEST_F(DeviceStateScopesTest, ReadBindingsAreUnboundAndGivenBack) {
    gpu::VertexBuffer* vertices = nullptr;
    ASSERT_EQ(dev().CreateVertexBuffer(64, 0, 0, gpu::Pool::kManaged, &vertices), gpu::kOk);
    gpu::IndexBuffer* indices = nullptr;
    ASSERT_EQ(dev().CreateIndexBuffer(64, 0, gpu::kFmtIndex16, gpu::Pool::kManaged, &indices),
              gpu::kOk);
    dev().SetStreamSource(0, vertices, 8, 20);
    dev().SetIndices(indices);
    {
        stream_source_guard stream;
        index_buffer_guard index;
        // The variables start with values other than the expected ones, so the null must come from
        // the device and not from a read that wrote nothing.
        gpu::VertexBuffer* open = vertices;
        std::uint32_t offset = 1, stride = 1;
        ASSERT_EQ(dev().GetStreamSource(0, &open, &offset, &stride), gpu::kOk);
        EXPECT_EQ(open, nullptr);
        gpu::IndexBuffer* open_indices = indices;
        ASSERT_EQ(dev().GetIndices(&open_indices), gpu::kOk);
        EXPECT_EQ(open_indices, nullptr);
    }
    gpu::VertexBuffer* bound = nullptr;
    std::uint32_t offset = 0, stride = 0;
    ASSERT_EQ(dev().GetStreamSource(0, &bound, &offset, &stride), gpu::kOk);
    EXPECT_EQ(bound, vertices);
    // Offset and stride have to come back with the buffer; the same buffer with other numbers
    // would draw from the wrong bytes.
    EXPECT_EQ(offset, 8u);
    EXPECT_EQ(stride, 20u);
    bound->Release();
    dev().SetStreamSource(0, nullptr, 0, 0);
    dev().SetIndices(nullptr);
    vertices->Release();
    indices->Release();
}

TEST_F(DeviceStateScopesTest, NestedSamplerGuardsRestoreTheOuterFilter) {
    dev().SetSamplerState(0, gpu::kSampMinFilter, 0);
    dev().SetSamplerState(0, gpu::kSampMagFilter, 0);
    {
        // The inner guard must save 2, the outer guard's value, and not the 0 from before both.
        sampler_state_guard outer(2);
        {
            sampler_state_guard inner(1);
            EXPECT_EQ(sampler(gpu::kSampMinFilter), 1u);
            EXPECT_EQ(sampler(gpu::kSampMagFilter), 1u);
        }
        EXPECT_EQ(sampler(gpu::kSampMinFilter), 2u);
        EXPECT_EQ(sampler(gpu::kSampMagFilter), 2u);
    }
    EXPECT_EQ(sampler(gpu::kSampMinFilter), 0u);
    EXPECT_EQ(sampler(gpu::kSampMagFilter), 0u);
}

// When a constructor throws, the object's destructor does not run, but members already built are
// destroyed. The minifying filter's entry is finished when the second read throws, so its own
// destructor has to bring the 1 back.
TEST_F(DeviceStateScopesTest, AThrowAtTheSecondEntryRestoresTheFirst) {
    dev().SetSamplerState(0, gpu::kSampMinFilter, 1);
    dev().SetSamplerState(0, gpu::kSampMagFilter, 1);
    backend_->throw_on_sampler_state_read(gpu::kSampMagFilter);
    EXPECT_THROW(sampler_state_guard guard(2), std::runtime_error);
    backend_->throw_on_sampler_state_read(0);
    EXPECT_EQ(sampler(gpu::kSampMinFilter), 1u);
    EXPECT_EQ(sampler(gpu::kSampMagFilter), 1u);
}

TEST_F(DeviceStateScopesTest, AnEntryRestoresOnlyWhenArmedAndOnce) {
    dev().SetSamplerState(0, gpu::kSampMipFilter, 2);
    sampler_state_entry entry({gpu::kSampMipFilter, 0}, 0);
    EXPECT_TRUE(entry.armed());
    EXPECT_EQ(sampler(gpu::kSampMipFilter), 0u);
    entry.restore();
    EXPECT_EQ(sampler(gpu::kSampMipFilter), 2u);
    // A new value between the two restores tells them apart: a second write would bring 2 back.
    dev().SetSamplerState(0, gpu::kSampMipFilter, 1);
    entry.restore();
    EXPECT_EQ(sampler(gpu::kSampMipFilter), 1u) << "a second restore writes nothing";

    backend_->refuse_sampler_state_read(gpu::kSampMipFilter, true);
    // The read is refused, so the entry stays unarmed and its 0 is not written; the filter keeps
    // the 1 from above.
    sampler_state_entry unread({gpu::kSampMipFilter, 0}, 0);
    EXPECT_FALSE(unread.armed());
    EXPECT_EQ(sampler(gpu::kSampMipFilter), 1u);
}

TEST_F(DeviceStateScopesTest, WithTextureLoadsTheFileOnFirstBindAndGivesTheStageBack) {
    AddFile("pic.png", Png({0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00}, 2, 2));
    file_texture_t picture("pic.png");
    // Making the object does not load the file yet; the bind below moves the state from 0 to 1.
    ASSERT_EQ(picture.state(), 0);
    {
        auto guard = texture_stage_guard::with_texture(&picture);
        ASSERT_EQ(picture.state(), 1) << "loaded by the bind";
        EXPECT_EQ(dev().state().textures[0], picture.texture()->texture.Get());
        // Changing the texture through the open guard does not change what it restores, which is
        // the empty stage it found.
        guard.bind(nullptr);
        EXPECT_EQ(dev().state().textures[0], nullptr);
    }
    EXPECT_EQ(dev().state().textures[0], nullptr) << "the stage was empty before";
}

TEST_F(DeviceStateScopesTest, ScaleColourAlphaScalesTheAlphaByteOnly) {
    struct case_t {
        double record_alpha, factor;
        std::uint32_t colour, expected;
    };
    const case_t cases[] = {
        {1.0, 0.5, 0x60123456, 0x30123456},
        {0.5, 2.0, 0x00ABCDEF, 0x00ABCDEF},  // exactly 1: unchanged
        {1.0, 1.0, 0xFFFFFFFF, 0xFFFFFFFF},
        {0.25, 1.0, 0xFF000000, 0x3F000000},  // 63.75 truncated
        {1.0, 3.0, 0x80FFFFFF, 0xFFFFFFFF},   // held at 255
        {1.0, -1.0, 0x80FFFFFF, 0x00FFFFFF},  // held at 0
    };
    for (const case_t& c : cases) {
        vessik::draw_state_t record;
        record.alpha = c.record_alpha;
        EXPECT_EQ(scale_colour_alpha(record, c.colour, c.factor), c.expected)
            << c.record_alpha << " x " << c.factor;
    }
}

}  // namespace
