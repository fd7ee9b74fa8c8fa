// Random numbers and weighted lots.
#include "scenario/player/random_lots.h"

#include <algorithm>

#include "core/random_engine.h"

namespace {

// Turns the engine's raw output into bounded draws for scripts and keeps the one table that the
// lot functions share. _setlot appends entries and _getlot picks a number below the summed
// weights, which LotAt maps back to an entry. Drawing leaves the entries in place, so a new set of
// lots needs _clearlot first.
std::vector<std::pair<std::int32_t, std::int32_t>> g_lots;

std::uint32_t Magnitude(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    // Negating in unsigned arithmetic keeps the lowest value defined: -2147483648 gives
    // 2147483648.
    return value < 0 ? 0u - bits : bits;
}

}  // namespace

std::int32_t _random(std::int32_t a, std::int32_t b) {
    if (a == b) {
        if (a == 0) return 0;
        const auto d = static_cast<std::uint32_t>(vessik::core::random_nonnegative());
        return static_cast<std::int32_t>(d % Magnitude(a));
    }
    const std::int32_t low = std::min(a, b);
    // Bounds -2 and 3 give 6, so offsets run from 0 to 5. Only the full 32-bit span wraps to 0,
    // which must not reach the modulo.
    const std::uint32_t count =
        static_cast<std::uint32_t>(std::max(a, b)) - static_cast<std::uint32_t>(low) + 1u;
    // The whole range: the draw's 31 bits would not reach its upper half.
    const std::uint32_t offset =
        count == 0 ? vessik::core::random_u32()
                   : static_cast<std::uint32_t>(vessik::core::random_nonnegative()) % count;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(low) + offset);
}

float _frandom(float a, float b) {
    if (a == b) return vessik::core::random_uniform_float(vessik::core::kUnitFloatRange) * a;
    return vessik::core::random_uniform_float({std::min(a, b), std::max(a, b)});
}

std::vector<std::pair<std::int32_t, std::int32_t>>& lot_table() {
    return g_lots;
}

void _clearlot() {
    g_lots.clear();
}

void _setlot(std::int32_t value, std::int32_t weight) {
    g_lots.emplace_back(value, weight);
}

std::int32_t _totallot() {
    std::uint32_t total = 0;
    for (const auto& [value, weight] : g_lots) total += static_cast<std::uint32_t>(weight);
    return static_cast<std::int32_t>(total);
}

std::int32_t _getlot() {
    const std::int32_t total = _totallot();
    if (g_lots.empty() || total <= 0) return -1;
    return LotAt(vessik::core::random_nonnegative() % total);
}

std::int32_t LotAt(std::int32_t r) {
    std::int64_t running = 0;
    for (const auto& [value, weight] : g_lots) {
        if (weight == 0) continue;
        running += weight;
        // With weights 2, 0, 3, r of 0 or 1 takes the first entry and 2 to 4 the third.
        if (running > r) return value;
    }
    return -1;
}
