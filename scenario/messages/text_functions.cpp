// Script function bodies for the message text.
#include "scenario/messages/text_functions.h"

#include <algorithm>
#include <iterator>

#include "core/font_offsets.h"
#include "graphics/text/font_preset.h"
#include "scenario/layers/scene_draw.h"
#include "scenario/messages/message_face.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/global_words.h"
#include "script/script_hooks.h"

namespace scenario_functions {
namespace {

// Applies script calls to the current message window and to the scene's clear colour. text queues
// a string for the page, font replaces the window's font description and text colour, and name
// sets the speaker and clears what was drawn for the previous one. The window is looked up at the
// time of each call, so a script must select it first. Colours go through OpaqueColour.
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
// The renderer's flags for a face drawn like the selected font setting, and
// for any other.
constexpr std::uint32_t kFlagsLikeSetting = 4;
constexpr std::uint32_t kFlagsOther = 3;

std::uint32_t OpaqueColour(std::int32_t red, std::int32_t green, std::int32_t blue) {
    // Parts outside 0..255 wrap instead of being clamped: 256 gives 0 and -1 gives 255.
    const auto byte = [](std::int32_t v) { return static_cast<std::uint32_t>(v) & 0xFF; };
    return kOpaqueBlack | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

message_window_t& CurrentWindow() {
    return message_window(current_message_window());
}

}  // namespace

void text(const std::string& text) {
    CurrentWindow().pending_texts.push_back(text);
}

void font(const font_arguments_t& in) {
    const std::int32_t base = script_hooks::text_settings().base_font_size;
    // Truncated here and again after scaling: base 24 gives 26.4, so a cell of 26, and scale 1.5
    // then gives a height of 39.
    const std::int32_t cell = static_cast<std::int32_t>(base * 1.1);
    const auto height =
        static_cast<std::int32_t>(static_cast<float>(cell) * static_cast<float>(in.scale));

    message_window_t& window = CurrentWindow();
    const FontDescription& selected = DefaultFontPreset().regular;
    FontDescription description;
    if (in.face.empty()) {
        description = MessageFontDescription();
        window.font_follows_default = true;
    } else {
        description = selected;
        // One byte is held back for the terminating zero; a longer face name is cut.
        const std::size_t length =
            std::min(in.face.size(), sizeof(description.log_font.face_name) - 1);
        // The description was copied from the preset, so a shorter name would otherwise keep the
        // tail of the old one.
        std::fill(std::begin(description.log_font.face_name),
                  std::end(description.log_font.face_name), '\0');
        std::copy_n(in.face.data(), length, description.log_font.face_name);
        window.font_follows_default = false;
    }
    text::LogFontA& log_font = description.log_font;
    if (in.weight >= 0) log_font.weight = in.weight;
    log_font.height = height;
    log_font.italic = in.italic ? 1 : 0;
    log_font.underline = in.underline ? 1 : 0;
    log_font.strike_out = in.strikeout ? 1 : 0;
    // Looked up by the final face name, so it must follow the choice of face above.
    description.baseline_shift_ratio = font_baseline_adjust(log_font.face_name, true);
    // The weight must equal the preset's and the preset's two low flag bits must be clear; any
    // other case takes kFlagsOther.
    description.flags = log_font.weight == selected.log_font.weight && (selected.flags & 3) == 0
                            ? kFlagsLikeSetting
                            : kFlagsOther;
    window.font = description;
    window.text_colour = OpaqueColour(in.red, in.green, in.blue);
    // The windows' device fonts are made again from the new description.
    ReleaseMessageFonts();
}

void name(const std::string& name) {
    std::string shown;
    if (!name.empty() && name.front() == '#') {
        // Only the digits after "#" count; no digit is word 0.
        int number = 0;
        // "#12x" is word 12. The cap keeps a long run of digits from overflowing and still lies
        // outside the known words, so the name becomes empty.
        for (std::size_t at = 1; at < name.size() && name[at] >= '0' && name[at] <= '9'; ++at)
            number = std::min(number * 10 + (name[at] - '0'), 1000000);
        shown = GlobalWordText(number);
    } else if (name.empty() || name.front() != '*') {
        shown = name;
    }
    CurrentWindow().speaker_name = shown;
    if (message_text_layer(current_message_window()).texture != nullptr) {
        ClearMessageTextLayer(kOpaqueBlack);
        EndMessageTextLayer();
    }
    ShowFace(nullptr);
}

void setbgcolor(std::int32_t red, std::int32_t green, std::int32_t blue) {
    scene_background_colour() = OpaqueColour(red, green, blue);
}

}  // namespace scenario_functions
