// The effect camera record (the current camera, viewport and fog in the form
// the billboard writers need) and the effect camera track, the program-wide
// list of camera keys that camera-moving effects lay down and the per-frame
// effect update plays back. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/device/d3d_texture.h"
#include "platform/gpu/math.h"
#include "platform/gpu/unknown.h"
#include "vlib/easing.h"

struct SEffectCamera {
    bool cameraValid = false;  // set by UpdateEffectCamera, cleared after each draw pass
    bool secondFlag = false;   // cleared with cameraValid; nothing else reads it
    bool fogOn = false;
    std::int32_t fogModeState = 0;  // 140 (vertex fog mode) with range fog, else 35
    std::int32_t fogMode = 0;       // 1 exp, 2 exp squared, 3 linear; others no factor
    float fogDensityOrStart = 0;    // density (modes 1, 2) or start (mode 3)
    float fogEnd = 0;
    std::uint32_t fogColour = 0;
    // Angles (radians) of the view direction d = at - eye: atan2(d.x, d.z),
    // asin(-d.y / |d|), 0.
    float yaw = 0, pitch = 0, roll = 0;
    gpu::Vector3 viewDir;    // d normalised
    gpu::Vector3 viewRight;  // up x viewDir
    float viewDistance = 0;  // |d|
    gpu::Matrix viewProj;    // view x projection
    float projScale = 0;     // pixels per world unit at w = 1
    float halfWidth = 0, halfHeight = 0;
    float xOffset = 0, yOffset = 0;  // viewport left / halfWidth + 1, top / halfHeight + 1
    gpu::Ref<D3DTexture> heldTexture;
};

// The one record, alive for the whole run.
SEffectCamera& EffectCamera();

// Refreshes the record from the device's fog states and viewport and the
// application's camera and projection, and sets cameraValid. A fog state
// that cannot be read stops the fog refresh there.
void UpdateEffectCamera();
// The direction part of the refresh alone (angles, directions, distance,
// projection scale, view-projection), as the camera track uses it.
void UpdateEffectCameraView();

// `colour` with its top byte replaced by the record's fog factor at depth
// `depth` (clamped to 0..1, times 255, truncated); unchanged when the fog
// mode has no factor.
std::uint32_t ApplyEffectFog(std::uint32_t colour, float depth);

// Destroys the record's held texture outright (its references run down to
// zero) and clears the reference.
void DestroyEffectCameraTexture();

// A camera key: thirteen floats that interpolate and one word that does not.
// The floats the placement reads: target (0 to 2), up (6 to 8), yaw (9),
// pitch (10) and distance (12).
struct CameraKey {
    float values[13] = {};
    std::uint32_t word = 0;

    const float* target() const { return values; }
    const float* up() const { return values + 6; }
    float yaw() const { return values[9]; }
    float pitch() const { return values[10]; }
    float distance() const { return values[12]; }

    CameraKey operator+(const CameraKey& other) const;
    CameraKey operator-(const CameraKey& other) const;
    CameraKey operator*(float factor) const;
};

struct CameraPath {
    std::vector<CameraKey> keys;  // in time order
    std::vector<CameraKey> secondKeys;
    double total = 0;              // 0 shows the last key whatever the position
    std::vector<double> keyTimes;  // one per key, ascending, in 0..1
    CameraKey current;
    double duration = 0;  // seconds; 0 = not running
    double elapsed = 0;
    ease_curve_function_t curve = nullptr;
    std::int32_t useCount = 0;  // effects holding the path
};

// The program-wide path, created zeroed on first use.
CameraPath& GetEffectCameraTrack();

// The key at x in 0..1: nothing written without keys; the last key at x >= 1
// or with total 0; the first key at x <= 0 or with one key; two keys by x
// alone; more keys within the segment of keyTimes holding x (the last key
// when none does). The fourteenth word is copied from the lower key.
void EvaluateCameraTrack(const CameraPath& track, CameraKey* out, double x);

// One frame of the path while it runs: elapsed += dt, the current key at
// curve(elapsed / duration), and the run stops once that value reaches 1.
void AdvanceCameraPath(double dt);
// While held and with keys: places the application's camera from the current
// key and refreshes the direction part of the record.
void ApplyCameraPath();
// Empties the path: every field back to a fresh record.
void ResetCameraPath();
// A holder lets go: nothing at use count 0; else the count drops and, at 0,
// the keys, second list and times are emptied and total becomes 0.
void ReleaseCameraTrackHold();
