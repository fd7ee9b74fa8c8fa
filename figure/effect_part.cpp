/*
 * Runs one engine effect on behalf of a figure, driven entirely by the colour, position and scale
 * passed to each placement. The start record doubles as state: its number is non-zero while a
 * start is due and zero once one was tried, and its position and scale remember what the engine
 * was last told. The engine may delete the effect by itself, so the pointer is used only after an
 * alive test with the stored serial.
 */
#include "figure/effect_part.h"

#include <utility>

#include "figure/figure.h"

namespace vessik::puppet {

namespace {

// Placements at or below this alpha hide the figure.
constexpr std::uint32_t kHiddenAlpha = 0x10;
constexpr std::int32_t kReuseFreeSlot = 1;

}  // namespace

effect_t::effect_t(std::int32_t number, bool own_layer, std::int32_t variant, float first,
                   float second)
    : number_(number), own_layer_(own_layer) {
    start_.number = number;
    start_.variant = variant;
    start_.first = first;
    start_.second = second;
}

effect_t::~effect_t() {
    release();
}

void effect_t::place(const render::view_record_t*, const gpu::Vector3& position,
                     const gpu::Vector3& scale, float, float, float, std::uint32_t colour) {
    effect_engine_i* engine = effect_engine();
    if ((colour >> 24) <= kHiddenAlpha) {
        release();
        // Arms the next visible placement to start the effect again.
        start_.number = number_;
        return;
    }
    if (effect_ != nullptr) {
        if (engine == nullptr || !engine->alive(effect_, serial_)) {
            effect_ = nullptr;  // the engine removed it; the next hidden placement restarts
            return;
        }
        if (position.x != start_.position.x || position.y != start_.position.y ||
            position.z != start_.position.z) {
            start_.position = position;
            engine->set_position(effect_, position);
        }
        // Only the y scale reaches the effect; x and z are ignored.
        if (scale.y != start_.scale) {
            start_.scale = scale.y;
            engine->set_parameter(effect_, scale.y);
        }
        return;
    }
    if (start_.number == 0 || engine == nullptr) return;
    start_.position = position;
    start_.scale = scale.y;
    start_.angle = yaw;
    // The layer choice is engine-wide, so the former setting is restored right after the creation.
    const bool was = engine->set_figure_layer(!own_layer_);
    CEffect* made = engine->CreateEffectById(start_);
    engine->set_figure_layer(was);
    // Cleared even when creation fails, so a failed start is not repeated every frame but only
    // after the figure was hidden.
    start_.number = 0;
    if (made == nullptr) return;
    if (!engine->registered(made)) engine->RegisterEffect(made, kReuseFreeSlot);
    engine->set_flags(made, engine->flags(made) | effect_engine_i::kKept);
    effect_ = made;
    serial_ = engine->serial(made);
    engine->set_position(made, start_.position);
    engine->set_parameter(made, start_.scale);
}

void effect_t::release() {
    // Forgets the pointer first, so that a second release() does nothing.
    CEffect* held = std::exchange(effect_, nullptr);
    effect_engine_i* engine = effect_engine();
    // The engine's clear-all may have deleted the effect meanwhile.
    if (held == nullptr || engine == nullptr || !engine->alive(held, serial_)) return;
    // A registered effect has to leave the engine's list before it is destroyed.
    if (engine->registered(held)) {
        engine->Unregister(held);
        if ((engine->flags(held) & effect_engine_i::kKept) == 0) return;
    }
    engine->destroy(held);
}

}  // namespace vessik::puppet

namespace vessik {

std::shared_ptr<puppet_t> puppet_t::make_effect(core::scene_3d_t* scene, std::int32_t number,
                                                std::uint8_t flag, std::int32_t value, float scale,
                                                float first, float second, bool detached) {
    auto part = std::make_unique<puppet::effect_t>(number, flag != 0, value, first, second);
    return wrap(std::make_shared<puppet::implement_t>(scene, number, scale, std::move(part)),
                detached);
}

}  // namespace vessik
