// Font presets and installed-face choice.
#include "graphics/text/font_preset.h"

#include <cstring>

#include "platform/text/gdiplus.h"

namespace {

// The members keep their defaults until BuildFontPresets() fills them. The getters return
// references into this state, so a reference obtained earlier shows later changes.
struct PresetState {
    FontPresets presets;
    FontPreset default_preset;
    FontDescription message_font;
    std::function<bool(std::string_view)> family_check;
};

PresetState& State() {
    static PresetState state;
    return state;
}

FontDescription Description(std::uint8_t char_set, std::uint8_t pitch_and_family, float ratio,
                            std::uint32_t flags, const char* face, std::int32_t weight,
                            std::uint8_t quality) {
    FontDescription description;
    text::LogFontA& font = description.log_font;
    font.weight = weight;
    font.char_set = char_set;
    font.quality = quality;
    font.pitch_and_family = pitch_and_family;
    // At most the field's size less one is copied, so a longer face name is cut and cannot overrun
    // the array.
    std::strncpy(font.face_name, face, sizeof font.face_name - 1);
    description.baseline_shift_ratio = ratio;
    description.flags = flags;
    return description;
}

}  // namespace

FontPreset CreateFontPreset(std::uint8_t char_set, std::uint8_t pitch_and_family,
                            float baseline_shift_ratio, std::uint32_t flags, const char* face,
                            const char* plain_face) {
    if (plain_face == nullptr) plain_face = face;
    const auto make = [&](const char* name, std::int32_t weight, std::uint8_t quality) {
        return Description(char_set, pitch_and_family, baseline_shift_ratio, flags, name, weight,
                           quality);
    };
    // The four entries are matched to the fields of FontPreset by position, so this order must
    // follow the declaration.
    return {make(face, text::kWeightRegular, text::kQualityAntialiased),
            make(face, text::kWeightBold, text::kQualityAntialiased),
            make(plain_face, text::kWeightRegular, text::kQualityNonAntialiased),
            make(plain_face, text::kWeightBold, text::kQualityNonAntialiased)};
}

// Set the check before BuildFontPresets(): the presets store the face names already chosen, and a
// later change does not touch them.
void SetFontFamilyCheck(std::function<bool(std::string_view)> check) {
    State().family_check = std::move(check);
}

std::string PickInstalledFace(const std::vector<std::string>& faces) {
    // back() on an empty vector is undefined, so an empty list returns early with an empty name.
    if (faces.empty()) return {};
    const auto& check = State().family_check;
    // Stops before the last face, which is the fallback. For a list of two, only the first is ever
    // checked.
    for (std::size_t i = 0; i + 1 < faces.size(); ++i) {
        if (check ? check(faces[i]) : text::IsFontFamilyInstalled(faces[i])) return faces[i];
    }
    return faces.back();
}

void BuildFontPresets() {
    PresetState& state = State();
    const std::string gothic = PickInstalledFace({"BIZ UDゴシック", "ＭＳ ゴシック"});
    const std::string textbook =
        PickInstalledFace({"UD デジタル 教科書体 NK-R", "HGP行書体", "游明朝", "ＭＳ Ｐ明朝"});
    // Proportional presets also go without the atlas, so their flags combine to 0x3.
    constexpr std::uint32_t kProportionalFlags = kFontNoAtlas | kFontProportional;
    // Filled by position: latin, default gothic, fixed gothic, proportional gothic, textbook.
    // Reordering either side would silently hand menus the wrong font.
    state.presets = {
        CreateFontPreset(text::kCharsetAnsi, text::kPitchDefault, 0, 0, "Arial", nullptr),
        CreateFontPreset(text::kCharsetShiftJis, text::kPitchDefault, 0, 0, gothic.c_str(),
                         "ＭＳ ゴシック"),
        CreateFontPreset(text::kCharsetShiftJis, text::kPitchFixed, 0, 0, "ＭＳ ゴシック", nullptr),
        CreateFontPreset(text::kCharsetShiftJis, text::kPitchVariable, 0, kProportionalFlags,
                         "メイリオ", nullptr),
        CreateFontPreset(text::kCharsetShiftJis, text::kPitchVariable, 0, kProportionalFlags,
                         textbook.c_str(), nullptr),
    };
    // These are copies, so changing the default or the message font leaves the presets alone.
    // Building again overwrites both choices.
    state.default_preset = state.presets.default_gothic;
    state.message_font = state.presets.default_gothic.regular;
}

const FontPresets& GetFontPresets() {
    return State().presets;
}

const FontPreset& DefaultFontPreset() {
    return State().default_preset;
}

void SetDefaultFontPreset(const FontPreset& preset) {
    State().default_preset = preset;
}

const FontDescription& MessageFontDescription() {
    return State().message_font;
}

void SetMessageFontDescription(const FontDescription& description) {
    State().message_font = description;
}

void reset_font_presets_for_testing() {
    // Replaces everything, including the family check, so a test that needs its own check must set
    // it again.
    State() = {};
}
