// The driver's clock as the driver's tests set it by hand, and the open room
// of eight by eight cells the executors' and the menus' tests play in.
#pragma once

#include <string>
#include <vector>

namespace battle_test {

// The time the driver reads while the hand clock is installed
// (`vessik::battle::set_driver_clock_for_testing(&DriverTestClock)`).
inline double g_now = 100.0;
inline double DriverTestClock() {
    return g_now;
}

inline const std::vector<std::string> kOpenRoom = {
    "##########", "#11111111#", "#11111111#", "#11111111#", "#11111111#",
    "#11111111#", "#11111111#", "#11111111#", "#11111111#", "##########",
};

}  // namespace battle_test
