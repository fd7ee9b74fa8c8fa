// Font descriptions and the fixed font presets that menus, message windows,
// dialogs and the settings take their fonts from, with the choice among
// installed faces.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/log_font.h"

// Flags of a font description.
inline constexpr std::uint32_t kFontNoAtlas = 0x1;
inline constexpr std::uint32_t kFontProportional = 0x2;
inline constexpr std::uint32_t kFontPitchFromFace = 0x4;

// A LOGFONT with the baseline shift ratio and the font flags (68 bytes in
// the stored layout).
struct FontDescription {
    text::LogFontA log_font;
    float baseline_shift_ratio = 0;
    std::uint32_t flags = 0;
};

// Regular and bold antialiased, then regular and bold non-antialiased.
struct FontPreset {
    FontDescription regular;
    FontDescription bold;
    FontDescription regular_plain;
    FontDescription bold_plain;
};

// `plain_face` null: the non-antialiased descriptions use `face` too.
FontPreset CreateFontPreset(std::uint8_t char_set, std::uint8_t pitch_and_family,
                            float baseline_shift_ratio, std::uint32_t flags, const char* face,
                            const char* plain_face);

// The first face of the list, except the last, whose family is installed;
// else the last face, unchecked.
std::string PickInstalledFace(const std::vector<std::string>& faces);

// Replaces the installed-family check (tests); empty restores the text
// layer's.
void SetFontFamilyCheck(std::function<bool(std::string_view family)> check);

struct FontPresets {
    FontPreset latin;
    FontPreset default_gothic;
    FontPreset fixed_gothic;
    FontPreset proportional_gothic;
    FontPreset textbook;
};

// Builds the five presets once (start-up), choosing the installed faces.
void BuildFontPresets();
const FontPresets& GetFontPresets();

// The current default preset (initially the default gothic one) and the
// current message-font description (initially its regular description).
const FontPreset& DefaultFontPreset();
void SetDefaultFontPreset(const FontPreset& preset);
const FontDescription& MessageFontDescription();
void SetMessageFontDescription(const FontDescription& description);

void reset_font_presets_for_testing();
