// Writer of the cursor table "mainCursor.dat": one 360-byte little-endian
// record per cursor image, no header. A record holds the display name (64
// bytes, zero-terminated), the picture name of the cursor sheet (32 bytes;
// "*" for the Windows arrow), the cell width and height, then for each of 16
// cursor states its hot spot (x, y) and its animation (frame count, frame
// interval in milliseconds). The sheet has one column per state and one row
// per animation frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

inline constexpr std::size_t kCursorRecordSize = 360;
inline constexpr std::size_t kCursorStateCount = 16;

struct CursorStateRecord {
    std::int32_t hot_x = 0;
    std::int32_t hot_y = 0;
    std::int32_t frame_count = 0;
    std::uint32_t frame_interval_ms = 0;
};

struct CursorImageRecord {
    std::string display_name;  // code page 932, at most 63 bytes
    std::string picture_name;  // at most 31 bytes
    std::int32_t cell_width = 0;
    std::int32_t cell_height = 0;
    std::array<CursorStateRecord, kCursorStateCount> states{};
};

// The table's bytes, or nothing when a name does not fit its field.
std::optional<std::vector<std::uint8_t>> WriteCursorTable(
    const std::vector<CursorImageRecord>& images);

// Reads the text description (see tools/recipe_lines.h), in table order:
//   image <display name> <picture> <cell width> <cell height>
//   state <0 to 15> <hot x> <hot y> [<frame count> <frame interval ms>]
// A state line belongs to the image above it; a state without animation
// values has one frame, and states not listed are all zero. Display names
// are UTF-8 (quoted when they hold blanks) and stored in code page 932.
// Sets `error` to the first bad line and returns nothing.
std::optional<std::vector<CursorImageRecord>> ParseCursorTableDescription(std::string_view text,
                                                                          std::string& error);

}  // namespace tools
