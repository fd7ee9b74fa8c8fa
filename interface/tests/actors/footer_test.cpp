// The actor's footer: the HP it shows (clamped), which drawers show under
// the battle-text setting, the show tokens, the highlight gate and the
// footer holds.
#include "interface/actors/footer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "interface/actors/actor.h"
#include "interface/tests/actors/decoration_fixture.h"
#include "ui/font_text.h"
#include "ui/image_widgets.h"

namespace {

namespace Interface = vessik::Interface;
// Gives actors HP, text or both and checks which drawers their footer ends up with and what these
// hold. The commands set the footer's data, and update_frame then decides what has content, going
// by the footer's kind, the battle-text setting, the show tokens and the highlight bits. Tokens
// and holds are plain shared pointers that count while their owner keeps them, so a test ends one
// by resetting it. Where the setting or a token changes, an InputPass comes between the change and
// the next update_frame.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using FooterTest = interface_testing::DecorationTest;

TEST_F(FooterTest, HpIsClampedIntoTheGaugeAndTheNumber) {
    // The percentage is HP over maximum, so 25 of 50 gives 50. HP below 1 drops to 0 before the
    // division: 0.5 of a maximum counted as 1 gives 0, not 50. The number is limited by the
    // maximum and then by the largest 32-bit integer, as 1e300 shows. An infinite maximum gives 0
    // percent but leaves the number at 5.
    struct {
        double hp, max;
        std::int32_t percent;
        const char* number;
    } const cases[] = {
        {0.4, 50, 0, "0"},      // below 1 shows nothing left
        {70, 50, 100, "50"},    // above the maximum
        {25, 50, 50, "25"},     //
        {0.5, 0, 0, "0"},       // a maximum of 0 counts as 1
        {3, 0, 100, "1"},       //
        {kNaN, 50, 0, "0"},     // a NaN HP shows 0
        {10, kNaN, 100, "1"},   // a NaN maximum counts as 1
        {kInf, 50, 100, "50"},  //
        {1e300, 1e300, 100, "2147483647"},
        {5, kInf, 0, "5"},
    };
    for (const auto& c : cases) {
        const auto actor = Actor(5, /*kind=*/8);
        ASSERT_NE(actor, nullptr);
        actor->set_footer_hp(/*mode=*/0, c.hp, c.max);
        const Interface::footer_t* footer = actor->footer();
        ASSERT_NE(footer, nullptr);
        ASSERT_NE(footer->hp(), nullptr);
        // Reads the target, not the gauge, because the gauge only follows it over the frames.
        EXPECT_EQ(footer->hp()->percent.target, c.percent) << c.hp << " of " << c.max;
        ASSERT_NE(footer->text(), nullptr);
        EXPECT_EQ(footer->text()->text, c.number) << c.hp << " of " << c.max;
        EXPECT_EQ(footer->text()->colour, -1);
    }
}

TEST_F(FooterTest, ARecordOfFlagBit4NeverShowsHpAndMode1TakesTheOrangeSet) {
    // The record's flag overrules the kind 8 asked for here. The footer is still made, only
    // without its HP display.
    const auto hidden = Actor(5, /*kind=*/8, /*record_id=*/2);
    hidden->set_footer_hp(0, 10, 20);
    ASSERT_NE(hidden->footer(), nullptr);
    EXPECT_EQ(hidden->footer()->hp(), nullptr);
    EXPECT_EQ(hidden->footer()->kind(), 3) << "its marker and footer are of type 3";

    const auto orange = Actor(6, /*kind=*/8);
    orange->set_footer_hp(/*mode=*/1, 10, 20);
    EXPECT_TRUE(orange->footer()->hp()->alternate);
    // The colour is stored signed, so it is cast before comparing with a value above the signed
    // range. The plain colour, -1, is the same as 0xFFFFFFFF, opaque white.
    EXPECT_EQ(static_cast<std::uint32_t>(orange->footer()->text()->colour), 0xFFFF952Bu);
    // Each HP command chooses the set anew, so the orange of mode 1 does not stick.
    orange->set_footer_hp(/*mode=*/2, 10, 20);
    EXPECT_FALSE(orange->footer()->hp()->alternate);
    EXPECT_EQ(orange->footer()->text()->colour, -1);
}

TEST_F(FooterTest, TextsShowOnlyWhileTheSettingATokenOrTheSkipInputAsks) {
    settings_values().BtlTextVisible = 0;
    InputPass();
    const auto plain = Actor(5, /*kind=*/0);
    const auto numbered = Actor(6, /*kind=*/8);
    plain->set_footer_text("rat");
    numbered->set_footer_text_hp("hero", 0, 30, 60);
    Interface::footer_t& a = *plain->footer();
    Interface::footer_t& b = *numbered->footer();
    a.update_frame();
    b.update_frame();
    EXPECT_FALSE(a.text()->has_content());
    EXPECT_TRUE(b.hp()->has_content()) << "the HP of kinds 6 to 13 always shows";
    EXPECT_FALSE(b.text()->has_content());

    // What the token points to does not matter, only that it is alive.
    auto token = std::make_shared<int>(0);
    Interface::add_footer_show_token(token);
    InputPass();
    b.update_frame();
    EXPECT_TRUE(b.text()->has_content());
    // The command gave the text "hero" together with 30 of 60 HP; a footer of this kind writes the
    // 30 in place of the text.
    EXPECT_EQ(b.text()->widget->text(), "30") << "kinds 6 to 11 write their HP as the text";

    token.reset();
    InputPass();
    b.update_frame();
    EXPECT_FALSE(b.text()->has_content()) << "the token's end hides the text again";
    EXPECT_TRUE(b.hp()->has_content());

    // No token is left at this point, so the setting alone brings the text back.
    settings_values().BtlTextVisible = 1;
    InputPass();
    b.update_frame();
    EXPECT_TRUE(b.text()->has_content());
}

TEST_F(FooterTest, AKind2FooterShowsOnlyWhileHighlightBit5IsSet) {
    const auto actor = Actor(5, /*kind=*/2);
    actor->set_footer_text("trap");
    Interface::footer_t& footer = *actor->footer();
    footer.update_frame();
    EXPECT_FALSE(footer.text()->has_content());
    Implement().highlight = 0x20;
    footer.update_frame();
    EXPECT_TRUE(footer.text()->has_content());
    // Bit 2 in place of bit 5: a highlight that is merely not zero is not enough, and the choice
    // is made again at each update.
    Implement().highlight = 0x04;
    footer.update_frame();
    EXPECT_FALSE(footer.text()->has_content());
}

TEST_F(FooterTest, AHeldFooterLeavesItsHpAloneUntilTheLastHoldEnds) {
    const auto actor = Actor(5, /*kind=*/12);
    actor->set_footer_hp(0, 50, 100);
    Interface::footer_t& footer = *actor->footer();
    footer.update_frame();
    ASSERT_TRUE(footer.hp()->has_content());
    // The first update builds the gauge right at 50 of 100; there is no climb from 0.
    EXPECT_EQ(footer.hp()->gauge->value, 50.0);

    auto hold = std::make_shared<int>(0);
    Interface::add_footer_hold(hold);
    // The hold is registered for footers in general, and this call puts it to use on this one. It
    // must come before the new HP, or the gauge would start to follow the 20.
    footer.hold();
    actor->set_footer_hp(0, 20, 100);
    // Thirty frames are half a second, in which a gauge that is not held would have moved towards
    // 20.
    for (int k = 0; k < 30; ++k) {
        Pass(1.0 / 60);
        footer.update_frame();
    }
    EXPECT_EQ(footer.hp()->gauge->value, 50.0) << "held";
    EXPECT_TRUE(footer.held());

    hold.reset();
    // The footer notices the end of the hold in this update, so held() is asked only afterwards.
    footer.update_frame();
    EXPECT_FALSE(footer.held());
    // The HP went on falling behind the held gauge, so the gauge is already below 50 in its first
    // free frame. How far depends on the speed of the chase, hence no exact value.
    EXPECT_LT(footer.hp()->gauge->value, 50.0) << "rebuilt from the chased value";
}

TEST_F(FooterTest, AFooterOfAnotherKindIsMadeAnewAndTheTextDropsTheHp) {
    const auto actor = Actor(5, /*kind=*/8);
    actor->set_footer_hp(0, 5, 10);
    const Interface::footer_t* first = actor->footer();
    actor->set_footer_text("name");
    // The kind is still the same, so the footer object is reused and `first` can still be read.
    EXPECT_EQ(actor->footer(), first);
    EXPECT_EQ(first->hp(), nullptr) << "the text command drops the HP display";
    EXPECT_EQ(first->text()->text, "name");
    EXPECT_FALSE(first->text()->small);
}

}  // namespace
