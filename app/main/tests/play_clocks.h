// The clocks a play fixes beside the frame clock, so that it reaches the same
// cells and screens on any machine, fast or slow: the battle driver's clock,
// which its latches and pauses read, the staff roll's music clock, which the
// sound device would run on its own time, and the millisecond tick counter,
// which a boss's engines take their reseeding steps from. All follow the
// play's frame time set with `Set`; the music clock counts the play's
// milliseconds from the start of the roll (its music starts with it), and
// the performance counter, which the program's elapsed clock and the message
// queue's timers run on: what waits on them (the capture's presentation
// among them) waits the play's time. The real clocks come back when the
// object goes.
#pragma once

#include <cstdint>

#include "battle/driver/driver_clock.h"
#include "platform/win/clock.h"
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
        win::SetClockSourceForTesting(&ticks_);
    }
    ~PlayClocks() {
        win::SetClockSourceForTesting(nullptr);
        vessik::battle::set_driver_clock_for_testing(nullptr);
        set_staff_music_clock_for_testing(nullptr);
        roll_process_ = nullptr;
    }
    PlayClocks(const PlayClocks&) = delete;
    PlayClocks& operator=(const PlayClocks&) = delete;

    // The clock time of the frame being played, in seconds.
    static void Set(double now) { now_ = now; }

private:
    // The tick counter and the performance counter at the play's time.
    class PlayTicks final : public win::ClockSource {
    public:
        bool QueryFrequency(std::int64_t* frequency) override {
            *frequency = 1'000'000'000;
            return true;
        }
        bool QueryCounter(std::int64_t* count) override {
            *count = static_cast<std::int64_t>(now_ * 1e9);
            return true;
        }
        win::Dword Ticks() override { return static_cast<win::Dword>(now_ * 1000.0 + 0.5); }
    };

    PlayTicks ticks_;
    static inline double now_ = 0;
    // The staff roll being played and the play's time at its start.
    static inline const void* roll_process_ = nullptr;
    static inline double roll_start_ = 0;
};

}  // namespace solvenk::testing
