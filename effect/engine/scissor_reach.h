// Whether an effect draw can fill a pixel inside the device's scissor
// rectangle. The field's mirrored and under-water passes fill only the part
// of their target that the water reads and set the scissor round it; the
// effects drawn in those passes ask before each draw and skip the ones that
// lie wholly outside, sparing the renderer their per-draw cost without
// changing a pixel. Every answer leans towards drawing: yes while the
// scissor test is off or a device state cannot be read, and for a point at
// or behind the eye. Main thread only.
#pragma once

#include <cstdint>

#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

class D3DObject;
struct FieldViewArea;
struct ObjectFrame;

class ScissorReach {
public:
    // Reads the device's scissor test and rectangle, its viewport and its
    // world, view and projection; later changes to them are not seen.
    ScissorReach();

    // The vertices of a draw in the layout of `fvf`: pre-transformed
    // positions are target pixels, untransformed ones go through the world,
    // view and projection onto the viewport. Other layouts may always show.
    bool MayShow(std::uint32_t fvf, const void* vertices, std::uint32_t count,
                 std::uint32_t stride) const;
    // The meshes of `object`, each placed by its frame's combined matrix (as
    // drawing the object places them) rather than the device's world: false
    // only when every mesh's box lies wholly outside. A skinned mesh, whose
    // bones move its vertices, may always show.
    bool MayShow(const D3DObject& object) const;

private:
    // Whether the pixels from (left, top) to (right, bottom), a pixel wider
    // each way for rasterisation rules, meet the scissor rectangle.
    bool Meets(float left, float top, float right, float bottom) const;
    // The same for an area in shares of the viewport.
    bool MeetsArea(const FieldViewArea& area) const;
    // Whether a mesh of `frame`, its siblings or their children may show.
    bool AnyFrameMayShow(const ObjectFrame* frame) const;

    bool active_ = false;
    gpu::Rect scissor_;
    gpu::Viewport viewport_;
    gpu::Matrix view_projection_;
    gpu::Matrix world_view_projection_;
};
