// One HP change as the battle logic saw it, and the signed number shown for
// it: the status orders, the act units' HP display and the battle actions
// all show this number.
#pragma once

#include <cstdint>

namespace vessik::battle::act {

struct hp_change_t {
    double hp_before = 0.0;
    double hp_after = 0.0;
    double hp_max = 0.0;
    double amount = 0.0;  // negative = loss
    bool total = false;   // an instant defeat or a full recovery

    // A change that reaches a bound (0 or the maximum), or a total one,
    // shows the larger of the amount and the whole distance to the bound;
    // any other change shows the real difference. The sign of `amount` is
    // tested on the double; every value that enters a comparison or a
    // difference is first truncated toward zero to an int: beyond the int
    // range it saturates and NaN counts as 0 (a restored HP may be the
    // largest double). The result saturates likewise.
    std::int32_t display_value() const;
};

}  // namespace vessik::battle::act
