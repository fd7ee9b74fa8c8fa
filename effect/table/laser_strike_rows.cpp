/*
 * Starts strikes, a laser, a curse, music notes, a swirl and a talisman from the request's
 * position and scale. Most rows make one spawn and may add sounds or flashes beside it; the music
 * note row instead works out a random place and picks its picture before spawning. The rows keep
 * nothing between calls and return null.
 */
#include "effect/table/laser_strike_rows.h"

#include <cmath>

#include "core/random_uniform_int.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/wixle_strike.h"
#include "effect/spells/last_curse.h"
#include "effect/spells/music_notes.h"
#include "effect/thunder_shots/laser.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"

namespace {

constexpr float kPi = 3.14159265f;

}  // namespace

CEffect* effect_rows::TubeStrikeRow(const EffectRequest& r) {
    SpawnTubeStrike(r.position.data(), r.scale);
    return nullptr;
}

CEffect* effect_rows::WixleStrikeRow(const EffectRequest& r) {
    new efEffect::CWixleStrike(r.position.data(), r.scale, r.scale / 7, r.angles[0] + kPi);
    // Played even when the model is missing; the strike then ends at once.
    PlaySoundEffect("ef70z", 100, 0);
    return nullptr;
}

CEffect* effect_rows::LaserRow(const EffectRequest& r) {
    for (const char* sound : {"ef925b", "ef077c", "ef048", "ef082", "ef810"})
        PlaySoundEffect(sound, 100, 0);
    SpawnShineFlash(r.position.data(), 0xc86432, 3 * r.scale, 0xc83232, 2.0, 0);
    new efEffect::CLaser(r.position.data(), r.angles[0], 200, r.scale, 2.0);
    return nullptr;
}

CEffect* effect_rows::LastCurseRow(const EffectRequest& r) {
    new efEffect::CLastCurse(r.position.data(), r.scale / 10);
    PlaySoundEffect("ef075", 100, 0);
    PlaySoundEffect("ef104", 100, 0);
    return nullptr;
}

CEffect* effect_rows::TubeStrikeFlashRow(const EffectRequest& r) {
    const float* p = r.position.data();
    SpawnTubeStrike(p, r.scale);
    SpawnPrimitivePuff("circle_11", p, 0.4, 2 * r.scale, 0x64c86432, nullptr);
    // This repeats the puff above with its time set back 0.08 s, which makes a double pulse. The
    // null test covers a spawner that gives no puff.
    if (CBillboard* late =
            SpawnPrimitivePuff("circle_11", p, 0.4, 2 * r.scale, 0x64c86432, nullptr))
        late->time = -0.08;
    SpawnPrimitivePuff("circle_04", p, 0.4, 4 * r.scale, 0x64ffffff, nullptr);
    return nullptr;
}

CEffect* effect_rows::MusicNoteRow(const EffectRequest& r) {
    using particle_recipe::U;
    const float s = r.scale;
    const float phi = 2 * kPi * U();
    const float c = std::cos(phi);
    // The sine is folded to the negative side and pushed out by 0.1, so this lies between -1.1 and
    // -0.1. With a positive scale the note thus never lands on the +z side of the position.
    const float e = -std::fabs(std::sin(phi)) - 0.1f;
    // For evenly spread draws, the square root spreads notes evenly over the area instead of
    // crowding them at the centre. With s = 5, a draw of 0.25 gives d = 2 * 5 * 0.5 = 5; at phi =
    // pi / 2 the z offset is then -1.1 * 5 = -5.5.
    const float d = 2 * s * std::sqrt(U());
    const float rise = (1 + U()) * s;
    const float at[3] = {r.position[0] + c * d, r.position[1] + rise, r.position[2] + e * d};
    // Truncation goes towards 0, so -0.5 still picks cell 0 and only -1 or less asks for a random
    // cell. The remainder by 12 brings the wide random draw down to 0 to 11.
    auto index = static_cast<std::int32_t>(std::trunc(ValueOf(r)));
    if (index < 0) index = vessik::core::random_uniform_int({0, 0x7fffffff}) % 12;
    SpawnMusicNote(at, index, s);
    return nullptr;
}

CEffect* effect_rows::SwirlBurstRow(const EffectRequest& r) {
    SpawnSwirlBurstAndSound(r.position.data(), r.scale);
    return nullptr;
}

CEffect* effect_rows::ShikigamiRow(const EffectRequest& r) {
    SpawnShikigami(r.position.data(), r.scale);
    return nullptr;
}
