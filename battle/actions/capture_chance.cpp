// The capture chance stand-in.
#include "battle/actions/capture_chance.h"

#include <algorithm>

namespace vessik::battle::logic {

// Gates the record's own chance on weakness: with a threshold of 0.25, 25 of 100 hit points pass
// and 26 give 0; a maximum below 1 counts as 1.
double capture_chance(double threshold, const info::captureinf_t& record, std::int32_t /*attempts*/,
                      double hp, double max_hp) {
    const double m = std::max(1.0, max_hp);
    const bool weakened = hp < 1.0 || threshold >= std::min(hp, m) / m;
    if (!weakened) return 0.0;
    const double p = record.auto_chance();
    return p != p ? p : std::clamp(p, 0.0, 1.0);
}

}  // namespace vessik::battle::logic
