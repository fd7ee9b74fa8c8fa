// The skill resolver seam and its idle side.
#include "battle/resolver/skill_resolver.h"

namespace vessik::battle {
namespace {

// Routes the battle's calls for resolving a use, computing bonus flags and bringing in a pending
// companion through one replaceable seam. Until set_skill_resolver installs another object, calls
// reach g_no_resolver, which answers zero, empty flags and false. The free functions under logic
// look the resolver up at every call, so a replacement takes effect from the next one.
class no_resolver_t final : public skill_resolver_i {
public:
    std::int32_t resolve_effect(logic::resolve_request_t&) override { return 0; }
    logic::bonus_flags_t compute_bonus(const unit::unit_t&, const use_context_t&) override {
        return {};
    }
    bool enter_pending_valet(system_t&, act::act_list_t&) override { return false; }
};

no_resolver_t g_no_resolver;
core::seam_t<skill_resolver_i> g_resolver{"battle skill resolver", &g_no_resolver};

}  // namespace

void set_skill_resolver(skill_resolver_i* resolver) {
    g_resolver.set(resolver);
}

skill_resolver_i& skill_resolver() {
    return *g_resolver.get();
}

const core::seam_base_t& skill_resolver_seam() {
    return g_resolver;
}

namespace logic {

bonus_flags_t bonus_flags_t::compute(const unit::unit_t& user, const use_context_t& use) {
    return skill_resolver().compute_bonus(user, use);
}

std::int32_t resolve_effect(resolve_request_t& request) {
    return skill_resolver().resolve_effect(request);
}

}  // namespace logic
}  // namespace vessik::battle
