// The growth report: after a growth step, what changed for the valet (rank,
// youkon, level, newly unlocked skills) in one notice box, compared with a
// snapshot taken before the step.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "data/records/table_queries.h"

namespace vessik::camp {

struct growth_snapshot_t {
    // Reads the valet's level (0 without a record), youriki rank, unlocked
    // entries and youkon values.
    explicit growth_snapshot_t(std::int32_t valet);

    std::int32_t valet;
    std::int32_t level = 0;
    std::int32_t rank = 0;
    std::vector<info::record_entry_t> entries;
    std::array<std::int32_t, 4> youkon{};
    // Kept on screen while the report is open.
    std::vector<std::shared_ptr<const void>> held;
};

// The report's text for the change since `before`; empty when nothing
// reportable changed.
std::string growth_report_text(const growth_snapshot_t& before);

// Shows the report; `closed` runs when the box closes, or at once when
// nothing changed (false then). The held contents stay until then.
bool growth_report(growth_snapshot_t& before, std::function<void()> closed);

}  // namespace vessik::camp
