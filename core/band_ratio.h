// Piecewise remapping of a ratio in [0, 1] into bands, with the band's level.
#pragma once

namespace vessik::core {

// Remaps value in place and tells whether level reaches the band's level
// (bands 0.45..0.55 need 3, the inner ones 2, the outer ones 1, the two in
// between none).
bool band_ratio(double& value, int level);

}  // namespace vessik::core
