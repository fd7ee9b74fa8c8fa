// An actor's aura slots and its colour and stop requests.
#include "interface/actors/actor.h"

#include "core/scene_core.h"
#include "figure/figure.h"
#include "interface/actors/actor_motion.h"
#include "interface/actors/actor_record_flags.h"
#include "interface/aura/auras.h"

namespace vessik::Interface {
namespace {

// Starts an actor's auras and keeps its stop requests, each tied to the life of an owner.
// stop_passive() adds a request and passes its flag to the figure; passive_stopped() drops expired
// requests from the back and answers from the newest one left. A watch node in the advancers
// repeats that check on every advance, so requests also go when nobody asks.
constexpr std::uint32_t kFreezeCode = 3;

}  // namespace

class actor_t::stop_watch_t final : public advancer::node_t {
public:
    explicit stop_watch_t(actor_t& actor) : actor_(actor) {}
    void advance(const advance_info_t&) override {
        // Called for its clean-up; the answer is not used.
        if (!actor_.stop_requests_.empty()) actor_.passive_stopped();
    }

private:
    actor_t& actor_;
};

void actor_t::set_aura(core::core_t& core, const aura_spec_t& spec, bool on) {
    set_aura_in(core.advancers(), spec, on);
}

void actor_t::set_aura_in(advancer::container_t& advancers, const aura_spec_t& spec, bool on) {
    if (!auras_) auras_ = std::make_unique<actor_auras_t>();
    auras_->set(advancers, shared_from_this(), spec, on);
}

void actor_t::start_auras(const aura_spec_t& spec) {
    if (advancers_ == nullptr) return;
    if (spec.kind != 0) set_aura_in(*advancers_, spec, true);
    // The record's own auras take the init's factors.
    constexpr std::pair<std::uint8_t, std::int32_t> kRecordAuras[] = {
        {kRecordAuraSmoke, 1}, {kRecordAuraSmoke2, 3}, {kRecordAuraTwinkle, 4}};
    // These come on top of the init's own aura: record flags 0x21 start kinds 1 and 3.
    for (const auto& [bit, kind] : kRecordAuras)
        if ((record_.flags() & bit) != 0)
            set_aura_in(*advancers_, {kind, spec.size_factor, spec.particle_factor}, true);
}

void actor_t::stop_passive(std::weak_ptr<const void> owner, bool stop) {
    if (owner.expired()) return;
    // The flag is shared between the request and the figure; the freeze motion stays empty unless
    // this is a stop and there is a figure.
    stop_request_t request{std::move(owner), std::make_shared<bool>(stop), nullptr, stop};
    if (figure_) {
        figure_->raw->push_invert(request.flag);
        if (stop) {
            const actor_motion_t& freeze = actor_motion(kFreezeCode);
            request.motion = figure_->raw->hold_motion(freeze.name, freeze.mode,
                                                       static_cast<std::int32_t>(kFreezeCode),
                                                       /*restart=*/false, /*fresh=*/false);
        }
    }
    // Entered even without a figure, so passive_stopped() still counts it.
    stop_requests_.push_back(std::move(request));
    if (!stop_watch_ && advancers_ != nullptr)
        stop_watch_ = ptr_container::push_weak(*advancers_, std::make_shared<stop_watch_t>(*this));
}

bool actor_t::passive_stopped() {
    // Only the back is trimmed: an expired request below a live one stays until that one goes,
    // without affecting the answer. With an expired stop under a live request that doesn't stop,
    // the result is false; once the upper one expires both are dropped.
    while (!stop_requests_.empty() && stop_requests_.back().owner.expired())
        stop_requests_.pop_back();
    return !stop_requests_.empty() && stop_requests_.back().stop;
}

}  // namespace vessik::Interface
