// A unit kind for tests: the raw HP and the level are plain fields, and the
// kind operations a test does not look at store or answer nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/units/npc_unit.h"

namespace battle_test {

template <typename Base>
class unit_double_t : public Base {
public:
    using Base::Base;

    double hp() const override { return raw_hp; }
    bool set_hp(double value, bool /*raise_only*/, double /*max*/) override {
        raw_hp = value;
        return false;
    }
    bool set_hp_direct(double value, bool raise_only) override {
        return set_hp(value, raise_only, 0.0);
    }
    std::int32_t level() const override { return unit_level; }
    std::int32_t level_cap() const override { return 99; }
    vessik::data::level_t::change_t set_level(std::int32_t /*level*/) override { return {}; }
    vessik::data::level_t::change_t gain_exp(std::int32_t /*amount*/) override { return {}; }
    void normalise_exp(std::int32_t /*reset*/) override {}
    vessik::battle::unit::sight_t sight_radius() const override { return {2, false}; }

    double raw_hp = 100.0;
    std::int32_t unit_level = 1;
};

// A computer unit that answers a set visibility change and records the
// flags it was asked with.
template <typename Base>
class npc_double_t : public unit_double_t<Base> {
public:
    using unit_double_t<Base>::unit_double_t;

    vessik::battle::unit::visibility_change_t visibility_change(bool flag) override {
        asked.push_back(flag);
        return answer;
    }

    vessik::battle::unit::visibility_change_t answer =
        vessik::battle::unit::visibility_change_t::none;
    std::vector<bool> asked;
};

}  // namespace battle_test
