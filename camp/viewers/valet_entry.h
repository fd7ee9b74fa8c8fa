// The balloon's valet page helpers: the valet's skill list (shared with the
// youriki menu and panel), the build-up menu's flag that makes the page
// read the valet at its peak, and the delayed unit figure beside the
// balloon.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/advance_info.h"
#include "core/node.h"
#include "data/records/table_queries.h"
#include "data/save/save_record.h"

namespace vessik::camp {

class system_t;

// One skill of a valet's list: whether the valet holds it at the asked
// level and rank, its unlock-table entry and its text.
struct valet_skill_t {
    bool unlocked = false;
    const std::uint8_t* entry = nullptr;  // skill id, first level, second value
    std::string text;
};
// Every skill of the valet's unit; one it holds at (level, rank) but not now
// carries `colour_tag` in front; one it does not hold reads text 101; a
// skill covered by another's passives is left out unless it is a youriki
// skill of rank 1 to 9.
std::vector<valet_skill_t> valet_skill_list(std::int32_t valet, const data::valet_record_t& record,
                                            std::int32_t level, std::int32_t rank,
                                            const std::string& colour_tag);

// The build-up menus' flags, newest last: while the newest live one is
// true, valet pages read the valet at its peak.
std::vector<std::weak_ptr<bool>>& buildup_flags();

// Holds off making a race's figure until the cursor rests: the figure is
// made once the countdown (the key-repeat interval and 0.1 s) ran out.
class figure_holder_t : public advancer::node_t {
public:
    figure_holder_t(system_t& system, std::int32_t race, double countdown);
    void advance(const advance_info_t& info) override;

    system_t& system;
    std::int32_t race;
    double countdown;
    bool requested = false;  // the figure was asked for
    std::shared_ptr<void> figure;
};
// The live holder of the race, its countdown started again, or a new one.
std::shared_ptr<figure_holder_t> show_figure(system_t& system, std::int32_t race);
// Forgets the holders made so far (tests).
void reset_figure_holders_for_testing();

}  // namespace vessik::camp
