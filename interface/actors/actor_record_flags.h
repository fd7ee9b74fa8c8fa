// The flag bits of an actor's "btActor" record, and the placement setting
// every actor gives its figure.
#pragma once

#include <cstdint>

namespace vessik::Interface {

// The actor floats.
inline constexpr std::uint8_t kActorFloats = 0x04;
// The actor's facing is fixed: a random turn at creation that no facing
// command (nor a hug) changes.
inline constexpr std::uint8_t kActorFixedFacing = 0x08;
// The actor shows no HP in its footer, and its marker is of type 3.
inline constexpr std::uint8_t kActorNoHp = 0x10;
// The auras the record starts its actor with: smoke (kind 1), the second
// smoke (kind 3) and the twinkle (kind 4).
inline constexpr std::uint8_t kRecordAuraSmoke = 0x01;
inline constexpr std::uint8_t kRecordAuraSmoke2 = 0x20;
inline constexpr std::uint8_t kRecordAuraTwinkle = 0x40;
// The actor takes no part in halts and aura warm-ups.
inline constexpr std::uint8_t kActorNoUnitFlag = 0x80;

// The figure setting every actor, and every hugger, gives its figure's
// placement.
inline constexpr float kActorPlaceExtra = 0.01f;

}  // namespace vessik::Interface
