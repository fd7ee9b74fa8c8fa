/*
 * Looks up an element's spawner and sound lists by number, strikes the centre, then repeats the
 * same spawner at mirrored points for higher levels. The six strike functions share one signature
 * so that a table can hold them; each turns the plain size into the proportions its effect needs
 * and passes the delay on to its parts. All strikes of a call are created together and the later
 * ones wait out their delay, so nothing has to be updated from here.
 */
#include "effect/hits/element_strikes.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/ice_wind_stone/crush.h"
#include "effect/ice_wind_stone/ice_spike_clusters.h"
#include "effect/ice_wind_stone/wind_effects.h"
#include "effect/spells/music_notes.h"
#include "effect/thunder_shots/thunder_grids.h"

namespace {

using StrikeSpawner = void (*)(const float*, float, double);

struct Sound {
    const char* name;
    std::int32_t volume;
};

// The spawner and the sounds at levels 2 and 3 of each kind, 1 to 7; kind
// 5 has none.
struct ElementKind {
    StrikeSpawner spawner;
    std::vector<Sound> second;
    std::vector<Sound> third;
};

// The row order is the kind number less one, so the empty fifth row must stay to keep 6 and 7 in
// place. Out-of-range kinds and the empty row both give null, which leaves callers one test. The
// table is static, so the returned pointer stays valid after the call.
const ElementKind* FindKind(std::int32_t kind) {
    static const ElementKind kKinds[7] = {
        {SpawnFireStrike, {{"ef704", 100}}, {{"ef703", 100}, {"ef077", 90}}},
        {SpawnSwirlStrike,
         {{"ef933", 100}},
         {{"ef060", 100}, {"ef061", 100}, {"ef082", 100}, {"ef077", 90}}},
        {SpawnWindStrike, {{"ef121", 100}}, {{"ef077", 90}}},
        {SpawnThunderStrike, {{"ef153", 100}, {"ef931", 100}, {"ef930b", 95}}, {{"ef803", 100}}},
        {nullptr, {}, {}},
        {SpawnRockStrike,
         {{"ef073", 100}, {"ef810", 100}, {"ef803", 100}, {"ef806", 100}},
         {{"ef077", 90}}},
        {SpawnIceStrike, {{"ef806", 100}, {"ef803", 100}}, {{"ef382", 90}}},
    };
    if (kind < 1 || kind > 7) return nullptr;
    const ElementKind& found = kKinds[kind - 1];
    return found.spawner != nullptr ? &found : nullptr;
}

void PlaySounds(const std::vector<Sound>& sounds) {
    for (const Sound& sound : sounds) PlaySoundEffect(sound.name, sound.volume, 0);
}

void PlaySoundsAfter(std::initializer_list<const char*> names, double delay) {
    for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

}  // namespace

void SpawnFireStrike(const float* p, float x, double d) {
    // The added 0.1 keeps the fire from vanishing at size 0. Size 5 gives c = 4.1, a ball size of
    // about 0.59 and a hop of 12.3.
    const float c = 0.8f * x + 0.1f;
    auto* fire = new efEffect::CFire(p, /*smokeSize=*/c, /*ringSize=*/c, /*ballSize=*/c / 7,
                                     /*hopHeight=*/3 * c, /*ballCount=*/10, 0xA0C85032, 0xC8F0321F,
                                     /*highLayer=*/1, /*ballInterval=*/0.035, /*ballLife=*/1.4);
    fire->time = -d;
    PlaySoundsAfter({"ef063", "ef064"}, d);
}

void SpawnSwirlStrike(const float* p, float x, double d) {
    // Three bursts 0.09 s apart, each with its own sound at the same delay.
    for (int i = 0; i < 3; ++i) {
        SpawnSwirlBurst(p, x + 0.1f, d + 0.09 * i);
        PlaySoundEffect("ef105", 100, d + 0.09 * i);
    }
}

void SpawnWindStrike(const float* p, float x, double d) {
    new efEffect::CWindSonic(p, /*strong=*/true, /*alpha=*/0.6f, d, 1.1f * x + 0.3f);
    PlaySoundsAfter({"ef933", "ef810"}, d);
}

void SpawnThunderStrike(const float* p, float x, double d) {
    // Cell size and spacing both come from c, so the grid keeps its shape: size 5 gives cells of
    // 1.5 set 3 apart.
    const float c = 0.28f * x + 0.1f;
    SpawnThunderGrid(p, /*n=*/2, c, /*blue=*/0, /*diamond=*/1, /*ballFactor=*/1.0f,
                     /*spacing=*/2 * c, /*centreBallOnly=*/1, d);
    PlaySoundsAfter({"ef153", "ef931"}, d);
}

void SpawnRockStrike(const float* p, float x, double d) {
    SpawnCrushCross(p, 1.5f * x + 3, d);
    PlaySoundsAfter({"ef060", "ef061"}, d);
}

void SpawnIceStrike(const float* p, float x, double d) {
    const float c = 0.2f * x + 0.1f;
    SpawnIceSpikeCluster(p, 0.6f * c, 0.9f * c, /*tilt=*/0, /*lean=*/1.0f, /*radius=*/4 * c, d);
}

void SpawnElementStrike(const float* p, std::int32_t kind, float x, std::int32_t level) {
    const ElementKind* found = FindKind(kind);
    if (found == nullptr) return;
    found->spawner(p, x, 0.0);
    // The floor spreads small strikes out without enlarging them. At size 3 the steps lie 4, 8 and
    // 12 units out, with sizes 2.7, 2.4 and 2.1.
    const float e = std::max(4.0f, x);
    // Steps out along x: (distance in steps, size factor, delay).
    struct Step {
        float steps, factor;
        double delay;
    };
    // Mirrors one step to both sides of the centre, so level 2 makes five strikes in all and level
    // 3 seven.
    auto strikeBothSides = [&](const Step& step) {
        for (const float side : {1.0f, -1.0f}) {
            const float at[3] = {p[0] + side * step.steps * e, p[1], p[2]};
            found->spawner(at, step.factor * x, step.delay);
        }
    };
    if (level >= 2) {
        strikeBothSides({1, 0.9f, 0.18});
        strikeBothSides({2, 0.8f, 0.36});
    }
    if (level >= 3) strikeBothSides({3, 0.7f, 0.54});
    // Level 3 plays both lists. These sounds start at once, unlike those the outer strikes play
    // after their own delay.
    if (level >= 2) PlaySounds(found->second);
    if (level >= 3) PlaySounds(found->third);
}
