// The picture buttons beside a menu widget: click, hold and repeat timing,
// sliding out and back, the close button, picture fallbacks, the cursor
// shape while hovered, and a press that survives a rebuild.
#include "ui/menu_buttons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/records/master_tables.h"
#include "menu_fixture.h"
#include "tools/record_recipe.h"

namespace {

namespace menu = vessik::widget::menu;
using button_t = menu::menu_t::aux_button_t;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Pictures: 1 and 2 exist, 3 is missing.
constexpr std::int32_t kPicture = 1, kOther = 2, kMissing = 3;

class MenuButtonsTest : public menu_testing::MenuFontTest {
protected:
    void SetUp() override {
        MenuFontTest::SetUp();
        // The tables are dropped on both sides of a test, so records loaded elsewhere cannot stand
        // in for the btImage.dat written below.
        info::unload_master_tables();
        AddFile("bmp\\pic.png", Png(std::vector<std::uint32_t>(200, 0xFFFFFFFF), 20, 10));
        std::string error;
        // Records 1 and 2 share the one 20 x 10 picture added above. Record 3 names a picture that
        // is never added, which is what makes kMissing missing.
        const auto bytes = tools::WriteRecordRecipe(
            "table btImage\n"
            "record\nid 1\norigin_x nan\norigin_y nan\nright nan\nbottom nan\nname pic\n"
            "record\nid 2\norigin_x nan\norigin_y nan\nright nan\nbottom nan\nname pic\n"
            "record\nid 3\nright 4\nbottom 4\nname nothing\n",
            error);
        ASSERT_TRUE(bytes) << error;
        AddFile("data\\btImage.dat", *bytes);
        widget = std::make_shared<menu::menu_t>(0, 24, false, kNaN, kNaN, kNaN, -1, 0, 0);
        widget->add_text_item(2, "Row", {}, 0xFFFFFFFF, 0);
        widget->prepare(context);
        // The right button reports here. Keeping the repeat flag of each call lets a test check
        // both how many calls came and which of them were repeats.
        widget->on_page_right = [this](const vessik::inputter::state_t&, menu::menu_t::item_t*,
                                       const any::CAny*, bool was_repeating, bool) {
            fires.push_back(was_repeating);
            return true;
        };
        // The close button reports here with the value 5 given to it in Build. This handler gets
        // no repeat flag, so false is recorded for each call.
        widget->on_cancel = [this](const vessik::inputter::state_t&, menu::menu_t::item_t*,
                                   const any::CAny* value, bool) {
            EXPECT_EQ(value->AsInt64(), 5);
            fires.push_back(false);
            return true;
        };
    }
    void TearDown() override {
        // The widget goes first, because the base tear-down releases all fonts and then expects an
        // empty widget registry.
        widget.reset();
        info::unload_master_tables();
        MenuFontTest::TearDown();
    }

    // Puts a button in the slot and draws it once. For the right slot the traits are made from the
    // storage of the previous Build, so a press in progress passes to the new button; reset
    // storage first for a fresh start. The close slot takes nothing over. The widget holds the
    // button, and the caller gets only a reference.
    button_t& Build(button_t::slot_t slot, std::int32_t hover = kOther,
                    std::int32_t pressed = kMissing) {
        std::unique_ptr<button_t::traits_t> traits;
        if (slot == button_t::close)
            traits = std::make_unique<menu::menu_t::close_traits_t>();
        else
            traits = std::make_unique<menu::menu_t::right_traits_t>(
                button_t::repeatable_traits_t::get_or_make(storage));
        storage = button_t::build(*widget, slot, kPicture, hover, pressed, std::nullopt,
                                  any::CAny::Int64(5), &record.cursor(), std::move(traits));
        button_t& button = *widget->button(slot);
        button.draw(widget->grid());
        return button;
    }
    // One input step dt seconds later with the pointer inside the button or
    // far outside it.
    void Step(button_t& button, double dt, bool held, bool inside) {
        // Time moves before the new input is applied, so dt is how long the previous state lasted.
        clock_.Advance(dt);
        input_.mouse_keys = held ? 0x1 : 0;
        // The rectangle is left, top, right, bottom: edges 100 and 120 put the pointer at x = 110.
        const auto& r = button.rect();
        shell_.cursor =
            inside ? vessik::core::pointer_position_t{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2, true}
                   : vessik::core::pointer_position_t{1.5, 1.5, true};
        // The cursor has to take in the new position and keys before the button is updated, or the
        // button would act on the step before.
        record.cursor().update();
        vessik::inputter::state_t state;
        state.accept_input = true;
        state.cursor = &record.cursor();
        button.update(state);
        button.draw(widget->grid());
    }

