// Drawing a sprite's frame on the device: blend factors, texture filters and
// the mip filter per part, rectangles through the texture's quad drawing and
// rotated parts as vertex strips.
#include <vector>

#include "app/settings_values.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_state_guards.h"
#include "graphics/sprites/sprite_draw.h"

namespace {

// The format has to agree with the field order of SpriteVertex: four position floats, the packed
// colour, then two texture coordinates.
constexpr std::uint32_t kSpriteVertexFormat = 0x144;  // position with 1/w, colour, one uv

}  // namespace

// The quads are built before the device is looked up, so the drawn rectangle is refreshed and the
// sprite marked drawn even when there is no device.
void ISprite::Draw(bool set_blend) {
    std::vector<SpriteQuad> quads;
    BuildSpriteQuads(*this, set_blend, quads);
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (device != nullptr) {
        const bool mip_map = settings_values().MipMap != 0;
        for (const SpriteQuad& quad : quads) {
            if (quad.set_blend) {
                device->SetRenderState(gpu::kRsSrcBlend, quad.source_blend);
                device->SetRenderState(gpu::kRsDestBlend, quad.destination_blend);
            }
            // A filter of 0 leaves the stage's current min and mag filters alone.
            if (texture_filter != 0) {
                device->SetSamplerState(0, gpu::kSampMinFilter, texture_filter);
                device->SetSamplerState(0, gpu::kSampMagFilter, texture_filter);
            }
            // The guard lives for one pass of the loop, so the previous mip filter is back before
            // the next quad.
            const device_guard::SamplerStateGuard<gpu::kSampMipFilter> mip(
                SpriteMipFilter(*this, mip_map));

            // Reading data unchecked relies on BuildSpriteQuads, which yields no quads when data
            // is null.
            const std::shared_ptr<SpriteTexture>& texture = data->textures[quad.texture];
            D3DTexture* cached = texture ? texture->DeviceTexture() : nullptr;
            if (cached != nullptr) {
                if (!quad.transformed) {
                    // DrawQuad has no depth parameter, so z travels through this global, which is
                    // put back for other users of quad drawing.
                    const float saved_depth = D3D_QuadDepth;
                    D3D_QuadDepth = quad.z;
                    const D3DTexture::FRect destination{quad.x0, quad.y0, quad.x1, quad.y1};
                    const D3DTexture::FRect source{static_cast<float>(quad.source.left),
                                                   static_cast<float>(quad.source.top),
                                                   static_cast<float>(quad.source.right),
                                                   static_cast<float>(quad.source.bottom)};
                    cached->DrawQuad(destination, &source, quad.color, 0);
                    D3D_QuadDepth = saved_depth;
                } else {
                    // The corners were already turned on the CPU, so they go out as finished
                    // screen vertices.
                    cached->DrawPrimitive(kSpriteVertexFormat, quad.vertices, sizeof(SpriteVertex));
                }
            }
        }
    }
    drawn = 1;
}
