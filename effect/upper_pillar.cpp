/*
 * Stores a copy of the start point and the drawing values, plays three sounds if asked, and
 * returns false from the first update, which ends the effect. SetPosition copies too, so a
 * caller's array may be short-lived.
 */
#include "effect/upper_pillar.h"

#include <algorithm>

#include "effect/sound_effect.h"

namespace efEffect {

CUpper::CUpper(const float* position_, float size_, std::uint32_t colour_, float speed_,
               bool playSounds, std::int32_t particleLayer_)
    : CEffect(16, /*updateMask=*/1, /*drawMask=*/1, 0, 5),
      size(size_),
      colour(colour_),
      speed(speed_ == 0 ? 1.0f : speed_),
      particleLayer(particleLayer_) {
    std::copy_n(position_, 3, position.begin());
    if (playSounds)
        for (const char* name : {"ef064", "ef109", "ef802"}) PlaySoundEffect(name, 100, 0);
}

void CUpper::SetPosition(const float* point) {
    std::copy_n(point, 3, position.begin());
}

bool CUpper::Update(double) {
    return false;
}

}  // namespace efEffect
