// The screen effects' tests run their frames the same way: 1/64 s each (an
// exact binary fraction, so that the fades' sums land on the frames their
// times name), through a core's advancers while the battle advances.
#pragma once

#include "core/scene_core.h"

namespace screen_test {

inline constexpr double kFrame = 1.0 / 64;

inline void RunFrames(vessik::core::core_t& core, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
        vessik::advance_info_t info;
        info.dt = kFrame;
        info.running = true;
        info.advancing = true;
        core.advancers().call_each(info);
    }
}

}  // namespace screen_test
