// The process advancer of the camp.
#include "camp/core/process_advancer.h"

#include <algorithm>

#include "app/frame_function.h"
#include "core/process.h"

namespace vessik::camp {
namespace {

int g_nesting = 0;

}  // namespace

int advance_nesting_count() {
    return g_nesting;
}

void process_advancer_t::advance(const advance_info_t& info) {
    const auto& list = ProcessList();
    if (std::find(list.rbegin(), list.rend(), target_) == list.rend()) {
        node_suicide(this);  // the target left: never touch it again
        return;
    }
    const std::size_t camp_at = FindProcess("Camp");
    CProcess* camp = camp_at != 0 ? list[camp_at - 1] : nullptr;
    if (!scenario_ || camp == nullptr) {
        target_->Update(info.dt);
        return;
    }
    // The scenario advances as the top process with the camp's advance
    // flag clear, so that what it starts lands above it as if no camp ran;
    // both are put back afterwards.
    ++camp->reference_count;
    ++g_nesting;
    const bool camp_active = camp->active;
    CProcess* previous_top = app::GetTopProcess();
    app::BringProcessToTop(target_);
    camp->active = false;
    target_->Update(info.dt);
    camp->active = camp_active;
    app::BringProcessToTop(previous_top);
    --g_nesting;
    ReleaseProcess(camp);
}

}  // namespace vessik::camp
