// The price table of levels.
#include "data/records/price_table.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "data/rules/config.h"

namespace vessik::data {
namespace {

// An empty optional means not built yet, which a built table can't be mistaken for.
std::optional<std::vector<std::int32_t>>& table() {
    static std::optional<std::vector<std::int32_t>> prices;
    return prices;
}

std::vector<std::int32_t> build() {
    config_t& config = battle_config();
    // A negative cap becomes 0, which leaves just the zero at index 0.
    const std::int32_t count = std::max(config.get_int(10, 99), 0);
    const double top = config.get_int(11, 999999);
    const double ratio = config.get_real(12, 1.0);
    const double step = config.get_int(13, 100);
    std::vector<std::int32_t> prices(static_cast<std::size_t>(count) + 1, 0);
    double price = top;
    for (std::int32_t level = count; level >= 1; --level) {
        prices[static_cast<std::size_t>(level)] = static_cast<std::int32_t>(price);
        // Runs from the top level down, cutting each price to a multiple of ten: 1234 with ratio
        // 0.5 and step 100 gives 717, then 710.
        price = std::trunc((price * ratio + step) / 10.0) * 10.0;
    }
    return prices;
}

}  // namespace

const std::vector<std::int32_t>& buildup_price_table() {
    if (!table()) table() = build();
    return *table();
}

std::int32_t level_price(std::int32_t c) {
    if (c < 1) return 0;
    const std::vector<std::int32_t>& prices = buildup_price_table();
    // With a cap of 0 or less every plus value is at or above it: the top.
    if (prices.size() < 2) return battle_config().get_int(11, 999999);
    return prices[std::min(static_cast<std::size_t>(c), prices.size() - 1)];
}

// References from buildup_price_table dangle after this, so fetch the table again. Changed
// configuration values take effect only after this call.
void release_price_tables() {
    table().reset();
}

}  // namespace vessik::data
