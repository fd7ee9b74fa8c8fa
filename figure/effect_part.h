// The effect part: a figure that is a running numbered effect of the effect
// engine. The effect starts on the first visible placement, follows the
// figure's position and scale, and is released while the figure is
// invisible (restarting when it shows again). The engine advances and draws
// it; the part has no motions and draws nothing.
#pragma once

#include <cstdint>

#include "figure/figure_services.h"
#include "figure/holder.h"

namespace vessik::puppet {

class effect_t final : public holder_t {
public:
    // `own_layer`: the effect keeps its own draw layer instead of the
    // figures' layer 2.
    effect_t(std::int32_t number, bool own_layer, std::int32_t variant, float first, float second);
    ~effect_t() override;

    bool play(const std::string&, bool) override { return false; }
    bool play_from(const std::string&, double) override { return false; }
    bool play_times(const std::string&, double, std::int32_t) override { return false; }
    // The colour's alpha byte decides: 0x10 or less releases the effect,
    // more keeps it placed or starts it.
    void place(const render::view_record_t* pass, const gpu::Vector3& position,
               const gpu::Vector3& scale, float tilt, float tilt_pivot, float extra,
               std::uint32_t colour) override;
    void draw(const render_callback_param_t&, std::uint32_t, render_param_t&) override {}

    // The running effect, or null.
    CEffect* effect() const { return effect_; }

private:
    void release();

    effect_start_t start_;  // number 0 while an effect runs
    std::int32_t number_;
    CEffect* effect_ = nullptr;
    std::uint32_t serial_ = 0;  // of `effect_`, for the engine's alive test
    bool own_layer_;
};

}  // namespace vessik::puppet
