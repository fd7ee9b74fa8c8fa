// The widget registry: groups, focus, balloons and serials.
#include "ui/widgets.h"

#include <gtest/gtest.h>

#include "app/settings_values.h"
#include "menu_fixture.h"
#include "ui/critical_section.h"

namespace {

using menu2::CWidgets;
using menu_testing::MenuTest;

CWidgets& Registry() {
    return CWidgets::GetInstance();
}

// Both widgets share the front stamp, so both are active, but the focus belongs to one entry
// alone.
TEST_F(MenuTest, NewWidgetJoinsTheTopGroupAndOnlyTheFrontOneIsFocused) {
    auto first = Make();
    EXPECT_EQ(Registry().Top(), first.get());
    auto second = Make();
    EXPECT_EQ(Registry().Top(), second.get());
    EXPECT_EQ(second->GroupStamp(), first->GroupStamp());
    EXPECT_TRUE(first->IsActive());
    EXPECT_TRUE(second->IsActive());
    // The first widget gained the focus when it was alone and lost it to the second, hence one
    // true and one false.
    EXPECT_EQ(first->focus, (std::vector<bool>{true, false}));
    EXPECT_EQ(second->focus, (std::vector<bool>{true}));
    EXPECT_TRUE(second->IsTop());
    EXPECT_TRUE(second->IsGroupFront());
    EXPECT_FALSE(first->IsGroupFront());
}

TEST_F(MenuTest, FocusLiftsOneWidgetAndBringToFrontItsGroup) {
    auto a = Make(), b = Make(), c = Make();
    // Focus hands a a stamp of its own, so b and c stay together as an older, inactive group.
    Registry().Focus(a.get());
    EXPECT_EQ(Registry().Top(), a.get());
    EXPECT_TRUE(a->IsActive());
    EXPECT_FALSE(b->IsActive());
    EXPECT_FALSE(c->IsActive());
    // Exactly one of b and c leads their group; which one is left open.
    EXPECT_TRUE(b->IsGroupFront() != c->IsGroupFront());

    // Each widget with b's stamp is restamped, so c comes along and a stays behind.
    Registry().BringToFront(b.get());
    EXPECT_EQ(Registry().Top(), b.get());
    EXPECT_TRUE(b->IsActive());
    EXPECT_TRUE(c->IsActive());
    EXPECT_FALSE(a->IsActive());
    // Focus left a active, so only its activation and this one loss were recorded.
    EXPECT_EQ(a->activity, (std::vector<bool>{true, false}));
}

TEST_F(MenuTest, RaiseRefusesAWidgetThatIsNotFocusable) {
    auto back = Make(), front = Make();
    back->SetFocusable(false);
    EXPECT_FALSE(Registry().Raise(back.get()));
    EXPECT_EQ(Registry().Top(), front.get());
    EXPECT_TRUE(Registry().Raise(front.get()));  // already at the front
    // Becoming focusable again raises the first focusable widget, the front.
    back->SetFocusable(true);
    EXPECT_TRUE(Registry().Raise(back.get()));
    EXPECT_EQ(Registry().Top(), back.get());
}

TEST_F(MenuTest, FocusCyclingWrapsBySerialAndAloneAnswersItself) {
    auto only = Make();
    // A null start means the current top widget.
    EXPECT_EQ(Registry().FocusNext(nullptr), only.get());
    EXPECT_EQ(Registry().FocusPrev(only.get()), only.get());
    auto b = Make(), c = Make();
    auto skipped = Make();
    skipped->cycles = false;
    // Serials: only < b < c < skipped; skipped never takes the focus.
    EXPECT_EQ(Registry().FocusNext(c.get()), only.get());
    EXPECT_EQ(Registry().Top(), only.get());
    EXPECT_EQ(Registry().FocusNext(only.get()), b.get());
    // No serial lies below the first one, so the search wraps to c, the highest that takes part.
    EXPECT_EQ(Registry().FocusPrev(only.get()), c.get());
    EXPECT_EQ(Registry().FocusPrev(b.get()), only.get());
    // Another group is never a candidate.
    Registry().Focus(b.get());
    // Focus left b as the only member of its group, so the cycle falls back to b itself.
    EXPECT_EQ(Registry().FocusNext(b.get()), b.get());
}

TEST_F(MenuTest, DestroyingTheFocusedWidgetFocusesTheNextFrontOne) {
    auto back = Make();
    auto front = Make();
    EXPECT_EQ(Registry().Top(), front.get());
    // Dropping the earlier records leaves only the event caused by the destruction.
    back->focus.clear();
    front.reset();
    // This is checked before Top() is called, so unregistering must deliver the focus by itself.
    EXPECT_EQ(back->focus, (std::vector<bool>{true}));
    EXPECT_EQ(Registry().Top(), back.get());
}

TEST_F(MenuTest, SerialsRestartAfterTheLastObject) {
    {
        auto a = Make(), b = Make();
        EXPECT_EQ(b->serial(), a->serial() + 1);
    }
    EXPECT_EQ(menu2::LiveObjectCount(), 0u);
    auto again = Make();
    // Numbering starts again at 1 only because no counted object was left alive.
    EXPECT_EQ(again->serial(), 1u);
}

TEST_F(MenuTest, BalloonsShowAfterTheirDelayAndGoWhenSwitchedOff) {
    auto widget = Make();
    int made = 0;
    const auto factory = [&](long x, long y) {
        ++made;
        EXPECT_EQ(x, 11);  // 10.5 + 0.5, truncated
        EXPECT_EQ(y, 20);
        return std::make_unique<CBalloon>();
    };
    EXPECT_EQ(Registry().ShowBalloon("", 10.5f, 19.9f, factory), 0u);
    // A negative time counts as no delay, so the next frame makes the balloon.
    settings_values().BalloonTime = -1;
    const std::uint32_t id = Registry().ShowBalloon("help", 10.5f, 19.9f, factory);
    EXPECT_NE(id, 0u);
    Frame();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Registry().shown_balloon(), id);
    ASSERT_NE(Registry().balloon(), nullptr);
    EXPECT_NE(Registry().balloon()->flags & 0x10, 0u);

    // A positive delay counts down in frame time.
    settings_values().BalloonTime = 100;
    // Asking again drops the shown balloon; 100 ms become 0.1 s, which two frames of 0.05 s use
    // up, and a remainder of exactly zero already fires.
    Registry().ShowBalloon("help", 10.5f, 19.9f, factory);
    Frame(0.05);
    EXPECT_EQ(made, 1);
    Frame(0.05);
    EXPECT_EQ(made, 2);

    settings_values().BalloonEnable = 0;
    Frame();
    EXPECT_EQ(Registry().balloon(), nullptr);
    EXPECT_EQ(Registry().ShowBalloon("help", 0, 0, factory), 0u);
}

}  // namespace
