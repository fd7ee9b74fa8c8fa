#include "battle/acts/act_suborders.h"

#include "battle/system/log_sequence.h"

namespace vessik::battle::act {

double timing_delay(const times_t& times, std::int32_t timing) {
    switch (timing) {
        case 1:
            return times.hit;
        case 2:
            return times.release;
        case 3:
            return times.hit_end;
        case 4:
            return times.after_hit;
        case 5:
            return times.follow;
        case 6:
            return times.end;
        case 7:
            return times.motion_end;
        case 8:
            return times.motion_end + 1.0 / 30.0;
        default:
            return 0.0;
    }
}

show_log_t<0>::show_log_t(basic_string_t<char> text, std::weak_ptr<void> owner, std::int32_t timing)
    : timing_suborder_t<0>(timing),
      serial(log_sequence()),
      text(std::move(text)),
      owner(std::move(owner)) {}

flash_unit_so::flash_unit_so(gameid::UNIT_ID unit, const rect_t& rect) {
    singly_id = 25;
    from = {unit, rect.x0, rect.y0, rect.x1, rect.y1};
    to = from;
}

}  // namespace vessik::battle::act
