/*
 * Raises upper-cut pillars together with an enchant aura, smoke or a combo burst. The two enchant
 * rows return the aura alone; their pillars are not handed back. VariantUpperEnchantRow also
 * switches the global g_effectHold, which makes its order of construction matter.
 */
#include "effect/table/upper_rows.h"

#include "effect/hits/combo_burst.h"
#include "effect/marks/enchant.h"
#include "effect/toolkit/smoke_effects.h"

namespace effect_rows {

CEffect* RainbowUpperEnchantRow(const EffectRequest& r) {
    if (ValueOf(r) == 0)
        new efEffect::CUpper(r.position.data(), r.scale, 0xc8000000, r.height, true, 5);
    return new efEffect::CEffectEnchant(r.position.data(), r.height * r.scale, 0x64000000);
}

CEffect* TwinUpperSmokeRow(const EffectRequest& r) {
    new efEffect::CUpper(r.position.data(), r.scale, 0xc8c83232, 1.0f, false, 5);
    new efEffect::CUpper(r.position.data(), r.scale, 0xc8c85032, 1.0f, true, 5);
    for (int i = 0; i < 2; ++i)
        SpawnSmokeEffect(r.position.data(), 0xa0f0f0f0, r.scale * 2, nullptr, 0.4);
    return nullptr;
}

CEffect* VariantUpperEnchantRow(const EffectRequest& r) {
    struct Colours {
        std::uint32_t a, b;
    };
    // The starting pair serves each variant without a case of its own, such as 0 or 2.
    Colours c{0xc832c832, 0x78145014};
    switch (r.variant) {
        case 1:
            c = {0xc8c86432, 0x78c83232};
            break;
        case 4:
            c = {0xc8969632, 0x78502814};
            break;
        case 5:
            c = {0xc8643296, 0x7828143c};
            break;
        case 7:
            c = {0xc86464c8, 0x783232c8};
            break;
        default:
            break;
    }
    // Halves the top byte and keeps the colour: 0xc832c832 becomes 0x6432c832. Shifting by 25
    // drops the lowest alpha bit, so it cannot spill into the red byte.
    const std::uint32_t halved = (c.a & 0x00FFFFFFu) | ((c.a >> 25) << 24);
    // The combo and the pillar join the held group; the hold flag is
    // cleared afterwards, not restored.
    g_effectHold = 1;
    new efEffect::CCombo(r.position.data(), r.scale, halved, c.b, 1, 5);
    new efEffect::CUpper(r.position.data(), r.scale, c.a, r.scale / 3, true, 5);
    g_effectHold = 0;
    // Created after the flag is cleared, so the aura stays out of the held group.
    return new efEffect::CEffectEnchant(r.position.data(), r.scale, halved);
}

}  // namespace effect_rows
