// The scenario scene: the layer list drawn in priority order with each
// layer's mosaic and rule transition, the effects over it, and the curtain
// over everything; and the cross-fade of a scene change, which captures the
// screen into the layer "FADE" that fades out over the new scene. Main
// thread only, inside the device's scene.
#pragma once

#include <cstdint>

// The curtain: while its value (seconds) is not 0, or while it closes, the
// screen darkens with alpha 255 x 2 x value (255 x (1 - 2 x value) closing).
struct scene_curtain_t {
    double value = 0;
    bool closing = false;
};
scene_curtain_t& scene_curtain();

// The colour (ARGB) that fills the content rectangle under the layers when
// no other scene lies under the scenario.
std::uint32_t& scene_background_colour();

// Draws the scene into the current render target; `scale` multiplies the
// content rectangle used as the viewport (1.0 on screen).
void DrawScenarioScene(float scale);

// Captures the scene into the layer "FADE" (drawn over every ordinary layer)
// that fades out over `time` seconds and then removes itself. False when
// the capture fails.
bool CaptureAndFade(double time);

// Puts the curtain and the background colour back to their start (tests).
void reset_scene_draw_for_testing();
