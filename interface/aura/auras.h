// Auras: lasting status displays an actor gives off, at most one of each
// kind 1 to 21: particle sprays every fraction of a second (smoke, watery
// drops, heat, element colours, the evasion spray), one effect kept on the
// actor (the twinkle), or emotion marks over it (the angry aura). Sizes and
// heights come from "btSingly". Auras draw nothing themselves: the sprays
// and the twinkle are the effect engine's.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/node.h"
#include "core/pre_shared.h"
#include "interface/actors/unit_actor_init.h"
#include "platform/gpu/math.h"

class CEffect;

namespace vessik::Interface {

class actor_t;

inline constexpr std::int32_t kAuraKinds = 22;

// Size factor and particle factor.
using aura_factors_t = std::pair<float, float>;

struct aura_i {
    virtual ~aura_i() = default;
    // One step of dt seconds.
    virtual void tick(double dt) = 0;
};

// What every aura shares: its actor, its base size and its pull towards the
// camera (world units), and whether its actor is a unit.
class base_aura_t {
public:
    base_aura_t(const std::shared_ptr<actor_t>& actor, float size, float height);

    // 0 when the actor is gone; -1 when its figure's opacity is 0.25 or less
    // (only `opacity` is written); 1 with the emission point pulled towards
    // the camera, its size and the opacity.
    int locate(gpu::Vector3& point, float& size, double& opacity) const;

    float size() const { return size_; }
    float height() const { return height_; }
    bool unit_flag() const { return unit_flag_; }
    std::shared_ptr<actor_t> actor() const { return actor_.lock(); }

private:
    std::weak_ptr<actor_t> actor_;
    float size_;
    float height_;
    bool unit_flag_;
};

class aura_t : public base_aura_t {
public:
    aura_t(const std::shared_ptr<actor_t>& actor, aura_factors_t factors, float size, float height)
        : base_aura_t(actor, size, height), factors_(factors) {}
    virtual ~aura_t() = default;
    virtual void set_factors(aura_factors_t factors) { factors_ = factors; }
    aura_factors_t factors() const { return factors_; }

private:
    aura_factors_t factors_;
};

// An aura that emits a spray every `period` seconds while its actor shows.
class pulse_aura_t : public aura_t, public aura_i, public advancer::node_t {
public:
    pulse_aura_t(const std::shared_ptr<pulse_aura_t>& self, advancer::container_t& advancers,
                 const std::shared_ptr<actor_t>& actor, aura_factors_t factors,
                 std::int32_t singly_id, double period);

    void tick(double dt) override;
    void advance(const advance_info_t& info) override;
    virtual void emit(const gpu::Vector3& point, aura_factors_t factors, float size) = 0;

    double period() const { return period_; }
    double countdown() const { return countdown_; }

private:
    double period_;
    double countdown_ = 0.0;
};

// An aura that keeps one effect of its "btSingly" record on the actor.
class resident_aura_t : public aura_t, public aura_i, public advancer::node_t {
public:
    resident_aura_t(const std::shared_ptr<resident_aura_t>& self, advancer::container_t& advancers,
                    const std::shared_ptr<actor_t>& actor, aura_factors_t factors,
                    std::int32_t singly_id);
    ~resident_aura_t() override;

    void tick(double dt) override;
    void advance(const advance_info_t& info) override;

    // The effect kept; null once finished or without one.
    CEffect* effect() const { return effect_; }
    bool effect_registered() const { return registered_; }

private:
    void drop_effect();

    CEffect* effect_ = nullptr;
    std::uint64_t serial_ = 0;
    bool registered_ = false;
};

// Makes the aura of `kind` (1 to 21) for the actor, advancing in
// `advancers` (the scene core's list); null for other kinds.
std::shared_ptr<aura_t> make_aura(advancer::container_t& advancers, std::int32_t kind,
                                  const std::shared_ptr<actor_t>& actor, aura_factors_t factors);

// The element variant of kinds 14 to 21 (0 to 6, then 12); -1 for others.
std::int32_t element_variant_of(std::int32_t kind);

// The auras of unit actors, which the warm-up ticks at once so that freshly
// shown actors already carry a full aura. Weak; pruned as entries are added.
std::vector<std::weak_ptr<aura_i>>& aura_warmup_list();

// An actor's aura slots, kinds 0 to 21 (kind 0 never holds one), and the
// factors of its last aura request.
class actor_auras_t {
public:
    // On: stores the factors, then makes the aura of the kind in its slot
    // (releasing the one before; kinds outside 1 to 21 empty the slot). Off:
    // empties the slot. Kinds outside 0 to 21 are ignored.
    void set(advancer::container_t& advancers, const std::shared_ptr<actor_t>& actor,
             const aura_spec_t& spec, bool on);
    const std::shared_ptr<aura_t>& slot(std::int32_t kind) const;
    aura_factors_t factors() const { return factors_; }

private:
    std::array<std::shared_ptr<aura_t>, kAuraKinds> slots_;
    aura_factors_t factors_{1.0f, 1.0f};
};

}  // namespace vessik::Interface
