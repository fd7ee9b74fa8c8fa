// Sprite frames as screen quads.
#include "graphics/sprites/sprite_draw.h"

#include <algorithm>
#include <cmath>

namespace {

struct Vec2 {
    float x, y;
};

// Row-vector rotations with the device's left-handed conventions; only the
// x and y of points in the z = 0 plane are needed.
struct Mat3 {
    float m[3][3];
    static Mat3 RotationX(float a) {
        const float c = std::cos(a), s = std::sin(a);
        return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
    }
    // Seen flat, a turn about y only narrows the quad: at 60 degrees x shrinks to half.
    static Mat3 RotationY(float a) {
        const float c = std::cos(a), s = std::sin(a);
        return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
    }
    // A positive angle takes (1, 0) toward (0, 1), which is clockwise on a screen with y down.
    static Mat3 RotationZ(float a) {
        const float c = std::cos(a), s = std::sin(a);
        return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
    }
    // With row vectors the left operand acts first, so A * B turns by A and then by B.
    Mat3 operator*(const Mat3& o) const {
        Mat3 r{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
            }
        }
        return r;
    }
    // The z of the result is dropped, so tilted parts are foreshortened without perspective.
    Vec2 Apply(Vec2 p) const {
        return {p.x * m[0][0] + p.y * m[1][0], p.x * m[0][1] + p.y * m[1][1]};
    }
};

}  // namespace

// The result is source * source factor + destination * destination factor: mode 2 adds the
// alpha-weighted source, mode 3 darkens by the source colour, and unlisted modes get ordinary
// alpha blending.
void SpriteBlendFactors(std::uint32_t mode, std::uint32_t* source, std::uint32_t* destination) {
    switch (mode) {
        case 2:
            *source = kBlendSrcAlpha;
            *destination = kBlendOne;
            break;
        case 3:
            *source = kBlendZero;
            *destination = kBlendInvSrcColor;
            break;
        case 4:
            *source = kBlendZero;
            *destination = kBlendInvDestColor;
            break;
        default:
            *source = kBlendSrcAlpha;
            *destination = kBlendInvSrcAlpha;
            break;
    }
}

// For example, an override of 4 replaces a texture mode of 1 but leaves a texture mode of 3 as it
// is.
std::uint32_t SpriteChosenBlend(const ISprite& sprite, std::uint32_t texture_mode) {
    if (sprite.blend_override == 5 || texture_mode == 2 || texture_mode == 3) return texture_mode;
    return static_cast<std::uint32_t>(sprite.blend_override);
}

std::uint32_t SpriteMipFilter(const ISprite& sprite, bool mip_map_setting) {
    constexpr std::uint32_t kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2;
    if (!mip_map_setting || sprite.texture_filter <= 1) return kFilterNone;
    return (sprite.play_flags & ISprite::kPointMip) ? kFilterPoint : kFilterLinear;
}

// NaN marks an offset that is not set, because 0 is a valid offset. With y 100, offset 30 and
// scale 2 the centre is 40, or 160 when mirrored vertically.
float SpriteRotationCentreY(const ISprite& sprite, float position_y, float y0, float y1) {
    const float offset = sprite.rotation_center_offset;
    if (std::isnan(offset)) return (y0 + y1) / 2;
    return (sprite.play_flags & ISprite::kMirrorY) ? position_y + offset * sprite.scale_y
                                                   : position_y - offset * sprite.scale_y;
}

void RotateSpriteCorners(const SpritePart& part, bool mirror_x, bool mirror_y,
                         float sprite_rotation, float pivot_x, float pivot_y,
                         SpriteCorner corners[4]) {
    if (SpritePartRotated(part)) {
        const float yaw = mirror_x ? -part.rotation[1] : part.rotation[1];
        const float pitch = mirror_y ? part.rotation[0] : -part.rotation[0];
        // One mirrored axis reverses the sense of a turn in the picture plane, while two cancel
        // out, hence the comparison of the flags.
        const float roll = mirror_x == mirror_y ? -part.rotation[2] : part.rotation[2];
        // Roll, then pitch, then yaw.
        const Mat3 rotation = Mat3::RotationZ(roll) * Mat3::RotationX(pitch) * Mat3::RotationY(yaw);
        // Corners 0 and 3 are diagonal opposites, so their average is the centre. It is taken
        // before the loop because the loop overwrites the corners.
        const Vec2 middle{(corners[0].x + corners[3].x) / 2, (corners[0].y + corners[3].y) / 2};
        for (int i = 0; i < 4; ++i) {
            const Vec2 p = rotation.Apply({corners[i].x - middle.x, corners[i].y - middle.y});
            corners[i] = {p.x + middle.x, p.y + middle.y};
        }
    }
    // This turn works on the corners already turned above; swapping the two steps would move the
    // part's own centre.
    if (sprite_rotation != 0) {
        const Mat3 screen = Mat3::RotationZ(sprite_rotation);
        for (int i = 0; i < 4; ++i) {
            const Vec2 p = screen.Apply({corners[i].x - pivot_x, corners[i].y - pivot_y});
            corners[i] = {p.x + pivot_x, p.y + pivot_y};
        }
    }
}

