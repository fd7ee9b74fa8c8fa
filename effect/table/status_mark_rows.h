// The dispatcher's rows of the status marks and their cure: bubbles, the
// blind mark, wind whirls, failed items, downers, webs, rings and cures.
// Several ranges of effect numbers use them.
#pragma once

#include <cstdint>

#include "effect/healing/cure_bad_status.h"
#include "effect/marks/downer_marks.h"
#include "effect/table/effect_rows.h"

namespace effect_rows {

CEffect* WhiteCureRow(const EffectRequest& r);
CEffect* FallingLightCureRow(const EffectRequest& r);
CEffect* GreenBubbleBurstRow(const EffectRequest& r);
// A whirl 1.1 x the scale + 3.3 high.
CEffect* WindVortexRow(const EffectRequest& r);
// A failed item's smoke in the colour, at a third of the scale.
template <std::uint32_t kSmokeColour>
CEffect* FailItemRow(const EffectRequest& r) {
    new efEffect::CBatFailItem(r.position.data(), r.scale / 3, /*rise=*/0.8f, kSmokeColour);
    return nullptr;
}
// A downer of the colour with the scale + 1 as its radius.
template <std::uint32_t kColour>
CEffect* DownerRow(const EffectRequest& r) {
    new efEffect::CDowner(r.position.data(), /*height=*/3.0f, r.scale + 1, kColour);
    return nullptr;
}
CEffect* RedDownerRow(const EffectRequest& r);
CEffect* OrangeDownerRow(const EffectRequest& r);
CEffect* DownerSparklesRow(const EffectRequest& r);
// A blue healing with the value as its column, then a white cure.
CEffect* HealingCureRow(const EffectRequest& r);
CEffect* SpiderWebsRow(const EffectRequest& r);
// Blue flashes, a large faint web and concentration lines round the webs.
CEffect* BindingWebsRow(const EffectRequest& r);
// 60 violet bubbles with the poison sounds.
CEffect* VioletBubbleBurstRow(const EffectRequest& r);
CEffect* BlindRow(const EffectRequest& r);
// A cure of the colour from a ball.
template <std::uint32_t kColour>
CEffect* CureRow(const EffectRequest& r) {
    new efEffect::CCureBadStatus(r.position.data(), r.scale, kColour, /*spread=*/1.0f);
    return nullptr;
}
CEffect* ConvergingRingsRow(const EffectRequest& r);
CEffect* ShrinkingRingsRow(const EffectRequest& r);
CEffect* PulsingRingsRow(const EffectRequest& r);

}  // namespace effect_rows
