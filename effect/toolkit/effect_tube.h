// The tube models hit effects build: a cylinder turned onto an axis with its
// texture, and the colour rings running along it.
#pragma once

#include <array>
#include <cstdint>

#include "effect/toolkit/effect_model.h"

// A tube of `segments` sides on `layer`, lying across `axis`; null (and
// nothing left) when its mesh cannot be made.
CEffectModel* NewEffectTube(double life, const SEffectModelParam& param, std::int32_t layer,
                            std::uint32_t segments, float topRadius, float bottomRadius,
                            const char* texture, const std::array<float, 3>& axis);

// Colours the tube's rings from `from` to `to` along it and sets its ends'
// alphas.
void SetTubeRings(CEffectModel& model, const std::array<float, 4>& from,
                  const std::array<float, 4>& to, std::uint32_t topAlpha,
                  std::uint32_t bottomAlpha);
