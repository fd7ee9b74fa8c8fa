// Lightning bolts, running lightning, beam trails and thunder balls.
#include "effect/toolkit/lightning.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "core/random_engine.h"
#include "core/random_uniform_int.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/ribbon_draw.h"
#include "effect/engine/scissor_reach.h"
#include "effect/engine/vertex_mgr.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_log.h"
#include "graphics/device/device_state_guards.h"

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Spacing of a thunder ball's bolts in effect time. CThunderBall::Update counts how many multiples
// of it a frame crosses, so the rate does not depend on the frame length.
constexpr double kBallBoltInterval = 0.015;
// A bolt on this layer loads a different default picture; see CLightningVolt::Update.
constexpr std::int32_t kPremultipliedLayer = 6;

// Null while there is no application or it has no device. The Draw methods test for that and then
// skip drawing without ending the effect.
gpu::Device* Dev() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

float UnitFloat() {
    return vessik::core::random_uniform_float(vessik::core::kUnitFloatRange);
}

EffectPoint ToPoint(const float* p) {
    return {p[0], p[1], p[2]};
}

float Distance(const EffectPoint& a, const EffectPoint& b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A point of the path on screen: pixels, depth, rhw, and whether it lies
// behind the camera.
struct ScreenPoint {
    float x = 0, y = 0, z = 0, rhw = 0;
    // The undivided clip w, kept because z no longer holds a linear distance after the perspective
    // divide.
    float fogDepth = 0;
    bool behind = true;
};

ScreenPoint Project(const EffectPoint& p, const SEffectCamera& camera) {
    const gpu::Vector4 clip = gpu::Vec3Transform(gpu::Vector3{p[0], p[1], p[2]}, camera.viewProj);
    ScreenPoint out;
    // A point before the near plane has a negative clip z, and w of 0 could not be divided by.
    // Such a point keeps its zeroed coordinates, so callers must test `behind` before using them.
    out.behind = clip.z < 0 || clip.w == 0;
    if (out.behind) return out;
    out.rhw = 1.0f / clip.w;
    // Turns the -1 to 1 clip range into pixels. With an offset of 1 and a half width of 400, a
    // point at -0.5 lands on 200. The y line subtracts because screen y grows downwards.
    out.x = (clip.x * out.rhw + camera.xOffset) * camera.halfWidth;
    out.y = (camera.yOffset - clip.y * out.rhw) * camera.halfHeight;
    out.z = clip.z * out.rhw;
    out.fogDepth = clip.w;
    return out;
}

// The two vertices a ribbon point gives.
struct RibbonPair {
    SBatchVertex a, b;
};

// Builds the ribbon through path[first..last] as triangle strips, a point
// behind the camera ending one strip, and hands each strip that may show to
// `emit`; `make(i, point, nx, ny)` gives the pair of point i from its screen
// point and the unit normal of the path on screen.
template <typename Make, typename Emit>
void BuildRibbon(const std::vector<ScreenPoint>& path, std::int32_t first, std::int32_t last,
                 Make make, Emit emit) {
    const std::int32_t count = static_cast<std::int32_t>(path.size());
    std::vector<SBatchVertex> strip;
    // Two vertices a point: one allocation for the whole ribbon.
    if (last >= first) strip.reserve(2 * static_cast<std::size_t>(last - first + 1));
    // Built once for the ribbon and reused for every strip that flush tests.
    const ScissorReach reach;
    const auto flush = [&] {
        // A strip needs two points, thus four vertices, to cover any area. A lone point between
        // two points behind the camera is dropped here, so `emit` can subtract 2 from the size
        // without wrapping.
        if (strip.size() >= 4 &&
            reach.MayShow(CBillboard::kFvf, strip.data(), static_cast<std::uint32_t>(strip.size()),
                          CBillboard::kStride))
            emit(std::span<const SBatchVertex>(strip));
        // Cleared whether or not it was emitted, so the next visible point starts a new strip. The
        // storage stays reserved.
        strip.clear();
    };
    for (std::int32_t i = first; i <= last; ++i) {
        const ScreenPoint& point = path[i];
        if (point.behind) {
            flush();
            continue;
        }
        // The direction at a point runs from its predecessor to its successor, which shares the
        // bend between both segments. At the ends of the path the index is clamped and one segment
        // decides. Neighbours come from the whole path, even outside first..last, so the drawn
        // range does not turn the normals.
        const ScreenPoint& next = path[std::min(i + 1, count - 1)];
        const ScreenPoint& previous = path[std::max(i - 1, 0)];
        float dx = next.x - previous.x, dy = next.y - previous.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Two neighbours on the same pixel leave a zero direction instead of dividing by zero; the
        // normal is then zero and a pair offset along it collapses onto the point.
        if (length > 0) dx /= length, dy /= length;
        // The direction turned a quarter: a path running right, (1, 0), gets the normal (0, 1),
        // which points down the screen.
        const RibbonPair pair = make(i, point, -dy, dx);
        strip.push_back(pair.a);
        strip.push_back(pair.b);
    }
    flush();
}

// Replaces the alpha byte and keeps the colour. The clamp stops a value above 255 from losing its
// high bits in the shift, which would make 256 fully transparent.
std::uint32_t WithAlpha(std::uint32_t argb, std::uint32_t alpha) {
    return (argb & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24);
}

// Fog reaches the pixels through the specular colour of the vertices, since these are already
// transformed; 0 is used when fog is off.
std::uint32_t FogSpecular(const SEffectCamera& camera, const ScreenPoint& point) {
    return camera.fogOn ? ApplyEffectFog(0, point.fogDepth) : 0;
}

}  // namespace

