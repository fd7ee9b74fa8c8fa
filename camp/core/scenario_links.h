// What the camp asks of the scenario player, which sits above it: the
// numbered system flags (flag 0 allows loading, flag 1 saving) and the
// reset of the wheel reference before the scenario takes over again, so
// that wheel turns made in the camp are not replayed. The program's
// start-up registers it.
#pragma once

#include <functional>

#include "core/seam.h"

namespace vessik::camp {

class scenario_links_i {
public:
    virtual ~scenario_links_i() = default;
    virtual bool system_flag(int flag) = 0;
    virtual void reset_wheel_reference() = 0;
};
void set_scenario_links(scenario_links_i* links);
scenario_links_i& scenario_links();
const core::seam_base_t& scenario_links_seam();

// The boxes of the camp: a notice that tells the player something and runs
// closed (may be empty) once it was dismissed, and a yes/no question of two
// texts (the question and the wording of its yes row, empty for the usual
// one) that hears the answer. The program's start-up registers the screen
// interface's boxes, owned by the camp's core.
class notice_box_i {
public:
    virtual ~notice_box_i() = default;
    virtual void notice(const char* text, std::function<void()> closed) = 0;
    // False when no box could be made; answer then never runs.
    virtual bool query(const char* first, const char* second,
                       std::function<void(bool yes)> answer) = 0;
};
void set_notice_box(notice_box_i* box);
notice_box_i& notice_box();
const core::seam_base_t& notice_box_seam();

}  // namespace vessik::camp
