/*
 * Checks which faces the font presets choose, depending on what is installed, and which values
 * their descriptions carry. A fake family check replaces the system's answer and records each name
 * it is asked for, so the tests can also prove that a name was not asked. Install has to run
 * before BuildFontPresets, since the presets are built from the answers.
 */
#include "graphics/text/font_preset.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class FontPresets : public ::testing::Test {
protected:
    void Install(std::set<std::string> families) {
        installed_ = std::move(families);
        // The callback captures this fixture, so TearDown has to take it out before the fixture is
        // destroyed.
        SetFontFamilyCheck([this](std::string_view family) {
            asked_.emplace_back(family);
            return installed_.count(std::string(family)) > 0;
        });
    }
    void TearDown() override {
        SetFontFamilyCheck({});
        reset_font_presets_for_testing();
    }
    std::set<std::string> installed_;
    std::vector<std::string> asked_;
};

TEST_F(FontPresets, PickInstalledFaceTakesTheFirstInstalledElseTheLastUnchecked) {
    Install({"B", "C"});
    EXPECT_EQ(PickInstalledFace({"A", "B", "C"}), "B");
    // The last candidate is the fallback and is returned without asking, even though it is not
    // installed.
    EXPECT_EQ(PickInstalledFace({"A", "X", "Y"}), "Y");
    // Clears the names asked so far, so that the empty check below speaks for the one-name list
    // alone.
    asked_.clear();
    EXPECT_EQ(PickInstalledFace({"Z"}), "Z");
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(PickInstalledFace({}), "");
}

TEST_F(FontPresets, PresetsWithoutTheOptionalFaces) {
    Install({});
    BuildFontPresets();
    const auto& presets = GetFontPresets();
    for (const FontDescription* d :
         {&presets.default_gothic.regular, &presets.default_gothic.bold,
          &presets.default_gothic.regular_plain, &presets.default_gothic.bold_plain}) {
        EXPECT_STREQ(d->log_font.face_name, "ＭＳ ゴシック");
        EXPECT_EQ(d->log_font.char_set, 128);
    }
    EXPECT_STREQ(presets.textbook.regular.log_font.face_name, "ＭＳ Ｐ明朝");
    // As the last candidate of its list, this face must not be looked up.
    EXPECT_EQ(std::count(asked_.begin(), asked_.end(), std::string("ＭＳ Ｐ明朝")), 0);
    EXPECT_STREQ(DefaultFontPreset().regular.log_font.face_name, "ＭＳ ゴシック");
    EXPECT_STREQ(MessageFontDescription().log_font.face_name, "ＭＳ ゴシック");
}

TEST_F(FontPresets, PresetsTakeTheInstalledFaces) {
    Install({"BIZ UDゴシック", "游明朝"});
    BuildFontPresets();
    const auto& presets = GetFontPresets();
    EXPECT_STREQ(presets.default_gothic.regular.log_font.face_name, "BIZ UDゴシック");
    // The plain bold variant keeps the standard face although the optional one is installed, so
    // the four variants of a preset may differ in face.
    EXPECT_STREQ(presets.default_gothic.bold_plain.log_font.face_name, "ＭＳ ゴシック");
    EXPECT_STREQ(presets.textbook.bold_plain.log_font.face_name, "游明朝");
}

TEST_F(FontPresets, DescriptionsOfAPreset) {
    Install({});
    BuildFontPresets();
    const FontPreset& proportional = GetFontPresets().proportional_gothic;
    const FontDescription* all[] = {&proportional.regular, &proportional.bold,
                                    &proportional.regular_plain, &proportional.bold_plain};
    const int weights[] = {400, 700, 400, 700};
    // In the order of all[]: the two plain variants use quality 3, the others 4.
    const int qualities[] = {4, 4, 3, 3};
    for (int i = 0; i < 4; ++i) {
        const text::LogFontA& f = all[i]->log_font;
        EXPECT_EQ(f.weight, weights[i]);
        EXPECT_EQ(f.quality, qualities[i]);
        // A preset carries no size of its own.
        EXPECT_EQ(f.height, 0);
        EXPECT_EQ(f.pitch_and_family, 2);
        EXPECT_EQ(all[i]->flags, 3u);
        EXPECT_EQ(all[i]->baseline_shift_ratio, 0.0f);
    }
    const FontPreset& latin = GetFontPresets().latin;
    EXPECT_STREQ(latin.bold_plain.log_font.face_name, "Arial");
    EXPECT_EQ(latin.regular.log_font.char_set, 0);
    EXPECT_EQ(GetFontPresets().fixed_gothic.regular.log_font.pitch_and_family, 1);
}

}  // namespace