    vessik::draw_state_t context;
    vessik::input_info::input_inf_t record;
    std::shared_ptr<menu::menu_t> widget;
    std::shared_ptr<button_t::storage_base_t> storage;
    std::vector<bool> fires;  // was repeating, per handler call
};

struct step_t {
    double dt;
    bool held, inside;
};

// Key-repeat delay 0.5 s and interval 0.1 s (the fixture's input layer).
TEST_F(MenuButtonsTest, ClicksHoldsAndSlidesFireAsTheRepeatRulesSay) {
    struct case_t {
        const char* name;
        button_t::slot_t slot;
        std::vector<step_t> steps;
        std::vector<bool> fires;
    };
    // In the first case the press is 0.4 s old, then 0.6 s: past the 0.5 s delay, so one call with
    // false. At 0.65 s the 0.1 s interval since that call is not over; at 0.75 s it is, giving
    // true. The release at 0.76 s adds nothing, since the hold has already fired. In the fourth
    // case the only call is marked true although none came before it.
    const case_t cases[] = {
        {"hold repeats after the delay, then every interval",
         button_t::right,
         {{0, true, true},
          {0.4, true, true},
          {0.2, true, true},
          {0.05, true, true},
          {0.1, true, true},
          {0.01, false, true}},
         {false, true}},
        {"a short click fires once, on release",
         button_t::right,
         {{0, true, true}, {0.2, true, true}, {0.1, false, true}},
         {false}},
        {"released outside: nothing",
         button_t::right,
         {{0, true, true}, {0.1, true, false}, {0.1, false, false}},
         {}},
        {"back inside repeats after a fresh delay",
         button_t::right,
         {{0, true, true},
          {0.3, true, false},
          {0.3, true, true},
          {0.3, true, true},
          {0.01, false, true}},
         {true}},
        {"the close button ignores holding",
         button_t::close,
         {{0, true, true}, {2.0, true, true}, {0.1, false, true}},
         {false}},
    };
    for (const case_t& c : cases) {
        fires.clear();
        // Without this the right button would take over the press state of the case before.
        storage.reset();
        button_t& button = Build(c.slot);
        // Step aims at the centre of this rectangle, so NaN here would make every "inside" step
        // meaningless.
        ASSERT_FALSE(std::isnan(button.rect()[0])) << c.name;
        // An idle step outside comes first, so the first held step counts as a new press.
        Step(button, 1.0, false, false);
        for (const step_t& step : c.steps) Step(button, step.dt, step.held, step.inside);
        EXPECT_EQ(fires, c.fires) << c.name;
        EXPECT_FALSE(record.cursor().captured()) << c.name;
    }
}

// Image 0 is the normal picture and 1 the hover one; state 2 is pressed. The default pressed
// picture is kMissing, so a press here has to fall back.
TEST_F(MenuButtonsTest, PicturesFallBackAndHoveringAsksForTheButtonCursor) {
    button_t& button = Build(button_t::right);
    EXPECT_EQ(button.shown_image(), 0);
    EXPECT_FALSE(button.has_cursor_request());
    Step(button, 0.1, false, true);
    EXPECT_EQ(button.shown_image(), 1);
    EXPECT_TRUE(button.has_cursor_request());
    // The pressed picture is missing: the hover one shows.
    Step(button, 0.1, true, true);
    EXPECT_EQ(button.state(), 2);
    EXPECT_EQ(button.shown_image(), 1);
    // Letting go outside ends press and hover together, so both the picture and the cursor request
    // go back.
    Step(button, 0.1, false, false);
    EXPECT_EQ(button.shown_image(), 0);
    EXPECT_FALSE(button.has_cursor_request());
    // Without hover and pressed pictures the normal one shows while pressed.
    button_t& bare = Build(button_t::right, kMissing, kMissing);
    Step(bare, 0.1, true, true);
    EXPECT_EQ(bare.state(), 2);
    EXPECT_EQ(bare.shown_image(), 0);
}

// The storage is kept between the two Builds, and through it the second button learns of the
// press.
TEST_F(MenuButtonsTest, ARebuildDuringAPressKeepsThePressGoing) {
    button_t& first = Build(button_t::right);
    Step(first, 0.1, true, true);
    ASSERT_EQ(first.state(), 2);
    // With the capture dropped by hand, the check below proves that the rebuild takes it again for
    // the widget.
    record.cursor().drop_capture(widget.get());
    button_t& rebuilt = Build(button_t::right);
    EXPECT_EQ(rebuilt.state(), 2);
    EXPECT_TRUE(record.cursor().captured_by(widget.get()));
    // The hold goes on to repeat; the rebuilt button has no rectangle yet,
    // so a held pointer counts as inside.
    Step(rebuilt, 0.6, true, true);
    // The 0.6 s exceed the 0.5 s delay. The value is false because this is the first call of the
    // hold, begun on the old button.
    EXPECT_EQ(fires, std::vector<bool>{false});
    Step(rebuilt, 0.01, false, true);
    EXPECT_FALSE(record.cursor().captured());
}

}  // namespace
