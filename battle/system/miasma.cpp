/*
 * Compares the counted player turns with the configured thresholds and, when a level is reached,
 * pushes the display command, preceded by a log line unless a battle is being restored. The
 * system's miasma state caches the one threshold being waited for and its level, so a check made
 * while waiting needs no scan. An announcement empties that cache, and the next check then walks
 * the thresholds from the highest level down to fill it again.
 */
#include "battle/system/miasma.h"

#include <algorithm>

#include "battle/system/log_command.h"
#include "battle/system/system.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/rules/config.h"

namespace vessik::battle {
namespace {

constexpr std::int32_t kLevelCountConfig = 53;
constexpr std::int32_t kFirstThresholdConfig = 54;  // then every third value
constexpr std::int32_t kFirstWarningText = 179;
constexpr std::uint32_t kNoThresholdLeft = 0x7FFFFFFF;

struct check_t {
    system_t& system;
    std::uint32_t counted;
    bool restoring;
    std::int32_t levels;
};

void announce_miasma(const check_t& check, std::int32_t level) {
    miasma_state_t& m = check.system.miasma;
    m.miasma_next = 0;
    m.miasma_last = check.counted;
    if (!check.restoring) {
        const basic_string_t<char> line =
            data::text_table().plain(kFirstWarningText + level).to_text();
        check.system.ui().push(Interface::role_t::command, stamped_log_command(line.c_str()));
    }
    Interface::command_t show;
    show.kind = Interface::command_kind_t::miasma;
    show.ints = {level};
    show.flag = check.restoring;
    check.system.ui().push(Interface::role_t::command, std::move(show));
    // With 5 levels configured, level 4 sets this, as 4 + 1 >= 5; with no levels it stays 0.
    m.miasma_top = check.levels != 0 && level + 1 >= check.levels ? 1 : 0;
    m.miasma_level = level;
}

}  // namespace

void check_miasma(system_t& system, bool restoring) {
    miasma_state_t& m = system.miasma;
    m.turns_checked = m.player_turns;
    if (((system.floor_desc.word >> 16) & 0xFF) == std::uint32_t(kRestFloor)) return;
    config_t& config = battle_config();
    const check_t check{system, m.player_turns - m.uncounted_turns, restoring,
                        config.get_int(kLevelCountConfig, 0)};
    if (m.miasma_next != 0) {
        if (m.miasma_next <= check.counted && m.miasma_next < kNoThresholdLeft)
            announce_miasma(check, m.miasma_next_level);
        return;
    }
    // Set before the scan, so a scan that stops without finding a higher threshold leaves "none
    // left" behind.
    m.miasma_next = kNoThresholdLeft;
    m.miasma_next_level = -1;
    // With thresholds 100, 200 and 300, 150 counted turns and nothing announced, the scan passes
    // 300 and 200 and announces level 0. The next check stops at 100, leaving 200 and level 1
    // waiting.
    for (std::int32_t k = check.levels - 1; k >= 0; --k) {
        const auto t = std::uint32_t(std::max(config.get_int(kFirstThresholdConfig + 3 * k, 0), 0));
        if (t <= m.miasma_last) return;
        if (t <= check.counted) {
            announce_miasma(check, k);
            if (!restoring) return;
        } else {
            m.miasma_next = t;
            m.miasma_next_level = k;
        }
    }
}

}  // namespace vessik::battle
