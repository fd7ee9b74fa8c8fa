// The dungeon record's random streams that the actions draw their yes/no
// answers from: the capture stream, the two hit streams (the second for a
// target whose record selects it) and the stream of the actions' plain
// chance test. Taking a stream marks the dungeon record changed first, so
// the next save writes the advanced state. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/random_engine.h"

namespace vessik::battle::logic {

inline constexpr std::size_t kCaptureStream = 6;
inline constexpr std::size_t kFirstHitStream = 9;
inline constexpr std::size_t kSecondHitStream = 10;
inline constexpr std::size_t kChanceStream = 11;

// Stream `n` of the dungeon record, which is marked changed.
Xorshift::xorshift_t<32>& action_stream(std::size_t n);
// The first hit stream for selector 0, the second for any other.
Xorshift::xorshift_t<32>& hit_stream(std::int32_t selector);

// The actions' chance test: false without touching the record when p <= 0;
// else the record is marked changed and the chance stream answers (true
// without a draw when p >= 1, else p > u for one uniform real u).
bool chance(double p);

}  // namespace vessik::battle::logic
