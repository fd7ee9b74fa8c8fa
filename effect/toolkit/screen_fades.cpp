/*
 * Runs two timed effects, each of which lives for as long as its Update returns true. Both compare
 * the base class's time with their own durations and ignore the step passed in. The screen fade
 * also draws: Draw gets the present alpha from CurrentAlpha, which runs time / duration through
 * AlphaEnvelope::At, and fills the target between saving and restoring five device states.
 */
#include "effect/toolkit/screen_fades.h"

#include <algorithm>
#include <array>
#include <utility>

#include "graphics/device/d3d_application.h"

namespace efEffect {

namespace {

constexpr std::int32_t kScreenFadeLayer = 8;
constexpr std::int32_t kEffectClassLayer = 16;
constexpr std::int32_t kUpdateGroup = 1;
constexpr std::int32_t kDrawGroup = 1;
constexpr std::int32_t kReuseFreeSlot = 1;

gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

}  // namespace

// With fadeInEnd 0.25 and fadeOutStart 0.75, u = 0.875 gives 0.125 / 0.25 = 0.5. For u from 0 up,
// a fadeInEnd of 0 is never divided by, and the test of fadeOutStart against 1 keeps the last
// divisor above zero.
float AlphaEnvelope::At(float u) const {
    if (u < fadeInEnd) return u / fadeInEnd;
    if (u <= fadeOutStart) return 1.0f;
    if (fadeOutStart >= 1.0f) return 0.0f;
    return std::max(0.0f, (1.0f - u) / (1.0f - fadeOutStart));
}

CScreenFade::CScreenFade(std::uint32_t colour_, double duration_, float fadeInEnd,
                         float fadeOutStart)
    : CEffect(kScreenFadeLayer, kUpdateGroup, kDrawGroup, 0, kReuseFreeSlot),
      duration(duration_),
      colour(colour_),
      peakAlpha(static_cast<std::int32_t>(colour_ >> 24)),
      envelope{fadeInEnd, fadeOutStart} {}

CScreenFade* CScreenFade::Create(std::uint32_t colour, double duration, double fadeInEnd,
                                 double fadeOutStart) {
    return new CScreenFade(colour, duration, static_cast<float>(fadeInEnd),
                           static_cast<float>(fadeOutStart));
}

bool CScreenFade::Update(double) {
    return duration > time;
}

// A duration of 0 or less counts as run out (u = 1) and is never divided by. The cast drops the
// fraction: a peak of 255 at an envelope of 0.5 gives 127.
std::int32_t CScreenFade::CurrentAlpha() const {
    // In single precision, as the fractions are stored.
    const float u = duration > 0 ? static_cast<float>(time / duration) : 1.0f;
    return static_cast<std::int32_t>(static_cast<float>(peakAlpha) * envelope.At(u));
}

bool CScreenFade::Draw() {
    gpu::Device* device = Device();
    if (device == nullptr) return true;
    // Set in this order and put back in the reverse one; a state whose old
    // value could not be read stays as set.
    struct Saved {
        bool stage;
        std::uint32_t state, value, old = 0;
        bool read = false;
    };
    std::array<Saved, 5> states{{{true, gpu::kTssColorOp, gpu::kTopModulate},
                                 {false, gpu::kRsSrcBlend, gpu::kBlendSrcAlpha},
                                 {false, gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha},
                                 {false, gpu::kRsZEnable, 0},
                                 {false, gpu::kRsZWriteEnable, 0}}};
    for (Saved& s : states) {
        // The old value has to be read before the set below, or the restore would put back the
        // fade's own value.
        s.read = gpu::Succeeded(s.stage ? device->GetTextureStageState(0, s.state, &s.old)
                                        : device->GetRenderState(s.state, &s.old));
        if (s.stage)
            device->SetTextureStageState(0, s.state, s.value);
        else
            device->SetRenderState(s.state, s.value);
    }
    // Without the clamp, 256 would be shifted out to alpha 0 and -1 would turn into full alpha.
    const auto alpha = static_cast<std::uint32_t>(std::clamp(CurrentAlpha(), 0, 255));
    D3D_ColorFill(nullptr, (alpha << 24) | (colour & 0xFFFFFFu));
    for (auto s = states.rbegin(); s != states.rend(); ++s) {
        if (!s->read) continue;
        if (s->stage)
            device->SetTextureStageState(0, s->state, s->old);
        else
            device->SetRenderState(s->state, s->old);
    }
    return true;
}

CFieldFade::CFieldFade(double duration_, float target, double hold_)
    : CEffect(kEffectClassLayer, kUpdateGroup, kDrawGroup, 0, kReuseFreeSlot),
      duration(duration_),
      hold(hold_),
      targetValue(target) {}

CFieldFade* CFieldFade::Create(double duration, float target, double hold) {
    if (duration == 0 && hold == 0) return nullptr;
    return new CFieldFade(duration, target, hold);
}

// With hold 2 and duration 4, time 5 gives 3 / 4 and the effect goes on; it ends at time 6. A
// duration of 0 ends it as soon as the hold is over, before the division.
bool CFieldFade::Update(double) {
    if (time < hold) return true;
    if (duration == 0) return false;
    return std::min(1.0, (time - hold) / duration) < 1.0;
}

}  // namespace efEffect
