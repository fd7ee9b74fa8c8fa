// The D3DX line drawer's shape: polylines of a width in screen pixels,
// drawn as pre-transformed quads, with an optional one-pixel feathered
// edge for antialiasing. Polylines come in screen pixels (Draw) or in world
// space through a matrix (DrawTransform), whose depth meets the caller's Z
// enable and Z write states. Like every device resource it is told of device
// loss (OnLostDevice) and reset (OnResetDevice); it draws nothing between.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/math.h"
#include "platform/gpu/types.h"
#include "platform/gpu/unknown.h"

namespace gpu {

class BaseTexture;
class Device;

class Line : public Unknown {
public:
    explicit Line(Device* device) : device_(device) {}
    ~Line() override;

    Hresult SetWidth(float width);
    float GetWidth() const { return width_; }
    Hresult SetAntialias(bool antialias);
    bool GetAntialias() const { return antialias_; }
    // Saves the device states the line changes (vertex format, texture 0,
    // blending) and sets them once for the draws up to End. kErrInvalidCall
    // while the device is lost or between Begin and End.
    Hresult Begin();
    // Puts back what Begin saved; kErrInvalidCall without a Begin.
    Hresult End();
    // Draws the polyline through `count` points in screen pixels in the
    // colour, at depth 0. Outside Begin and End it brackets itself.
    // kErrInvalidCall while the device is lost or for fewer than two points.
    Hresult Draw(const Vector2* points, std::uint32_t count, Color colour);
    // Draws the polyline through `count` points taken to clip space by
    // `transform` (world x view x projection) and then into the device's
    // viewport. Each vertex keeps its depth, so the Z enable and Z write
    // states the caller set apply; a segment is cut where it passes behind
    // the near plane, and one with a NaN end is skipped. Errors as Draw's.
    Hresult DrawTransform(const Vector3* points, std::uint32_t count, const Matrix* transform,
                          Color colour);
    Hresult OnLostDevice();
    Hresult OnResetDevice();

private:
    struct Vertex {
        float x, y, z, rhw;
        Color colour;
    };
    // One screen-space end of a segment: pixels, depth and 1 / w.
    struct End2 {
        float x, y, z, rhw;
    };
    void AppendSegment(std::vector<Vertex>& out, const End2& p, const End2& q, Color colour) const;
    Hresult Submit(const std::vector<Vertex>& vertices);

    Device* device_;
    float width_ = 1.0f;
    bool antialias_ = false;
    bool lost_ = false;
    bool begun_ = false;
    std::uint32_t saved_fvf_ = 0, saved_blend_ = 0, saved_source_ = 0, saved_destination_ = 0;
    BaseTexture* saved_texture_ = nullptr;
};

// A new line drawer with one reference for the caller.
Hresult CreateLine(Device* device, Line** out);

}  // namespace gpu
