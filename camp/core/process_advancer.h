// Keeps a process beneath the camp running: once a camp frame it advances
// the scenario process ("Script", as if it were the top) or the battle
// process, and removes itself when its process has left the list.
#pragma once

#include "core/node.h"
#include "core/suicider.h"

class CProcess;

namespace vessik::camp {

class process_advancer_t : public suicider::node_t, public advancer::node_t {
public:
    // scenario: the target is the scenario process, advanced on top.
    process_advancer_t(CProcess* target, bool scenario) : target_(target), scenario_(scenario) {}
    void advance(const advance_info_t& info) override;

private:
    CProcess* target_;  // not owned; looked up in the list before every use
    bool scenario_;
};

// Nested advances of a lower process inside the camp's frame in progress.
int advance_nesting_count();

}  // namespace vessik::camp
