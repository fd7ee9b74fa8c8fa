// The scaled amount of an effect row.
#include "data/rules/scaled_amount.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/records/master_tables.h"

namespace vessik::data {
namespace {

// Works out an effect row's amount by its mode, with level_base clamping the level into the table
// and saturate bringing the real product into the int32 range.
double level_base(std::int32_t level) {
    const auto rows = info::level_table().records();
    if (rows.empty()) return 0.0;
    const auto last = static_cast<std::int64_t>(rows.size()) - 1;
    const auto row = std::clamp<std::int64_t>(level, 0, last);
    return rows[static_cast<std::size_t>(row)].defeat_exp();
}

std::int32_t saturate(double value) {
    // Written as a negation so that NaN also gives 1 instead of reaching the cast.
    if (!(value >= 1.0)) return 1;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::max(1, static_cast<std::int32_t>(value));
}

}  // namespace

std::int32_t scaled_amount(const info::skillinf_t& effect, std::int32_t level) {
    if (!effect) return 0;
    switch (effect.param(0)) {
        case 0:
            return std::max(1, effect.param(1));
        case 1:
            // A base of 10 with weight 0.25 gives 2.5, so 3; a base of 0 ends as 1.
            return saturate(std::ceil(level_base(level) * effect.weight(0)));
        default:
            return 0;
    }
}

}  // namespace vessik::data
