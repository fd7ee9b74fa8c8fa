// Sprite-animation file writer and its text description.
#include "tools/sprite_writer.h"

#include <sstream>

#include "platform/win/byte_writer.h"

namespace sprite_tools {
namespace {

// A text in a zero-filled field of `size` bytes.
void Field(win::ByteWriter& out, const std::string& text, std::size_t size) {
    out.Bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // The subtraction is unsigned, so the text must not be longer than the field. WriteSpriteFile
    // checks the names before it calls this, and its limits leave at least one zero after the
    // text.
    out.Zeros(size - text.size());
}

// Fills the unused slots where a frame has a fixed pair of points; as a point it would read x = y
// = 32767.
constexpr std::uint32_t kPointListEnd = 0x7FFF7FFF;

}  // namespace

// Checks the limits it can test up front, then writes the sections in file order: header, offset
// table (version 5), textures, points, parts, transforms, animation records, command texts. Values
// that depend on later positions are written as zeros and patched. Failures found midway simply
// drop the buffer, so the caller never gets a partial file.
std::optional<std::vector<std::uint8_t>> WriteSpriteFile(const SpriteFileDesc& desc) {
    static const char* const kMagics[] = {"SPA2", "SPA3", "SPA4", "SPA5",
                                          "SPX0", "SPX3", "SPX4", "SPX5"};
    bool known = false;
    for (const char* magic : kMagics) known = known || desc.magic == magic;
    if (!known) return std::nullopt;
    // The digit alone selects the layout, whichever prefix it follows: 0 and 2 have no points, 3
    // has two fixed slots per frame, 4 and 5 have counted lists, and 5 adds the offset table and
    // transforms. Indexing is valid because the magic has just matched a four-character entry.
    const char version = desc.magic[3];
    const bool has_points = version != '2' && version != '0';
    const bool counted = version == '4' || version == '5';
    const bool table = version == '5';
    if (desc.textures.size() > 32767 || desc.parts.size() > 32767 ||
        desc.animations.size() > 32767 || desc.frame_count < 0) {
        return std::nullopt;
    }
    for (const auto& texture : desc.textures) {
        // One byte less than the 252-byte field, so that a terminating zero remains; the 31 below
        // does the same for 32 bytes.
        if (texture.name.size() > 251) return std::nullopt;
    }
    for (const auto& animation : desc.animations) {
        if (animation.name.size() > 31) return std::nullopt;
    }

    win::ByteWriter out;
    out.Bytes(
        std::span(reinterpret_cast<const std::uint8_t*>(desc.magic.data()), desc.magic.size()));
    out.U16(static_cast<std::uint16_t>(desc.textures.size()));
    out.U16(static_cast<std::uint16_t>(desc.parts.size()));
    out.U16(static_cast<std::uint16_t>(desc.frame_count));
    out.U16(static_cast<std::uint16_t>(desc.animations.size()));
    std::uint32_t offsets[6] = {};
    if (table) {
        // Room for the six offsets, which are known only once the sections have been written.
        for (int i = 0; i < 6; ++i) out.U32(0);
    }

    offsets[1] = static_cast<std::uint32_t>(out.size());
    for (const auto& texture : desc.textures) {
        Field(out, texture.name, 252);
        out.U32(texture.blend);
    }
    offsets[2] = static_cast<std::uint32_t>(out.size());
    if (has_points) {
        for (int frame = 0; frame < desc.frame_count; ++frame) {
            // Being const, this has the same type as the list from the description, so the
            // conditional yields a reference and copies neither.
            const std::vector<std::uint32_t> none;
            const auto& points = static_cast<std::size_t>(frame) < desc.frame_points.size()
                                     ? desc.frame_points[frame]
                                     : none;
            if (counted) {
                out.U32(static_cast<std::uint32_t>(points.size()));
                for (std::uint32_t point : points) out.U32(point);
            } else {
                if (points.size() > 2) return std::nullopt;
                // One point p is written as p and the marker; an empty frame as two markers.
                out.U32(points.size() > 0 ? points[0] : kPointListEnd);
                out.U32(points.size() > 1 ? points[1] : kPointListEnd);
            }
        }
    }
    offsets[3] = static_cast<std::uint32_t>(out.size());
    for (const auto& part : desc.parts) {
        out.U16(part.texture);
        out.U16(part.frame);
        for (std::int16_t v :
             {part.source_x, part.source_y, part.width, part.height, part.x, part.y}) {
            // The cast keeps the bits, so -1 is written as 0xFFFF.
            out.U16(static_cast<std::uint16_t>(v));
        }
    }
    // Other versions leave the transforms out without an error. Without transforms a version 5
    // file has no count either, and slot 4 of the table stays 0.
    if (table && !desc.transforms.empty()) {
        offsets[4] = static_cast<std::uint32_t>(out.size());
        out.U32(static_cast<std::uint32_t>(desc.transforms.size()));
        for (const auto& transform : desc.transforms) {
            out.U16(transform.frame);
            out.U16(transform.index);
            for (float v : transform.rotation) out.F32(v);
            for (float v : transform.scale) out.F32(v);
        }
    }
    offsets[5] = static_cast<std::uint32_t>(out.size());
    std::vector<std::size_t> text_fields;
    for (const auto& animation : desc.animations) {
        Field(out, animation.name, 32);
        // Remembers where this record's text offset and length go; the texts follow after all the
        // records, so neither is known yet.
        text_fields.push_back(out.size());
        out.U16(0);
        out.U16(0);
    }
    for (std::size_t i = 0; i < desc.animations.size(); ++i) {
        const std::string& text = desc.animations[i].commands;
        const std::size_t at = out.size();
        // Offset and length are stored in 16 bits, and the offset counts from the start of the
        // file. With SPA4, one animation and nothing else, the text starts at 12 + 36 = 48.
        if (at + text.size() > 65535 || text.size() > 65535) return std::nullopt;
        out.Bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        out.PatchU16(text_fields[i], static_cast<std::uint16_t>(at));
        out.PatchU16(text_fields[i] + 2, static_cast<std::uint16_t>(text.size()));
    }
    if (table) {
        // The textures start right after the 12-byte header and the table, so this is the table's
        // own size: 36 - 12 = 24.
        offsets[0] = offsets[1] - 12;
        for (int i = 0; i < 6; ++i) out.PatchU32(12 + 4 * i, offsets[i]);
    }
    return out.Take();
}

// Handles each line by itself, so records of different kinds may come in any order. It checks the
// syntax of the lines, while the magic, name lengths and counts are left to WriteSpriteFile.
std::optional<SpriteFileDesc> ParseSpriteDescription(std::string_view text, std::string& error) {
    SpriteFileDesc desc;
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // The tool reads its input in binary mode, so lines ending in CR LF still carry the CR
        // here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string keyword;
        if (!(in >> keyword) || keyword[0] == '#') continue;
        bool ok = true;
        if (keyword == "magic") {
            ok = static_cast<bool>(in >> desc.magic);
        } else if (keyword == "texture") {
            TextureRecord texture;
            ok = static_cast<bool>(in >> texture.name);
            // The blend is optional: a missing or unreadable number counts as 0, not as an error.
            if (ok && !(in >> texture.blend)) texture.blend = 0;
            desc.textures.push_back(texture);
        } else if (keyword == "frames") {
            ok = static_cast<bool>(in >> desc.frame_count);
        } else if (keyword == "points") {
            int frame = -1;
            // The range is checked before the frame is used as a size and an index below.
            ok = (in >> frame) && frame >= 0 && frame < 32768;
            if (ok) {
                // The list grows as needed, so points may precede the frames line, and a second
                // line for the same frame adds to the first. Points at or past the frame count are
                // not written.
                if (desc.frame_points.size() <= static_cast<std::size_t>(frame)) {
                    desc.frame_points.resize(frame + 1);
                }
                std::string pair;
                while (ok && in >> pair) {
                    int x = 0, y = 0;
                    char comma = 0;
                    std::istringstream p(pair);
                    ok = (p >> x >> comma >> y) && comma == ',';
                    // Going through 16 bits keeps a negative x out of the high half: -1,2 becomes
                    // 0x0002FFFF.
                    desc.frame_points[frame].push_back(static_cast<std::uint16_t>(x) |
                                                       (static_cast<std::uint32_t>(y) << 16));
                }
            }
        } else if (keyword == "part") {
            int v[8];
            // After the first failure the remaining values are not read and stay unset, hence the
            // test before they are used.
            for (int& value : v) ok = ok && (in >> value);
            if (ok) {
                desc.parts.push_back(
                    {static_cast<std::uint16_t>(v[0]), static_cast<std::uint16_t>(v[1]),
                     static_cast<std::int16_t>(v[2]), static_cast<std::int16_t>(v[3]),
                     static_cast<std::int16_t>(v[4]), static_cast<std::int16_t>(v[5]),
                     static_cast<std::int16_t>(v[6]), static_cast<std::int16_t>(v[7])});
            }
        } else if (keyword == "transform") {
            TransformRecord transform;
            ok = static_cast<bool>(in >> transform.frame >> transform.index);
            for (float& value : transform.rotation) ok = ok && (in >> value);
            for (float& value : transform.scale) ok = ok && (in >> value);
            desc.transforms.push_back(transform);
        } else if (keyword == "anim") {
            AnimationRecord animation;
            ok = static_cast<bool>(in >> animation.name);
            // Takes the rest of the line with its inner and trailing spaces; the spaces before the
            // commands are trimmed next. A name alone gives an empty command text.
            std::getline(in, animation.commands);
            const std::size_t start = animation.commands.find_first_not_of(' ');
            animation.commands =
                start == std::string::npos ? std::string() : animation.commands.substr(start);
            desc.animations.push_back(animation);
        } else {
            ok = false;
        }
        // All the branches report through here, so a half-read record already added to the
        // description is discarded with it.
        if (!ok) {
            error = "line " + std::to_string(number) + ": " + line;
            return std::nullopt;
        }
    }
    return desc;
}

}  // namespace sprite_tools
