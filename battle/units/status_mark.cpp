// The status mark seam and its idle side.
#include "battle/units/status_mark.h"

namespace vessik::battle {
namespace {

class no_marks_t final : public status_mark_i {
public:
    std::shared_ptr<const void> mark(const unit::unit_t&) override { return nullptr; }
};

no_marks_t g_no_marks;
core::seam_t<status_mark_i> g_marks{"battle status mark", &g_no_marks};

}  // namespace

void set_status_mark(status_mark_i* marks) {
    g_marks.set(marks);
}

status_mark_i& status_mark() {
    return *g_marks.get();
}

const core::seam_base_t& status_mark_seam() {
    return g_marks;
}

}  // namespace vessik::battle
