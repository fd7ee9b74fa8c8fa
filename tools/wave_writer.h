// Wave files of 16-bit mono PCM with the canonical 44-byte header (RIFF,
// a 16-byte "fmt " chunk, then "data"), the form the game's sound loader reads.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tools {

std::vector<std::uint8_t> EncodeWave(std::uint32_t rate, std::span<const std::int16_t> samples);

}  // namespace tools
