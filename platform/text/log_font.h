// A font description in the layout of the Windows LOGFONTA record, which the
// system stores in settings and presets and passes to the text layer.
#pragma once

#include <cstdint>

namespace text {

struct LogFontA {
    std::int32_t height = 0;  // negative: character (em) height; positive: cell height; pixels
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;  // 400 regular, 700 bold
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strike_out = 0;
    std::uint8_t char_set = 0;
    std::uint8_t out_precision = 0;
    std::uint8_t clip_precision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitch_and_family = 0;
    char face_name[32] = {};  // code page 932, zero-terminated
};

inline constexpr std::uint8_t kCharsetAnsi = 0;
inline constexpr std::uint8_t kCharsetShiftJis = 128;
inline constexpr std::uint8_t kQualityNonAntialiased = 3;
inline constexpr std::uint8_t kQualityAntialiased = 4;
inline constexpr std::uint8_t kPitchDefault = 0;
inline constexpr std::uint8_t kPitchFixed = 1;
inline constexpr std::uint8_t kPitchVariable = 2;
inline constexpr std::int32_t kWeightRegular = 400;
inline constexpr std::int32_t kWeightBold = 700;

}  // namespace text
