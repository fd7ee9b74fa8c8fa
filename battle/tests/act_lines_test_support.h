// Reads the log lines an act order appended: the texts of its show-log
// sub-orders of one timing, in order.
#pragma once

#include <string>
#include <vector>

#include "battle/act_action.h"
#include "battle/act_suborders.h"

namespace battle_test {

template <int Timing>
std::vector<std::string> SubOrderLines(const vessik::battle::act::action_t& act) {
    std::vector<std::string> lines;
    for (const auto& order : act.suborders)
        if (const auto* line =
                dynamic_cast<const vessik::battle::act::show_log_t<Timing>*>(order.get()))
            lines.emplace_back(line->text.empty() ? "" : line->text.c_str());
    return lines;
}

}  // namespace battle_test
