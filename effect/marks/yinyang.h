// The yin-yang aura: a slowly turning emblem on the ground with rings,
// streaks and motes that alternate between a dark kind (layer 6, stronger
// alpha) and a light kind (layer 5, weaker alpha). It never ends by itself;
// its holder removes it.
#pragma once

#include <cstdint>

#include "effect/engine/effect_class_kit.h"

namespace efEffect {

class CYinyang final : public CPointEffect {
public:
    // Layer 16, registered at once.
    CYinyang(const float* position, float size);
    bool Update(double dt) override;

    float size;
    std::uint8_t ringToggle = 0;
    std::uint8_t streakToggle = 0;
    std::uint8_t moteToggle = 0;

private:
    void Emblem(float angle);
    void Ring();
    void Streak();
    void Mote();
};

}  // namespace efEffect

efEffect::CYinyang* SpawnYinyang(const float* position, float size);
