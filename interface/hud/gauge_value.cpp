// The chase of a shown number.
#include "interface/hud/gauge_value.h"

#include <algorithm>
#include <cmath>

namespace vessik::Interface {
namespace {

// The shown number moves by |difference|^0.75 × dt × this per frame.
constexpr double kChaseSpeed = 15.0;

}  // namespace

bool gauge_value_t::set(std::int32_t value, bool immediate) {
    target = value;
    if (std::isnan(shown)) {
        shown = target;
        moving = false;
        return true;
    }
    if (immediate) {
        shown = target;
        moving = true;  // the next step snaps and reports the change
        return true;
    }
    moving = target != shown;
    return false;
}

bool gauge_value_t::step(double dt) {
    if (!moving) return false;
    const double diff = static_cast<double>(target) - shown;
    if (std::abs(diff) < 1.0) {
        shown = target;
        moving = false;
        return true;
    }
    const double step = std::min(std::abs(diff), std::pow(std::abs(diff), 0.75) * dt * kChaseSpeed);
    const auto old = static_cast<std::int64_t>(shown);
    shown += diff < 0.0 ? -step : step;
    return static_cast<std::int64_t>(shown) != old;
}

}  // namespace vessik::Interface
