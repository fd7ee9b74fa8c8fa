// The effect engine as the figures' effect parts reach it: effects started
// by number, the figure-layer switch, registration, the kept flag and the
// alive test by serial number. Registered at start-up.
#pragma once

#include "figure/figure_services.h"

class figure_effect_engine_t : public vessik::puppet::effect_engine_i {
public:
    // The record's first value is handed on as the request's value (float
    // bits), the second as its height; the angle is the yaw.
    CEffect* CreateEffectById(const vessik::puppet::effect_start_t& start) override;
    bool set_figure_layer(bool on) override;
    void RegisterEffect(CEffect* effect, std::int32_t mode) override;
    bool registered(const CEffect* effect) const override;
    void Unregister(CEffect* effect) override;
    std::uint32_t flags(const CEffect* effect) const override;
    void set_flags(CEffect* effect, std::uint32_t flags) override;
    // The low 32 bits of the effect's serial number.
    std::uint32_t serial(const CEffect* effect) const override;
    bool alive(const CEffect* effect, std::uint32_t serial) const override;
    void destroy(CEffect* effect) override;
    void set_position(CEffect* effect, const gpu::Vector3& position) override;
    void set_parameter(CEffect* effect, float value) override;
};

// The one instance, for the start-up wiring.
figure_effect_engine_t& figure_effect_engine();
