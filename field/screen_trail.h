// The field's trail: a copy of the back buffer taken at most sixty times a
// second while the trail is on, drawn back over the next frame slightly
// zoomed and translucent, so that moving things leave a fading smear.
// Main thread only.
#pragma once

#include <cstdint>

class D3DTexture;

namespace ombrel {

// The trail's program-wide clock in seconds (0 at start).
double& TrailClock();

class CScreenTrail {
public:
    CScreenTrail() = default;
    ~CScreenTrail();
    CScreenTrail(const CScreenTrail&) = delete;
    CScreenTrail& operator=(const CScreenTrail&) = delete;

    // One update step while `strength` is above 0: makes the copy (of the
    // back buffer's size) when there is none, skipping the step when it
    // cannot; advances the clock by `step` and, when it enters a new
    // sixtieth of a second, copies the back buffer and sets the new-copy
    // bit (bit 0) of `field_flags`.
    void Advance(double step, float strength, std::uint8_t* field_flags);
    // After the scene: with a copy, `strength` above 0 and the new-copy bit
    // set, draws the whole copy widened by `zoom` about `centre` (fractions
    // of its size) in white of alpha strength × 255, then clears the bit.
    void Draw(float strength, float zoom, const float* centre, std::uint8_t* field_flags);
    void Release();

    D3DTexture* copy() const { return copy_; }

private:
    D3DTexture* copy_ = nullptr;
};

}  // namespace ombrel
