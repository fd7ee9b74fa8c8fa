// The repeat timer rule.
#include "audio_input/repeat_timer.h"

#include <cmath>

double step_repeat_timer(double timer, bool held, bool was_held, double now, double delay,
                         double interval) {
    if (!held) return 0.0;
    // fabs strips the minus left by the previous poll's event, so the same press is not reported
    // again.
    timer = was_held ? std::fabs(timer) : -(now + delay);
    if (timer > 0.0 && timer <= now) timer = -(now + interval);
    return timer;
}
