// Writing cursor tables and reading their text description.
#include "tools/cursor_table_writer.h"

#include <cstring>

#include "platform/win/byte_order.h"
#include "tools/code_page_932_text.h"
#include "tools/recipe_lines.h"

namespace tools {
namespace {

constexpr std::size_t kDisplayNameSize = 64;
constexpr std::size_t kPictureNameSize = 32;
// Each part starts where the one before it ends: 64 + 32 = 96 for the cell size, 96 + 8 = 104 for
// the hot spots, 104 + 16 * 8 = 232 for the animations, and 232 + 16 * 8 = 360, the record size.
// Changing one size means moving all that follows.
constexpr std::size_t kPictureNameAt = 64;
constexpr std::size_t kCellSizeAt = 96;
constexpr std::size_t kHotSpotsAt = 104;
constexpr std::size_t kAnimationsAt = 232;

// Positive sizes up to this bound; hot spots and counts within it too.
constexpr std::int32_t kLimit = 4096;

}  // namespace

std::optional<std::vector<std::uint8_t>> WriteCursorTable(
    const std::vector<CursorImageRecord>& images) {
    // The zero fill supplies the names' terminators and padding, as only their own bytes are
    // copied in.
    std::vector<std::uint8_t> out(images.size() * kCursorRecordSize, 0);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const CursorImageRecord& image = images[i];
        // Equal is already too long, because one byte must remain for the terminating zero. The
        // check also bounds the two copies below, whatever the caller put into the records.
        if (image.display_name.size() >= kDisplayNameSize ||
            image.picture_name.size() >= kPictureNameSize) {
            return std::nullopt;
        }
        std::uint8_t* record = out.data() + i * kCursorRecordSize;
        std::memcpy(record, image.display_name.data(), image.display_name.size());
        std::memcpy(record + kPictureNameAt, image.picture_name.data(), image.picture_name.size());
        win::WriteLe32(record + kCellSizeAt, static_cast<std::uint32_t>(image.cell_width));
        win::WriteLe32(record + kCellSizeAt + 4, static_cast<std::uint32_t>(image.cell_height));
        for (std::size_t s = 0; s < kCursorStateCount; ++s) {
            const CursorStateRecord& state = image.states[s];
            // Hot spots and animations are two separate tables of 8-byte pairs, not one run of
            // 16-byte states. State 3 has its hot spot at 104 + 24 = 128 and its animation at 232
            // + 24 = 256.
            std::uint8_t* hot = record + kHotSpotsAt + 8 * s;
            std::uint8_t* animation = record + kAnimationsAt + 8 * s;
            // A negative hot spot keeps its two's complement bits, so -1 is written as FF FF FF
            // FF.
            win::WriteLe32(hot, static_cast<std::uint32_t>(state.hot_x));
            win::WriteLe32(hot + 4, static_cast<std::uint32_t>(state.hot_y));
            win::WriteLe32(animation, static_cast<std::uint32_t>(state.frame_count));
            win::WriteLe32(animation + 4, state.frame_interval_ms);
        }
    }
    return out;
}

std::optional<std::vector<CursorImageRecord>> ParseCursorTableDescription(std::string_view text,
                                                                          std::string& error) {
    std::vector<RecipeLine> lines;
    if (!SplitRecipe(text, &lines, error)) return std::nullopt;
    std::vector<CursorImageRecord> images;
    // Sets `error` and hands back std::nullopt, so that a bad line can be refused in a single
    // return statement.
    const auto fail = [&](const RecipeLine& line, std::string_view message) {
        error = RecipeError(line, message);
        return std::nullopt;
    };
    // The line's words from the second on as integers within the limit.
    const auto integers = [](const RecipeLine& line, std::size_t first) {
        std::vector<std::int32_t> values;
        for (std::size_t i = first; i < line.words.size(); ++i) {
            const auto value = ParseRecipeInteger(line.words[i]);
            // One bad word discards the whole list, and the empty result then fails the callers'
            // checks on the count. Bad words need no message of their own this way.
            if (!value || *value < -kLimit || *value > kLimit) return std::vector<std::int32_t>();
            values.push_back(*value);
        }
        return values;
    };
    for (const RecipeLine& line : lines) {
        const std::string& command = line.words[0];
        if (command == "image") {
            // Words 3 and 4 are the width and height. On a shorter line the loop does not run and
            // the size check refuses the line.
            const std::vector<std::int32_t> size = integers(line, 3);
            if (line.words.size() != 5 || size.size() != 2 || size[0] <= 0 || size[1] <= 0) {
                return fail(line, "expected image <display name> <picture> <width> <height>");
            }
            CursorImageRecord image;
            if (!Utf8ToCodePage932(line.words[1], &image.display_name) ||
                image.display_name.size() >= kDisplayNameSize) {
                return fail(line, "the display name does not fit 63 bytes of code page 932");
            }
            // Stored as the bytes stand in the description, without the conversion the display
            // name gets.
            image.picture_name = line.words[2];
            if (image.picture_name.size() >= kPictureNameSize) {
                return fail(line, "the picture name is longer than 31 bytes");
            }
            image.cell_width = size[0];
            image.cell_height = size[1];
            images.push_back(std::move(image));
        } else if (command == "state") {
            const std::vector<std::int32_t> v = integers(line, 1);
            // A line of 4 words must give 3 integers and one of 6 must give 5; fewer means that a
            // word was refused. After this v[0] to v[2] exist.
            if ((line.words.size() != 4 && line.words.size() != 6) ||
                v.size() + 1 != line.words.size()) {
                return fail(line, "expected state <index> <hot x> <hot y> [<frames> <interval>]");
            }
            if (images.empty()) return fail(line, "a state before any image");
            if (v[0] < 0 || v[0] >= static_cast<std::int32_t>(kCursorStateCount)) {
                return fail(line, "the state index is not 0 to 15");
            }
            // Five values are the index, the hot spot's x and y, the frame count and the interval.
            const bool animated = v.size() == 5;
            if (animated && (v[3] < 1 || v[4] < 0)) {
                return fail(line, "expected at least one frame and an interval of 0 or more");
            }
            // Replaces the whole state, so a second line for the same index wins. Without
            // animation values the state gets 1 frame and interval 0, whereas a state never listed
            // keeps a frame count of 0.
            images.back().states[v[0]] = {v[1], v[2], animated ? v[3] : 1,
                                          animated ? static_cast<std::uint32_t>(v[4]) : 0u};
        } else {
            return fail(line, "unknown command " + command);
        }
    }
    return images;
}

}  // namespace tools
