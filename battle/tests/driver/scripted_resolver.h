// A skill resolver for the driver's tests: each use runs the test's script,
// which may append orders or move the user; installed for a test's life.
#pragma once

#include <cstdint>
#include <functional>

#include "battle/resolver/skill_resolver.h"

namespace battle_test {

class scripted_resolver_t final : public vessik::battle::skill_resolver_i {
public:
    scripted_resolver_t() { vessik::battle::set_skill_resolver(this); }
    ~scripted_resolver_t() override { vessik::battle::set_skill_resolver(nullptr); }
    scripted_resolver_t(const scripted_resolver_t&) = delete;
    scripted_resolver_t& operator=(const scripted_resolver_t&) = delete;

    std::int32_t resolve_effect(vessik::battle::logic::resolve_request_t& request) override {
        return script ? script(request) : 0;
    }
    vessik::battle::logic::bonus_flags_t compute_bonus(
        const vessik::battle::unit::unit_t&, const vessik::battle::use_context_t&) override {
        return {};
    }
    bool enter_pending_valet(vessik::battle::system_t&, vessik::battle::act::act_list_t&) override {
        return false;
    }

    std::function<std::int32_t(vessik::battle::logic::resolve_request_t&)> script;
};

}  // namespace battle_test
