// Readers of an act order's sub-orders: those of one type in order, and
// the texts of its show-log lines of one timing.
#pragma once

#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"

namespace battle_test {

template <typename Suborder>
std::vector<const Suborder*> SubOrdersOf(const vessik::battle::act::action_t& act) {
    std::vector<const Suborder*> found;
    for (const auto& order : act.suborders)
        if (const auto* typed = dynamic_cast<const Suborder*>(order.get())) found.push_back(typed);
    return found;
}

template <int Timing>
std::vector<std::string> SubOrderLines(const vessik::battle::act::action_t& act) {
    std::vector<std::string> lines;
    for (const auto* line : SubOrdersOf<vessik::battle::act::show_log_t<Timing>>(act))
        lines.emplace_back(line->text.empty() ? "" : line->text.c_str());
    return lines;
}

}  // namespace battle_test
