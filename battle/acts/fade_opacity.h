// The opacity a hide request holds an actor at.
#pragma once

#include <cmath>

namespace vessik::battle::act {

// Clamped to 0.0 to 1.0; NaN counts as 0.0 (hidden).
inline double fade_opacity(double opacity) {
    if (std::isnan(opacity) || opacity < 0.0) return 0.0;
    return opacity > 1.0 ? 1.0 : opacity;
}

}  // namespace vessik::battle::act
