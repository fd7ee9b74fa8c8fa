// Lightning and beams drawn by hand as screen-space ribbons: the jagged bolt
// CEffectThunder along a curved path through three points, re-jittered at an
// interval, with its timed forms CLightningVolt (flickers and fades) and
// CLightningRun (runs from its start to its end); the trail CEffectBeam
// through up to 129 recorded points that narrow or fade with age; and
// CThunderBall, which throws short bolts and sparks around a point.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"
#include "graphics/device/d3d_texture.h"
#include "platform/gpu/unknown.h"

using EffectPoint = std::array<float, 3>;

class CEffectThunder : public CEffect {
public:
    static constexpr std::int32_t kMaxSegments = 32;

    // On layer 5, registered at once; `segments` 0, so nothing is drawn until
    // a segment count is set and the path built. A rebuild interval of 0
    // never re-jitters.
    CEffectThunder(const float* start, const float* through, const float* end, float width,
                   float jitter, double rebuildInterval);

    // Clamps `segments` to 1..32, recomputes the smooth path when the count
    // changed, jitters the inner points and slides the texture along.
    void BuildPath();
    // Re-jitters when the time crossed a multiple of the interval; true.
    bool Update(double dt) override;
    // The ribbon through the visible points; split where a point lies
    // behind the camera. Its strips go through RibbonDraw, so that an effect
    // pass joins them with its neighbours'.
    bool Draw() override;
    bool GathersRibbons() const override;

    std::int32_t builtSegments = -1;
    std::array<EffectPoint, kMaxSegments + 1> basePoints{};
    std::array<EffectPoint, kMaxSegments + 1> points{};
    gpu::Ref<D3DTexture> texture;
    EffectPoint start, through, end;
    float width;   // world units at the point's depth
    float jitter;  // largest random offset of an inner point
    std::int32_t segments = 0;
    double rebuildInterval;
    std::uint32_t colour = 0xFFFFA0FF;
    std::array<float, 4> uvRect{0, 0, 0.25f, 0.25f};
    std::int32_t firstPoint = 0, lastPoint = 0;  // visible range of `points`
    // Set: the first and last visible points close the ribbon in `glowColour`.
    std::uint8_t taperEnds = 0;
    std::uint32_t glowColour = 0xFF603EFA;
    std::uint8_t zEnable = 1;

protected:
    void RebuildWhenDue(double dt);
    // The timed bolts' shape: a jitter of 0 becomes length x width / 10 and a
    // segment count of 0 length / width / 5 (one segment for a width of 0 or
    // less), the length being that of the path through `through`; then the
    // whole path is visible and built.
    void DeriveShape(float givenJitter, std::int32_t givenSegments);
};

// A bolt that flickers every 0.03 s, fades over its life and then ends.
class CLightningVolt : public CEffectThunder {
public:
    // Re-jitters every 0.03 s; a jitter or segment count of 0 is derived
    // (DeriveShape).
    CLightningVolt(const float* start, const float* through, const float* end, float width,
                   float jitter, std::int32_t segments, double life);
    // Loads its own texture unless one was given, fades, and ends once
    // its time passes its life.
    bool Update(double dt) override;

    double life;

private:
    bool textureTried_ = false;
};

// A bolt whose visible part, `trail` of the path long, runs from its start
// to its end over its life.
class CLightningRun : public CEffectThunder {
public:
    // Built as CLightningVolt with the named effect texture and closed ends.
    static CLightningRun* Create(const char* textureName, const float* start, const float* through,
                                 const float* end, float width, float jitter, std::int32_t segments,
                                 double life, float trail);
    bool Update(double dt) override;

    double life;
    float trail;

private:
    CLightningRun(const float* start, const float* through, const float* end, float width,
                  float jitter, std::int32_t segments, double life, float trail);
};

// A trail through the last 129 points its owner adds.
class CEffectBeam : public CEffect {
public:
    static constexpr std::int32_t kMaxPoints = 129;

    // On layer 5, registered at once; no point. With `fadeMode` the points
    // fade with age at full width, else they narrow.
    CEffectBeam(std::uint32_t colour, std::uint8_t fadeMode, double pointLife, float width,
                float scrollSpeed);
    ~CEffectBeam() override;

    // Appends a point (dropping the oldest when full) with age 0; its texture
    // coordinate runs on by the distance to the previous point.
    void AddPoint(const float* point);
    // Replaces the last point; nothing without points.
    void MovePoint(const float* point);
    // Ages the points and runs the head billboards; false once every point
    // has expired and no head billboard is left.
    bool Update(double dt) override;
    bool Draw() override;

    std::uint8_t allExpired = 0;
    std::int32_t lastIndex = -1;  // -1: no point
    std::array<double, kMaxPoints> ages{};
    std::array<EffectPoint, kMaxPoints> points{};
    std::uint32_t colour;
    std::array<float, kMaxPoints> texCoords{};
    // Owned; drawn at the last point, null once finished.
    std::vector<CBillboard*> headBillboards;
    gpu::Ref<D3DTexture> texture;
    float uMin = 0, uMax = 1.0f;
    float width;
    double pointLife;
    float scrollSpeed;
    std::uint8_t fadeMode;
    std::uint8_t zEnable = 1;

private:
    float TexCoordAfter(std::int32_t index) const;
};

// A ball of short bolts (one per 0.015 s) and sparks around a point; it ends
// after trunc(life x 35) bolts.
class CThunderBall : public CEffect {
public:
    // On layer 16, registered at once. Sizes are in 18ths of `size`.
    static CThunderBall* Create(const float* position, float size, float widthScale,
                                std::uint8_t blueStyle, double life);
    bool Update(double dt) override;

    double life;
    EffectPoint position;
    float size;
    float widthScale;
    float unit;  // size / 18
    std::int32_t boltCount = 0;
    std::int32_t withSparks = 1;
    std::uint8_t blueStyle;

private:
    CThunderBall(const float* position, float size, float widthScale, std::uint8_t blueStyle,
                 double life);
};
