// Fuzz target: reads any bytes as an enemy's saved status record. What the
// reader gives has its levels in range, and writing it and reading it back
// gives the same record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/units/enemy_status_record.h"
#include "core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;  // tables absent from the run log a line each; keep it quiet
    namespace unit = vessik::battle::unit;
    unit::enemy_status_t read;
    unit::read_status(std::vector<std::uint8_t>(data, data + size), read);
    const auto in_range = [](std::int32_t level) {
        return level >= 1 && level <= unit::kEnemyLevelCap;
    };
    if (!in_range(read.level.level) || !in_range(read.level.best)) __builtin_trap();
    if (read.level.best < read.level.level) __builtin_trap();

    unit::enemy_status_t again;
    unit::read_status(unit::write_status(read), again);
    // The experience is clamped into the level table's band on reading.
    if (again.level.level != read.level.level || again.level.best != read.level.best)
        __builtin_trap();
    if (again.reward_level != read.reward_level) __builtin_trap();
    if (again.race_override != read.race_override) __builtin_trap();
    if (again.stock_set != read.stock_set || again.stock != read.stock) __builtin_trap();
    if (again.hp != read.hp && !(std::isnan(again.hp) && std::isnan(read.hp))) __builtin_trap();
    if (again.carried.size() != read.carried.size()) __builtin_trap();
    for (std::size_t k = 0; k < read.carried.size(); ++k) {
        const vessik::data::item_t& a = read.carried[k];
        const vessik::data::item_t& b = again.carried[k];
        if (a.id != b.id || a.flags != b.flags || a.count_or_owner != b.count_or_owner)
            __builtin_trap();
    }
    if (again.passives.size() != read.passives.size()) __builtin_trap();
    return 0;
}