// Quads are appended in the order of the data's parts and the list is not cleared first. Null data
// or a frame without parts adds nothing and leaves the drawn rectangle inverted.
void BuildSpriteQuads(ISprite& sprite, bool set_blend, std::vector<SpriteQuad>& quads) {
    // The inverted extremes make the first min and max below take the first part's edges.
    sprite.drawn_rect = {0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
    const SpriteData* data = sprite.data;
    if (data == nullptr) return;
    const bool mirror_x = sprite.play_flags & ISprite::kMirrorX;
    const bool mirror_y = sprite.play_flags & ISprite::kMirrorY;
    const bool sub_pixel = sprite.play_flags & ISprite::kSubPixel;
    const float z = (sprite.play_flags & ISprite::kDepthFromZ) ? sprite.position[2] : 0.0f;
    const float px = sprite.position[0], py = sprite.position[1];
    // The centre is found once, from the frame's first part, so that all parts turn about one
    // point and keep their arrangement.
    bool have_centre = false;
    float centre_y = 0;

    for (const SpritePart& part : data->parts) {
        if (part.frame != sprite.current_frame) continue;
        SpriteQuad quad;
        quad.texture = part.texture;
        quad.z = z;
        quad.color = sprite.color;
        quad.set_blend = set_blend;
        if (set_blend) {
            const std::uint32_t own = data->blend_modes[part.texture];
            quad.blend_mode = SpriteChosenBlend(sprite, own);
            SpriteBlendFactors(quad.blend_mode, &quad.source_blend, &quad.destination_blend);
        }
        const std::int32_t width = part.right - part.left, height = part.bottom - part.top;
        float ox = static_cast<float>(part.x), oy = static_cast<float>(part.y);
        quad.source = {part.left, part.top, part.right, part.bottom};
        if (mirror_x) {
            // Reflects the span about the sprite's origin: x -10 with width 30 covers -10 to 20
            // and becomes -20 to 10. Swapping the source edges then flips the picture inside it.
            ox = -width - ox;
            std::swap(quad.source.left, quad.source.right);
        }
        if (mirror_y) {
            oy = -height - oy;
            std::swap(quad.source.top, quad.source.bottom);
        }
        const float products[4] = {ox * sprite.scale_x, (width + ox) * sprite.scale_x,
                                   oy * sprite.scale_y, (height + oy) * sprite.scale_y};
        if (sub_pixel) {
            quad.x0 = px + products[0];
            quad.x1 = px + products[1];
            quad.y0 = py + products[2];
            quad.y1 = py + products[3];
        } else {
            // Position and offset are truncated separately, toward zero, so 10.7 + 2.6 lands on 12
            // and not 13. A part's whole-pixel offset thus stays the same wherever the sprite
            // stands.
            const float tx = std::trunc(px), ty = std::trunc(py);
            quad.x0 = tx + std::trunc(products[0]);
            quad.x1 = tx + std::trunc(products[1]);
            quad.y0 = ty + std::trunc(products[2]);
            quad.y1 = ty + std::trunc(products[3]);
        }
        if (sprite.rotation != 0 && !have_centre) {
            centre_y = SpriteRotationCentreY(sprite, py, quad.y0, quad.y1);
            have_centre = true;
        }
        // A sprite rotation sends every part down the vertex path, even those with no rotation of
        // their own.
        if (sprite.rotation != 0 || SpritePartRotated(part)) {
            quad.transformed = true;
            const SpriteTexture* texture = data->textures[part.texture].get();
            // Texture coordinates are texels divided by the texture size; a missing texture uses 1
            // to avoid a null access, and the device layer later skips its quad.
            const float tw = texture != nullptr ? static_cast<float>(texture->Width()) : 1.0f;
            const float th = texture != nullptr ? static_cast<float>(texture->Height()) : 1.0f;
            SpriteCorner corners[4] = {
                {quad.x0, quad.y0}, {quad.x1, quad.y0}, {quad.x0, quad.y1}, {quad.x1, quad.y1}};
            const float us[2] = {quad.source.left / tw, quad.source.right / tw};
            const float vs[2] = {quad.source.top / th, quad.source.bottom / th};
            RotateSpriteCorners(part, mirror_x, mirror_y, sprite.rotation, px, centre_y, corners);
            for (int i = 0; i < 4; ++i) {
                const SpriteCorner& c = corners[i];
                // The low bit of i picks left or right and the high bit top or bottom, matching
                // the corner order. Mirroring carries over through the swapped source edges.
                quad.vertices[i] = {c.x, c.y, z, 1.0f, sprite.color, us[i % 2], vs[i / 2]};
            }
        }
        ScreenRect& drawn = sprite.drawn_rect;
        // A negative scale can put x0 right of x1, so each edge is chosen by min or max instead of
        // by name.
        drawn.left = std::min(drawn.left, static_cast<std::int32_t>(std::min(quad.x0, quad.x1)));
        drawn.top = std::min(drawn.top, static_cast<std::int32_t>(std::min(quad.y0, quad.y1)));
        drawn.right = std::max(drawn.right, static_cast<std::int32_t>(std::max(quad.x0, quad.x1)));
        drawn.bottom =
            std::max(drawn.bottom, static_cast<std::int32_t>(std::max(quad.y0, quad.y1)));
        quads.push_back(quad);
    }
}
