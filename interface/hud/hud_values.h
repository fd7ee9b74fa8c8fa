// The values the battle's HUD set-up hands the cockpit directly.
#pragma once

#include <cstdint>

namespace vessik::Interface {

// The record id, the party level, HP, MP, TP and DP shown, their maxima, the
// floor number, and the record id again.
struct hud_values_t {
    std::int32_t record_id = 0;
    std::int32_t level = 0;
    double hp = 0.0;
    std::int32_t mp = 0;
    std::int32_t tp = 0;
    std::int32_t dp = 0;
    double max_hp = 0.0;
    std::int32_t max_mp = 0;
    std::int32_t max_tp = 0;
    std::int32_t max_dp = 0;
    std::int32_t floor = 0;
    std::int32_t record_id_again = 0;
    bool operator==(const hud_values_t&) const = default;
};

}  // namespace vessik::Interface
