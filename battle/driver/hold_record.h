// The state of a held direction between the driver's steps: when a held
// direction may first step, when the next step may be taken, and the gate of
// a held left button on the ground. 0 means not set.
#pragma once

namespace vessik::battle {

struct hold_record_t {
    double start = 0.0;
    double next = 0.0;
    bool armed = false;
    // Before this clock time a held left button takes no further step.
    double gate = 0.0;
};

}  // namespace vessik::battle
