// What figures ask of subsystems above them: the effect engine (effect
// parts start numbered effects, smoke events spawn puffs) and the screen
// interface. Each is a seam that the start-up wiring fills once its
// subsystem exists; until then effect parts start nothing, smoke events
// spawn nothing and the screen-interface questions answer no.
#pragma once

#include <cstdint>

#include "core/seam.h"
#include "platform/gpu/math.h"

class CEffect;

namespace vessik::puppet {

// The start record of a numbered effect.
struct effect_start_t {
    std::int32_t number = 0;
    gpu::Vector3 position;
    float angle = 0.0f;  // direction, radians
    float scale = 0.0f;
    std::int32_t variant = 0;
    float first = 0.0f, second = 0.0f;
};

// The effect engine as effect parts use it. Effects are the engine's
// objects; a part holds one by plain pointer and asks `alive` (with the
// serial number the effect had when it was made) before it touches it again,
// because the engine's clear-all may have deleted it.
class effect_engine_i {
public:
    // Flag of an effect that a part holds: the engine must not delete it by
    // itself.
    static constexpr std::uint32_t kKept = 4;

    virtual ~effect_engine_i() = default;
    // A new effect, or null for an unknown number. It goes into draw layer 2
    // while the figure-layer switch is on, else into its own layer.
    virtual CEffect* CreateEffectById(const effect_start_t& start) = 0;
    // Sets the figure-layer switch and returns its previous state.
    virtual bool set_figure_layer(bool on) = 0;
    // Mode 1 reuses a free slot of the global effect list.
    virtual void RegisterEffect(CEffect* effect, std::int32_t mode) = 0;
    virtual bool registered(const CEffect* effect) const = 0;
    // Takes a registered effect out of the list without deleting it.
    virtual void Unregister(CEffect* effect) = 0;
    virtual std::uint32_t flags(const CEffect* effect) const = 0;
    virtual void set_flags(CEffect* effect, std::uint32_t flags) = 0;
    virtual std::uint32_t serial(const CEffect* effect) const = 0;
    // Whether the effect made with this serial number still exists.
    virtual bool alive(const CEffect* effect, std::uint32_t serial) const = 0;
    virtual void destroy(CEffect* effect) = 0;
    // The effect's position (its operation 1) and first parameter (2).
    virtual void set_position(CEffect* effect, const gpu::Vector3& position) = 0;
    virtual void set_parameter(CEffect* effect, float value) = 0;
};
void set_effect_engine(effect_engine_i* engine);
effect_engine_i* effect_engine();  // null until registered
const core::seam_base_t& effect_engine_seam();

// Smoke puffs of the battle effects: two puffs at `position`; `alternative`
// spawns the second puff variant.
class smoke_puffs_i {
public:
    virtual ~smoke_puffs_i() = default;
    virtual void SpawnSmokePuffsDefault(const gpu::Vector3& position, float size,
                                        bool alternative) = 0;
};
void set_smoke_puffs(smoke_puffs_i* puffs);
smoke_puffs_i* smoke_puffs();  // null until registered
const core::seam_base_t& smoke_puffs_seam();

}  // namespace vessik::puppet
