// Where the main pass reads the field's mirrored ("REFLECT") and under-water
// ("UNDER") views: the screen area of the subsets whose shading may sample
// each view, widened by the ripple that shifts their samples and a texel of
// filtering. The passes that fill the views draw only there, and not at all
// when no such subset is in sight. Main thread only.
#pragma once

#include <cfloat>
#include <cstdint>

#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

struct FieldShadingRecord;
struct SMeshMaterial;

namespace gpu {
class Device;
}

// A part of the screen in shares of its width and height (0 to 1, y down).
struct FieldViewArea {
    float left = FLT_MAX, top = FLT_MAX, right = -FLT_MAX, bottom = -FLT_MAX;

    bool Empty() const { return !(left < right && top < bottom); }
    // Grows to take in the point.
    void Add(float x, float y);
    // Grows to the whole screen.
    void AddWhole();
    // The target's pixels the area covers, one texel wider for filtering,
    // clamped to the target.
    gpu::Rect PixelsOf(std::uint32_t width, std::uint32_t height) const;
};

// Adds the point seen through `world_view_projection`; false, adding
// nothing, when it lies at or behind the eye, where its projection says
// nothing about the screen.
bool AddProjectedPoint(const gpu::Vector3& point, const gpu::Matrix& world_view_projection,
                       FieldViewArea* area);

struct FieldViewReads {
    FieldViewArea reflect, under;
};

// Whether the subset's shading may sample the mirrored view: water, the
// reflective flag, or a cube map (drawn as a reflection while the mirrored
// view exists).
bool SubsetMayReadReflection(const SMeshMaterial& record);
// Whether it may sample the under-water view: normal-mapped water with an
// under wave.
bool SubsetMayReadUnderView(const SMeshMaterial& record);

// The material shading's "Aspect": value 2 / value 1 of the record, 1
// without them.
float ShadingAspect(const FieldShadingRecord* record);

// Whether vertices within the box, placed by `world`, leave every pixel as
// it is under the device's states: wholly behind the enabled clip plane 0,
// or in front of the eye and wholly outside the enabled scissor rectangle.
// The views below the main one draw with both, so that a subset of theirs
// that does neither need not be drawn. The margins keep whatever comes near.
bool BoxDrawsNothing(const gpu::Vector3& box_minimum, const gpu::Vector3& box_maximum,
                     const gpu::Matrix& world, const gpu::Device& device);

// The areas of the subsets of every drawn model, seen through
// `view_projection`; `aspect` is the one the shading divides the sideways
// ripple by.
FieldViewReads FindFieldViewReads(const gpu::Matrix& view_projection, float aspect);
