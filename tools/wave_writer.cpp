// Writing 16-bit mono wave files.
#include "tools/wave_writer.h"

#include <cstring>

#include "platform/win/byte_order.h"

namespace tools {

// Builds a whole wave file in memory: a 44-byte header written at fixed offsets, then the samples
// in little-endian order. Empty input gives just the header.
std::vector<std::uint8_t> EncodeWave(std::uint32_t rate, std::span<const std::int16_t> samples) {
    constexpr std::uint16_t kPcm = 1;
    constexpr std::uint16_t kChannels = 1;
    constexpr std::uint16_t kBytesPerSample = 2;
    const auto data_size = static_cast<std::uint32_t>(samples.size() * kBytesPerSample);
    // Sized in full up front, because the writes below go through a raw pointer and never grow the
    // vector.
    std::vector<std::uint8_t> out(44 + data_size);
    std::uint8_t* p = out.data();
    std::memcpy(p, "RIFF", 4);
    // 36 is the 44-byte header less the 8 bytes that this size leaves out.
    win::WriteLe32(p + 4, 36 + data_size);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    win::WriteLe32(p + 16, 16);
    win::WriteLe16(p + 20, kPcm);
    win::WriteLe16(p + 22, kChannels);
    win::WriteLe32(p + 24, rate);
    win::WriteLe32(p + 28, rate * kChannels * kBytesPerSample);
    win::WriteLe16(p + 32, kChannels * kBytesPerSample);
    win::WriteLe16(p + 34, 8 * kBytesPerSample);
    std::memcpy(p + 36, "data", 4);
    win::WriteLe32(p + 40, data_size);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        win::WriteLe16(p + 44 + 2 * i, static_cast<std::uint16_t>(samples[i]));
    }
    return out;
}

}  // namespace tools
