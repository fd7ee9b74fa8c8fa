/*
 * Passes the figures' calls on to the effect engine, turning their start records, vectors and
 * floats into the forms CEffect and the effect factory take. It keeps no state of its own; the
 * layer switch is a global. A caller that keeps an effect pointer should keep its serial too and
 * ask alive() before using the pointer again.
 */
#include "effect/engine/figure_effect_engine.h"

#include <bit>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"

// Flag words cross this interface unconverted, so both sides must give the kept flag the same bit.
static_assert(vessik::puppet::effect_engine_i::kKept == CEffect::kKept);

CEffect* figure_effect_engine_t::CreateEffectById(const vessik::puppet::effect_start_t& start) {
    EffectRequest request;
    request.id = start.number;
    request.position = {start.position.x, start.position.y, start.position.z};
    request.angles[0] = start.angle;
    request.scale = start.scale;
    request.variant = start.variant;
    // Carries the bits, not the number: 1.0f arrives as 0x3F800000.
    request.value = std::bit_cast<std::uint32_t>(start.first);
    request.height = start.second;
    // The leading :: selects the free function; without it the name would find this member.
    return ::CreateEffectById(request);
}

bool figure_effect_engine_t::set_figure_layer(bool on) {
    const bool was = g_effectFigureLayer != 0;
    g_effectFigureLayer = on ? 1 : 0;
    // The former setting lets a caller put the switch back afterwards.
    return was;
}

void figure_effect_engine_t::RegisterEffect(CEffect* effect, std::int32_t mode) {
    effect->RegisterEffect(mode);
}

bool figure_effect_engine_t::registered(const CEffect* effect) const {
    return (effect->flags & CEffect::kRegistered) != 0;
}

void figure_effect_engine_t::Unregister(CEffect* effect) {
    effect->Unregister();
}

std::uint32_t figure_effect_engine_t::flags(const CEffect* effect) const {
    return effect->flags;
}

void figure_effect_engine_t::set_flags(CEffect* effect, std::uint32_t flags) {
    // Replaces the whole word, the registered bit included, so start from flags() to change one
    // bit.
    effect->flags = flags;
}

std::uint32_t figure_effect_engine_t::serial(const CEffect* effect) const {
    return static_cast<std::uint32_t>(effect->serial);
}

bool figure_effect_engine_t::alive(const CEffect* effect, std::uint32_t serial) const {
    // The pointer is not dereferenced here, and the serial tells a new effect at a reused address
    // from the old one.
    const std::optional<std::uint64_t> live = live_effect_serial(effect);
    return live.has_value() && static_cast<std::uint32_t>(*live) == serial;
}

void figure_effect_engine_t::destroy(CEffect* effect) {
    delete effect;
}

void figure_effect_engine_t::set_position(CEffect* effect, const gpu::Vector3& position) {
    const float at[3] = {position.x, position.y, position.z};
    effect->SetPosition(at);
}

void figure_effect_engine_t::set_parameter(CEffect* effect, float value) {
    effect->SetParam1(std::bit_cast<std::uint32_t>(value));
}

figure_effect_engine_t& figure_effect_engine() {
    static figure_effect_engine_t engine;
    return engine;
}
