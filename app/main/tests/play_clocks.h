// The clocks a play fixes beside the frame clock, so that it reaches the same
// cells and screens on any machine, fast or slow: the battle driver's clock,
// which its latches and pauses read, and the staff roll's music clock, which
// the sound device would run on its own time. Both follow the play's frame
// time set with `Set`; the music clock counts the play's milliseconds from
// the start of the roll (its music starts with it). The real clocks come
// back when the object goes.
#pragma once

#include <cstdint>

#include "battle/driver/driver_clock.h"
#include "scenario/title/staff_roll.h"

namespace solvenk::testing {

class PlayClocks {
public:
    PlayClocks() {
        vessik::battle::set_driver_clock_for_testing([] { return now_; });
        set_staff_music_clock_for_testing([] {
            if (staff_state().process != roll_process_) {
                roll_process_ = staff_state().process;
                roll_start_ = now_;
            }
            return static_cast<std::uint32_t>((now_ - roll_start_) * 1000.0 + 0.5);
        });
    }
    ~PlayClocks() {
        vessik::battle::set_driver_clock_for_testing(nullptr);
        set_staff_music_clock_for_testing(nullptr);
        roll_process_ = nullptr;
    }
    PlayClocks(const PlayClocks&) = delete;
    PlayClocks& operator=(const PlayClocks&) = delete;

    // The clock time of the frame being played, in seconds.
    static void Set(double now) { now_ = now; }

private:
    static inline double now_ = 0;
    // The staff roll being played and the play's time at its start.
    static inline const void* roll_process_ = nullptr;
    static inline double roll_start_ = 0;
};

}  // namespace solvenk::testing
