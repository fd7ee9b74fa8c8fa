// The message font: the font description the scenario's message text is
// drawn with, made from the stored "MessageFont" record and the vertical
// offset of its face, and handed to the text renderer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/text/log_font.h"

// Bytes of a stored LOGFONTA record.
inline constexpr std::uint32_t kLogFontBytes = 60;

// Face classes: a known Japanese face at the default weight, an unknown face
// at the default weight, any face at another weight. The class becomes the
// flags of the renderer's font description: a known face keeps the
// single-byte atlas, an unknown one takes its pitch from the face, another
// weight is drawn proportionally without the atlas.
inline constexpr std::uint32_t kFaceClassKnown = 0;
inline constexpr std::uint32_t kFaceClassUnknown = 4;
inline constexpr std::uint32_t kFaceClassOtherWeight = 3;

struct message_font_t {
    text::LogFontA log_font;
    float offset_factor = 0;  // the face's vertical text offset, in font sizes
    std::uint32_t face_class = kFaceClassKnown;
};

// A LOGFONTA from the first 60 bytes of `bytes` (fields little-endian, the
// face name always ends in a zero); nothing when fewer bytes are given.
std::optional<text::LogFontA> ParseLogFontA(std::span<const std::uint8_t> bytes);

// The 60 bytes of a stored LOGFONTA (fields little-endian).
std::array<std::uint8_t, kLogFontBytes> SerializeLogFontA(const text::LogFontA& font);

// The message font from the stored record: with fewer than 60 bytes the
// default record; otherwise the stored font without height and width, with
// its face class against the default record. Either way the offset factor is
// the one `offset_of` gives for the face (the default record's own when
// `offset_of` is empty).
message_font_t MakeMessageFont(std::span<const std::uint8_t> stored,
                               const message_font_t& default_record,
                               const std::function<float(const char* face)>& offset_of);

// Reads "MessageFont", makes the message font against `default_record` (the
// font presets' default message font; face offsets from the registry first,
// then the built-in table), hands it to the scenario player and returns it
// for the text renderer.
message_font_t load_message_font(const message_font_t& default_record);

// The font presets' default message font, which start-up hands over once the
// presets are built; until then a record with the default weight and no face.
void set_default_message_font(const message_font_t& record);
const message_font_t& default_message_font();
// load_message_font against the default message font.
message_font_t load_message_font();
