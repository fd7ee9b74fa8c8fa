// The D3DX line drawer's shape: polylines of a width in screen pixels,
// drawn as pre-transformed quads, with an optional one-pixel feathered
// edge for antialiasing. Like every device resource it is told of device
// loss (OnLostDevice) and reset (OnResetDevice); it draws nothing between.
#pragma once

#include <cstdint>

#include "platform/gpu/math.h"
#include "platform/gpu/types.h"
#include "platform/gpu/unknown.h"

namespace gpu {

class Device;

class Line : public Unknown {
public:
    explicit Line(Device* device) : device_(device) {}

    Hresult SetWidth(float width);
    float GetWidth() const { return width_; }
    Hresult SetAntialias(bool antialias);
    bool GetAntialias() const { return antialias_; }
    // Draws the polyline through `count` points in the colour; the device
    // states it changes are put back. kErrInvalidCall while the device is
    // lost or for fewer than two points.
    Hresult Draw(const Vector2* points, std::uint32_t count, Color colour);
    Hresult OnLostDevice();
    Hresult OnResetDevice();

private:
    Device* device_;
    float width_ = 1.0f;
    bool antialias_ = false;
    bool lost_ = false;
};

// A new line drawer with one reference for the caller.
Hresult CreateLine(Device* device, Line** out);

}  // namespace gpu
