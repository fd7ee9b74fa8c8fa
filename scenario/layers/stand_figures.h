// Stand figures: picture layers named "s_..." placed at one of a small set
// of screen positions, and replaced (cross-faded), moved or faded out when
// the script shows another pose, another character or nothing. Main thread.
#pragma once

#include <cstdint>
#include <string>

class CLayer;

// One screen position: x and y as fractions of the content rectangle, the
// scale (times the layout scale) and the drawing priority.
struct stand_position_t {
    float x = 0, y = 0;
    float scale = 0;
    std::int32_t priority = 0;
};
// Positions 0 to 10; position 1 keeps a shown figure where it is and
// otherwise counts as 3. Other indexes give zeros.
stand_position_t StandPosition(std::int32_t index);

// Shows the stand picture "stand\<name>" (or its "l"/"r" variant for the
// left or right half) at `position`, replacing the stand named by `key`
// (the name when empty) or the one at that position with a cross-fade over
// `fade` seconds; moves the stand instead when only its position changes,
// and leaves it untouched when it already stands there or position 1 is
// given. An empty name fades the old stand out (then removes it). The
// stand's layer, or null when none was made. Fades are 0 while
// "AdvEffectEnable" is off.
CLayer* ShowStand(const std::string& name, std::int32_t position, double fade, std::int32_t ease,
                  const std::string& key = {});