// Stores the shape without building a path. Draw refuses a path whose segment count was never
// built, so the derived constructors finish with DeriveShape.
CEffectThunder::CEffectThunder(const float* start_, const float* through_, const float* end_,
                               float width_, float jitter_, double rebuildInterval_)
    : CEffect(/*layer=*/5, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      start(ToPoint(start_)),
      through(ToPoint(through_)),
      end(ToPoint(end_)),
      width(width_),
      jitter(jitter_),
      rebuildInterval(rebuildInterval_) {}

// Lays the points in two stages: a smooth curve, computed again when the segment count changes,
// and fresh random offsets on every call. A rebuild therefore makes the bolt flicker around the
// same curve.
void CEffectThunder::BuildPath() {
    segments = std::clamp(segments, 1, kMaxSegments);
    if (segments != builtSegments) {
        for (std::int32_t k = 0; k <= segments; ++k) {
            const float f = float(k) / float(segments);
            // Two quadratic halves whose tangent at `through` runs along
            // end - start.
            EffectPoint from = start, control, to = through;
            float t = 2 * f;
            float sign = -0.25f;
            // Each half has its own t from 0 to 1. On one axis with start 0, through 5 and end 10,
            // the controls are 2.5 and 7.5; f = 0.25 gives t = 0.5 in the first half and the point
            // 2.5.
            if (f >= 0.5f) from = through, to = end, t = 2 * f - 1, sign = 0.25f;
            for (int n = 0; n < 3; ++n) control[n] = through[n] + sign * (end[n] - start[n]);
            for (int n = 0; n < 3; ++n)
                basePoints[k][n] =
                    (1 - t) * (1 - t) * from[n] + 2 * (1 - t) * t * control[n] + t * t * to[n];
        }
        builtSegments = segments;
    }
    // The two end points are left out so that the bolt stays attached to start and end. The random
    // factor scales the offset, making `jitter` its upper scale.
    for (std::int32_t k = 1; k < segments; ++k) {
        float direction[3];
        RandomDirection(direction);
        const float r = UnitFloat();
        for (int n = 0; n < 3; ++n) points[k][n] = basePoints[k][n] + direction[n] * jitter * r;
    }
    points[0] = start;
    points[segments] = end;
    // Both v limits move by the same amount, so the picture slides along the bolt without being
    // stretched.
    const float slide = UnitFloat();
    uvRect[1] += slide;
    uvRect[3] += slide;
}

// Rebuilds when the last step crossed a multiple of the interval. With interval 0.03, going from
// 0.05 to 0.07 changes the quotient from 1 to 2 and rebuilds. A long step rebuilds once, and an
// interval of 0 keeps the path still.
void CEffectThunder::RebuildWhenDue(double dt) {
    if (rebuildInterval != 0 &&
        std::trunc((time - dt) / rebuildInterval) != std::trunc(time / rebuildInterval))
        BuildPath();
}

// Fills in jitter and segment count, where 0 means derive it from the path length and width. A
// length of 10 and width of 0.2 give jitter 0.2 and 10 segments. The points and width must be set
// before the call.
void CEffectThunder::DeriveShape(float givenJitter, std::int32_t givenSegments) {
    const float length = Distance(start, through) + Distance(end, through);
    jitter = givenJitter != 0 ? givenJitter : length * width / 10;
    if (givenSegments != 0) {
        segments = givenSegments;
    } else if (width <= 0) {
        // No width to divide by: one straight segment.
        segments = 1;
    } else {
        // Anything above the largest count is clamped when the path is built.
        segments =
            static_cast<std::int32_t>(std::min(length / width / 5.0f, float(kMaxSegments + 1)));
    }
    // Shows the bolt to its end by default; CLightningRun narrows the range on each update.
    lastPoint = segments;
    BuildPath();
}

bool CEffectThunder::Update(double dt) {
    RebuildWhenDue(dt);
    return true;
}

bool CEffectThunder::Draw() {
    // Changing `segments` without BuildPath would make the loop below read points that do not
    // match the count, so this is refused.
    if (segments != builtSegments || segments < 1) return false;
    // Derived classes or callers may set the drawn range freely, so it is brought inside the built
    // path here. An empty range draws nothing but keeps the effect alive.
    lastPoint = std::min(lastPoint, segments);
    firstPoint = std::clamp(firstPoint, 0, std::max(lastPoint, 0));
    if (lastPoint <= firstPoint) return true;
    if (Dev() == nullptr) return true;
    const SEffectCamera& camera = EffectCamera();
    RibbonDraw ribbon(texture.Get(), zEnable);

    std::vector<ScreenPoint> path(segments + 1);
    for (std::int32_t i = 0; i <= segments; ++i) path[i] = Project(points[i], camera);
    // Multiplied by a point's rhw below, this becomes an offset in pixels, so the bolt narrows
    // with distance.
    const float halfWidth = camera.projScale * width;
    const float uMid = (uvRect[0] + uvRect[2]) / 2;
    BuildRibbon(
        path, firstPoint, lastPoint,
        [&](std::int32_t i, const ScreenPoint& p, float nx, float ny) {
            // Every segment advances v by the full height of the rectangle, counted from the first
            // drawn point. With limits 0.2 and 1.2 the points get 0.2, 1.2, 2.2 and so on, so the
            // picture repeats per segment.
            const float v = uvRect[1] + (uvRect[3] - uvRect[1]) * float(i - firstPoint);
            const std::uint32_t specular = FogSpecular(camera, p);
            if (taperEnds != 0 && (i == firstPoint || i == lastPoint)) {
                // Both vertices sit on the path itself, which closes the ribbon to a point,
                // coloured with glowColour and the middle of the picture.
                const SBatchVertex tip{p.x, p.y, p.z, p.rhw, glowColour, specular, uMid, v};
                return RibbonPair{tip, tip};
            }
            const float ox = nx * halfWidth * p.rhw, oy = ny * halfWidth * p.rhw;
            return RibbonPair{{p.x + ox, p.y + oy, p.z, p.rhw, colour, specular, uvRect[0], v},
                              {p.x - ox, p.y - oy, p.z, p.rhw, colour, specular, uvRect[2], v}};
        },
        [&](std::span<const SBatchVertex> strip) { ribbon.Strip(strip); });
    return true;
}

bool CEffectThunder::GathersRibbons() const {
    return true;
}

// The base gets jitter 0 for the moment; DeriveShape then sets the real value and builds the first
// path, using the points and width the base has stored.
CLightningVolt::CLightningVolt(const float* start_, const float* through_, const float* end_,
                               float width_, float jitter_, std::int32_t segments_, double life_)
    : CEffectThunder(start_, through_, end_, width_, 0, 0.03f), life(life_) {
    DeriveShape(jitter_, segments_);
}

bool CLightningVolt::Update(double dt) {
    RebuildWhenDue(dt);
    if (time > life) return false;
    // Loading waits for the first update so that a creator can still set a texture or change the
    // layer after construction; a texture already set is kept.
    if (!texture && !textureTried_) {
        // Once: a picture that does not load leaves the bolt untextured.
        textureTried_ = true;
        GetEffectTexture(texture, layer == kPremultipliedLayer ? "thunder_10" : "thunder_00");
    }
    // Alpha falls linearly from 255 and replaces whatever alpha the colours had: a quarter of the
    // way through it is 191.
    const double f = time / life;
    const auto alpha = static_cast<std::uint32_t>(std::max(0.0, (1 - f) * 255));
    colour = WithAlpha(colour, alpha);
    glowColour = WithAlpha(glowColour, alpha);
    // In the last fifth of its life the bolt stops flickering and fades out in its last shape.
    if (f > 0.8) rebuildInterval = 0;
    return true;
}

CLightningRun::CLightningRun(const float* start_, const float* through_, const float* end_,
                             float width_, float jitter_, std::int32_t segments_, double life_,
                             float trail_)
    : CEffectThunder(start_, through_, end_, width_, 0, 0.03f), life(life_), trail(trail_) {
    DeriveShape(jitter_, segments_);
    // Both ends of the moving range close to a point, not just the ends of the whole path.
    taperEnds = 1;
}

CLightningRun* CLightningRun::Create(const char* textureName, const float* start,
                                     const float* through, const float* end, float width,
                                     float jitter, std::int32_t segments, double life,
                                     float trail) {
    auto* run = new CLightningRun(start, through, end, width, jitter, segments, life, trail);
    // A null name leaves the run untextured; unlike CLightningVolt, its Update loads no default.
    if (textureName != nullptr) GetEffectTexture(run->texture, textureName);
    return run;
}

bool CLightningRun::Update(double dt) {
    // A run of life 0 or less (a length of 0 given to a bolt whose life
    // follows it) ends at once, never dividing by its life.
    if (life <= 0 || time > life) return false;
    const double f = time / life;
    // The head travels past the end by `trail`, so the tail can leave the path too. With trail 0.5
    // and 10 segments, half the life gives head 0.75 and points 2 to 7. At the start and at the
    // full life the range is empty.
    const double head = f * (1 + trail);
    firstPoint = std::clamp(static_cast<std::int32_t>((head - trail) * segments), 0, segments);
    lastPoint = std::clamp(static_cast<std::int32_t>(head * segments), 0, segments);
    RebuildWhenDue(dt);
    return true;
}

CEffectBeam::CEffectBeam(std::uint32_t colour_, std::uint8_t fadeMode_, double pointLife_,
                         float width_, float scrollSpeed_)
    : CEffect(/*layer=*/5, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      colour(colour_),
      width(width_),
      pointLife(pointLife_),
      scrollSpeed(scrollSpeed_),
      fadeMode(fadeMode_) {}

CEffectBeam::~CEffectBeam() {
    // The beam owns its head billboards. Slots emptied by Update are null, which delete accepts.
    for (CBillboard* billboard : headBillboards) delete billboard;
}

// Continues v from the point before, in proportion to the distance between them. A length of 2 *
// width advances v by the whole u range, which keeps the picture's proportions. The point must
// already be stored at `index`.
float CEffectBeam::TexCoordAfter(std::int32_t index) const {
    if (index <= 0) return 0;
    const float previous = texCoords[index - 1];
    // A beam without width has no texture step to take.
    if (width <= 0) return previous;
    return previous + Distance(points[index], points[index - 1]) * (uMax - uMin) / (2 * width);
}

// Appends the newest point with age 0. When the arrays are full the oldest point is dropped and
// the rest move down one place; all three arrays must shift together, since one index reads them
// all.
void CEffectBeam::AddPoint(const float* point) {
    if (lastIndex == kMaxPoints - 1) {
        std::move(ages.begin() + 1, ages.end(), ages.begin());
        std::move(points.begin() + 1, points.end(), points.begin());
        std::move(texCoords.begin() + 1, texCoords.end(), texCoords.begin());
    } else {
        ++lastIndex;
    }
    points[lastIndex] = ToPoint(point);
    ages[lastIndex] = 0;
    texCoords[lastIndex] = TexCoordAfter(lastIndex);
}

// Drags the newest point along without adding one. Its age is kept, and its v is worked out again
// because the distance to its predecessor changed. An empty beam is left as it is.
void CEffectBeam::MovePoint(const float* point) {
    if (lastIndex < 0) return;
    points[lastIndex] = ToPoint(point);
    texCoords[lastIndex] = TexCoordAfter(lastIndex);
}

bool CEffectBeam::Update(double dt) {
    // Stays true when there are no points. A beam with neither points nor head billboards
    // therefore ends at its first update, so one of them has to be added before that.
    bool expired = true;
    for (std::int32_t i = 0; i <= lastIndex; ++i) {
        // An expired point neither ages nor scrolls further. It keeps its slot, because the points
        // after it are found by index.
        if (ages[i] >= pointLife) continue;
        expired = false;
        ages[i] += dt;
        texCoords[i] += scrollSpeed * float(dt);
    }
    allExpired = expired ? 1 : 0;
    bool anyHead = false;
    for (CBillboard*& billboard : headBillboards) {
        if (billboard == nullptr) continue;
        // Head billboards run on the beam's clock, not their own.
        billboard->time = time;
        if (!billboard->Update(dt)) {
            delete billboard;
            // The slot is emptied rather than erased so that the loop can go on; the vector is
            // cleared once no head is left.
            billboard = nullptr;
        } else {
            anyHead = true;
        }
    }
    if (!anyHead) headBillboards.clear();
    return !(allExpired != 0 && headBillboards.empty());
}

bool CEffectBeam::Draw() {
    gpu::Device* device = Dev();
    if (device == nullptr || lastIndex < 0) return true;
    const SEffectCamera& camera = EffectCamera();
    {
        // A beam without a texture binds null, so it does not pick up the picture of an earlier
        // draw.
        gpu::BaseTexture* bound = texture ? texture->texture.Get() : nullptr;
        device_guard::TextureGuard textureGuard(bound);
        if (const gpu::Hresult hr = device->SetTexture(0, bound); gpu::Failed(hr))
            LogDeviceResult("D3D_SetTexture", hr);
        device_guard::ZEnableGuard depth(zEnable);
        device->SetFVF(CBillboard::kFvf);
        std::vector<ScreenPoint> path(lastIndex + 1);
        for (std::int32_t i = 0; i <= lastIndex; ++i) path[i] = Project(points[i], camera);
        const float halfWidth = camera.projScale * width;
        const float alpha = float(colour >> 24);
        BuildRibbon(
            path, 0, lastIndex,
            [&](std::int32_t i, const ScreenPoint& p, float nx, float ny) {
                const double age = ages[i];
                float scale = 1.0f;
                std::uint32_t diffuse = colour;
                // A nonzero mode fades old points by alpha at full width; mode 0 keeps the alpha
                // and narrows the ribbon instead.
                if (fadeMode != 0) {
                    double fraction;
                    if (time < pointLife)
                        fraction = std::min(1.0, 2 * (time - age) / pointLife);
                    else
                        fraction = age >= pointLife ? 0.0 : 1 - age / pointLife;
                    diffuse = WithAlpha(
                        colour, static_cast<std::uint32_t>(alpha * std::max(0.0, fraction)));
                } else {
                    scale = static_cast<float>(std::max(0.0, 1 - age / pointLife));
                }
                const float ox = nx * halfWidth * scale * p.rhw;
                const float oy = ny * halfWidth * scale * p.rhw;
                const std::uint32_t specular = FogSpecular(camera, p);
                const float v = texCoords[i];
                return RibbonPair{{p.x + ox, p.y + oy, p.z, p.rhw, diffuse, specular, uMin, v},
                                  {p.x - ox, p.y - oy, p.z, p.rhw, diffuse, specular, uMax, v}};
            },
            [&](std::span<const SBatchVertex> strip) {
                // A strip of n vertices holds n - 2 triangles: two points make four vertices and
                // two triangles.
                device->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleStrip,
                                        static_cast<std::uint32_t>(strip.size() - 2), strip.data(),
                                        CBillboard::kStride);
            });
    }
    for (CBillboard* billboard : headBillboards) {
        if (billboard == nullptr) continue;
        // The heads ride on the newest point, whatever position they were created with. lastIndex
        // is not negative here because of the test at the top.
        billboard->position = points[lastIndex];
        billboard->DrawAlone();
        // A smaller, brighter core over the head.
        const std::array<float, 2> halfSize = billboard->halfSize;
        billboard->halfSize = {halfSize[0] * 0.75f, halfSize[1] * 0.75f};
        {
            std::uint32_t saved = 0;
            // The old state is put back only if it could be read; otherwise `saved` would write a
            // meaningless 0.
            const bool valid =
                gpu::Succeeded(device->GetTextureStageState(0, gpu::kTssColorOp, &saved));
            device->SetTextureStageState(0, gpu::kTssColorOp, gpu::kTopModulate4x);
            billboard->DrawAlone();
            if (valid) device->SetTextureStageState(0, gpu::kTssColorOp, saved);
        }
        // Without this the head would shrink to three quarters again on every frame.
        billboard->halfSize = halfSize;
    }
    return true;
}

// `unit` is the scale for bolt widths, jitter and sparks: a size of 18 makes it 1.
CThunderBall::CThunderBall(const float* position_, float size_, float widthScale_,
                           std::uint8_t blueStyle_, double life_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      life(life_),
      position(ToPoint(position_)),
      size(size_),
      widthScale(widthScale_),
      unit(size_ / 18),
      blueStyle(blueStyle_) {}

CThunderBall* CThunderBall::Create(const float* position, float size, float widthScale,
                                   std::uint8_t blueStyle, double life) {
    return new CThunderBall(position, size, widthScale, blueStyle, life);
}

bool CThunderBall::Update(double dt) {
    // Counts the interval multiples crossed in this step. With dt 0.033 and time 0.05 the
    // quotients are 3 and 1, so two bolts are due; a short frame may make none.
    const auto bolts = static_cast<std::int64_t>(std::trunc(time / kBallBoltInterval) -
                                                 std::trunc((time - dt) / kBallBoltInterval));
    // The ball ends by this count, not by comparing time with life. A life of 1 allows 35 bolts,
    // which at one per 0.015 takes about 0.525.
    const auto lastBolt = static_cast<std::int32_t>(life * 35);
    for (std::int64_t i = 0; i < bolts; ++i) {
        const float boltWidth = (0.6f + 0.4f * UnitFloat()) * unit * widthScale;
        // The fourth root makes the reach grow fast and then level off: a sixteenth of half the
        // life already gives 0.5, and half the life gives 1. The maximum keeps a negative base out
        // of pow, which would return NaN.
        const double reach =
            std::pow(std::max(0.0, (time - dt + 0.03 * double(i)) / (life * 0.5)), 0.25);
        float direction[3];
        RandomDirection(direction);
        EffectPoint end, through;
        for (int n = 0; n < 3; ++n) {
            end[n] = position[n] + direction[n] * size * unit * float(reach);
            // The middle of the line, so the bolt is straight before its jitter.
            through[n] = (position[n] + end[n]) / 2;
        }
        // Five to eight segments.
        const std::int32_t boltSegments = 5 + vessik::core::random_uniform_int({0, 2147483647}) % 4;
        const float boltJitter = (1.8f + 0.4f * UnitFloat()) * unit;
        auto* bolt = new CLightningVolt(position.data(), through.data(), end.data(), boltWidth,
                                        boltJitter, boltSegments, 0.7f);
        bolt->taperEnds = 1;
        bolt->zEnable = 0;
        // In the other style the texture stays empty, and the bolt's own first Update picks the
        // default for its layer.
        if (blueStyle == 0) GetEffectTexture(bolt->texture, "thunder_04");

        if (withSparks != 0) {
            for (int spark = 0; spark < 2; ++spark) {
                const double sparkLife = 0.5 + 0.3 * RandomUnit();
                const float half = (0.8f + 1.6f * UnitFloat()) * unit;
                SBillboardParam param;
                const float sizes[2] = {half, half};
                const float rect[4] = {0, 0, 1, 1};
                SBillboardParam::Set(param, 0, position.data(), sizes,
                                     blueStyle != 0 ? 0xFF6464C8u : 0xFFC86432u, rect);
                auto* billboard = new CBillboard(sparkLife, param, /*layer=*/5);
                billboard->zEnable = 0;
                float away[3];
                RandomDirection(away);
                // Each spark drifts 1 to 17 units from the centre; the target is stored in the
                // position channel below.
                const float distance = (16 * UnitFloat() + 1) * unit;
                billboard->positionChannel.tween = TweenVec3To;
                billboard->positionChannel.curve = EaseSqrt;
                for (int n = 0; n < 3; ++n)
                    billboard->positionChannel.argA[n] = position[n] + away[n] * distance;
                billboard->alphaChannel.tween = TweenAlphaEnvelope;
                billboard->alphaChannel.curve = EaseRandomOff;
                billboard->alphaChannel.argA[0] = 0;
                billboard->alphaChannel.argB[0] = 1.0f;
                // Until registration succeeds the billboard still belongs to this function, so a
                // null result means it must be deleted here.
                if (RegisterBillboardTexture("ball_02", billboard) == nullptr) delete billboard;
            }
        }
        // Ends on reaching the count, however many bolts this frame makes.
        if (++boltCount >= lastBolt) return false;
    }
    return true;
}
