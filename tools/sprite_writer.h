// Writer of sprite-animation files in every version (SPA2-SPA5, SPX0,
// SPX3-SPX5), for test fixtures and the sample content, and a reader of the
// small text description that the sprite tool turns into a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sprite_tools {

struct TextureRecord {
    std::string name;  // relative to the sprite file's folder, at most 251 bytes
    std::uint32_t blend = 0;
};

struct PartRecord {
    std::uint16_t texture = 0;
    std::uint16_t frame = 0;
    std::int16_t source_x = 0, source_y = 0, width = 0, height = 0;
    std::int16_t x = 0, y = 0;
};

struct TransformRecord {
    std::uint16_t frame = 0;
    std::uint16_t index = 0;  // among the parts of that frame
    float rotation[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
};

struct AnimationRecord {
    std::string name;  // at most 31 bytes
    std::string commands;
};

struct SpriteFileDesc {
    std::string magic = "SPA4";
    std::vector<TextureRecord> textures;
    std::int16_t frame_count = 0;
    // Point values (x low 16 bits, y high 16 bits) per frame; missing frames
    // have none. Versions 3 keep at most two per frame.
    std::vector<std::vector<std::uint32_t>> frame_points;
    std::vector<PartRecord> parts;
    std::vector<TransformRecord> transforms;  // versions 5 only
    std::vector<AnimationRecord> animations;
};

// The file's bytes, or nothing when the description does not fit the format
// (unknown magic, names too long, counts over 32767, command texts past the
// first 65,536 bytes).
std::optional<std::vector<std::uint8_t>> WriteSpriteFile(const SpriteFileDesc& desc);

// Reads the text description, one record per line ('#' starts a comment):
//   magic SPA4
//   texture <name> [blend]
//   frames <count>
//   points <frame> <x>,<y> ...
//   part <texture> <frame> <source x> <source y> <width> <height> <x> <y>
//   transform <frame> <index> <rx> <ry> <rz> <sx> <sy> <sz>
//   anim <name> <command text to the end of the line>
// Sets `error` to the first bad line and returns nothing.
std::optional<SpriteFileDesc> ParseSpriteDescription(std::string_view text, std::string& error);

}  // namespace sprite_tools
