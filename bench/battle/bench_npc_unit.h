// A computer unit for the battle benchmarks: fixed HP 50, level cap 99,
// sight radius 2, and no visibility changes, so that a benchmark measures
// the decisions and scans rather than the unit's bookkeeping.
#pragma once

#include <cstdint>

#include "battle/units/npc_unit.h"

class bench_npc_t final : public vessik::battle::unit::npc_unit_t {
public:
    using npc_unit_t::npc_unit_t;
    double hp() const override { return 50.0; }
    bool set_hp(double, bool, double) override { return false; }
    bool set_hp_direct(double, bool) override { return false; }
    std::int32_t level_cap() const override { return 99; }
    vessik::data::level_t::change_t set_level(std::int32_t) override { return {}; }
    vessik::data::level_t::change_t gain_exp(std::int32_t) override { return {}; }
    void normalise_exp(std::int32_t) override {}
    vessik::battle::unit::sight_t sight_radius() const override { return {2, false}; }
    vessik::battle::unit::visibility_change_t visibility_change(bool) override {
        return vessik::battle::unit::visibility_change_t::none;
    }
};
