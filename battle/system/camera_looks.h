// Scripted camera looks: pointing the battle camera at the living bosses,
// at the active player or at a given point, with chosen angles, distance,
// field of view and a focus effect; and turning it back to the player,
// undoing what the look changed. Both only queue camera commands on the
// screen interface.
#pragma once

#include <cstdint>

namespace vessik::battle {

// The field-of-view factor of a wide screen of `width` x `height`: 1 up to
// a square screen, 1.5 at 256:81, growing without a limit beyond.
float wide_screen_factor(double width, double height);

// The script functions. NaN keeps a value (or takes the computed one);
// angles and the field of view are in radians, times in seconds, positions
// in world units; `mode` non-zero looks at the living bosses (false when
// there is none), 0 at the active player. `height` is in cells for the
// bosses' look. Without a battle both answer false.
bool _BTL_LookPlayer(double time);
bool _BTL_LookBoss(std::int32_t mode, float x, float height, float z, float yaw, float pitch,
                   float distance, float fov, float focus, float time);

}  // namespace vessik::battle
