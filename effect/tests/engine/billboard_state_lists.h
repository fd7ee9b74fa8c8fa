// Test support: render and stage states as the billboard tests' case tables
// write them, and the states most effects draw under.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/gpu/types.h"

namespace effect_testing {

// Stage 0 states in the case tables are offset by this.
constexpr std::uint32_t kStageBase = 0x10000;
using StateList = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The effects' usual states: the texture's alpha times the diffuse alpha,
// blended over the target without writing depth; then `more`, whose
// entries override those before them.
inline StateList Over(const StateList& more = {}) {
    using namespace gpu;
    StateList states{{kStageBase + kTssAlphaOp, kTopModulate},
                     {kStageBase + kTssAlphaArg1, kTaTexture},
                     {kStageBase + kTssAlphaArg2, kTaCurrent},
                     {kRsAlphaBlendEnable, 1},
                     {kRsSrcBlend, kBlendSrcAlpha},
                     {kRsDestBlend, kBlendInvSrcAlpha},
                     {kRsZWriteEnable, 0}};
    states.insert(states.end(), more.begin(), more.end());
    return states;
}

}  // namespace effect_testing
