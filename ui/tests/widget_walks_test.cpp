// The registry walks: changes made from inside a walk, the input dispatch,
// pointer warps and the stencil passes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "platform/win/window_keys.h"
#include "ui/advancable.h"
#include "ui/base_container.h"

namespace {

using menu_testing::MenuTest;
using menu_testing::probe_widget_t;

// Three widgets front to back; a Down press reaches them in that order.
class WalkTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        back_ = Make();
        middle_ = Make();
        front_ = Make();
        Frame();
    }
    void TearDown() override {
        input_.keys = {};
        front_.reset();
        middle_.reset();
        back_.reset();
        extra_.reset();
        MenuTest::TearDown();
    }
    void PressDown() {
        Key(win::kVkDown, true);
        Frame();
        Key(win::kVkDown, false);
    }
    std::shared_ptr<probe_widget_t> back_, middle_, front_, extra_;
};

TEST_F(WalkTest, AWidgetDestroyingItselfInInputLeavesTheOthersCalledOnce) {
    middle_->on_input = [&](const menu2::SInput&, std::uint32_t) {
        middle_.reset();
        return 0u;
    };
    PressDown();
    EXPECT_EQ(middle_, nullptr);
    EXPECT_EQ(front_->inputs.size(), 1u);
    EXPECT_EQ(back_->inputs.size(), 1u);
}

TEST_F(WalkTest, EachWidgetSeesTheWordOfTheNearerOnesAndAConsumedEventStops) {
    std::vector<std::uint32_t> seen;
    front_->on_input = [&](const menu2::SInput&, std::uint32_t word) {
        seen.push_back(word);
        return menu2::kResultTaken;
    };
    middle_->on_input = [&](const menu2::SInput&, std::uint32_t word) {
        seen.push_back(word);
        return word | menu2::kResultConsumed;
    };
    PressDown();
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, menu2::kResultTaken | menu2::kResultSeen}));
    EXPECT_TRUE(back_->inputs.empty());
}

TEST_F(WalkTest, OnlyWidgetsDrawnInThePreviousFrameGetInputOrWarps) {
    middle_->SetVisible(false);
    Frame();  // the middle widget is not drawn in this frame
    extra_ = Make();
    extra_->warp_answer = true;
    PressDown();  // the new widget was never drawn either
    EXPECT_TRUE(extra_->inputs.empty());
    EXPECT_TRUE(extra_->warps.empty());
    EXPECT_TRUE(middle_->inputs.empty());
    EXPECT_EQ(front_->inputs.size(), 1u);
    EXPECT_EQ(front_->warps, (std::vector<bool>{false}));
    // Drawn now, the new widget is asked to warp the pointer; the pending
    // request ends the countdown and every request is served.
    Frame();
    EXPECT_EQ(extra_->warps.size(), 1u);
    EXPECT_EQ(extra_->pointer_warp_request, 0);
    EXPECT_EQ(front_->pointer_warp_request, 0);
}

TEST_F(WalkTest, AWidgetCreatedDuringADrawIsDrawnInTheSameWalkOnce) {
    front_->on_draw = [&](bool) {
        if (!extra_) extra_ = Make();
    };
    menu2::CWidgets::GetInstance().Draw();
    ASSERT_NE(extra_, nullptr);
    EXPECT_EQ(extra_->draws.size(), 1u);
    EXPECT_EQ(front_->draws.size(), 2u);  // the set-up frame and this one
    menu2::CWidgets::GetInstance().AdvanceFrameStamp();
}

TEST_F(WalkTest, ThePassCounterSkipsZero) {
    menu2::CBaseContainer<int, menu2::no_operate_t> container;
    int a = 1, b = 2;
    container.Insert(&a);
    container.Insert(&b);
    container.set_pass_counter_for_testing(0xFFFFFFFFu);
    std::vector<int> visited;
    container.Walk(/*back_to_front=*/true, [&](int* value) {
        visited.push_back(*value);
        return false;
    });
    EXPECT_EQ(container.pass_counter(), 1u);
    EXPECT_EQ(visited, (std::vector<int>{1, 2}));
}

// An advancable that may make another or destroy itself (through its
// owner) inside its advance.
class counter_t final : public menu2::CAdvancable {
public:
    counter_t() { Register(); }
    void Advance(double) override {
        ++advances;
        if (on_advance) on_advance();
        if (owner != nullptr) owner->reset();  // the last thing it does
    }
    int advances = 0;
    std::function<void()> on_advance;
    std::unique_ptr<counter_t>* owner = nullptr;
};

TEST_F(MenuTest, AdvancablesSurviveChangesMadeInsideTheirAdvance) {
    auto last = std::make_unique<counter_t>();
    std::unique_ptr<counter_t> made;
    auto suicidal = std::make_unique<counter_t>();
    suicidal->on_advance = [&] { made = std::make_unique<counter_t>(); };
    suicidal->owner = &suicidal;
    auto first = std::make_unique<counter_t>();
    EXPECT_FALSE(menu2::CAdvancables::GetInstance().Add(first.get()));  // already in
    EXPECT_FALSE(menu2::CAdvancables::GetInstance().Add(nullptr));
    menu2::CAdvancables::GetInstance().AdvanceAll(0.1);
    EXPECT_EQ(suicidal, nullptr);
    EXPECT_EQ(first->advances, 1);
    EXPECT_EQ(last->advances, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->advances, 1);
}

// A widget that records the stencil reference its draws ran with.
class StencilTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        RestartDevice(64, 32, gpu::kFmtD24S8);
    }
    void Record(probe_widget_t& widget, const char* name) {
        widget.on_draw = [this, name](bool mask) {
            std::uint32_t reference = 0, function = 0;
            d3d_app->device->GetRenderState(gpu::kRsStencilRef, &reference);
            d3d_app->device->GetRenderState(gpu::kRsStencilFunc, &function);
            log_ += std::string(name) + (mask ? " mask " : " draw ") + std::to_string(reference) +
                    (function == gpu::kCmpAlways ? "" : " >=") + "\n";
        };
    }
    std::string log_;
};

TEST_F(StencilTest, ThreeGroupsDrawWithRisingReferencesAndTheActiveOneAtTheMaximum) {
    auto back = Make(), middle = Make(), front = Make();
    for (auto* widget : {back.get(), middle.get(), front.get()})
        menu2::CWidgets::GetInstance().Focus(widget);
    Record(*back, "back");
    Record(*middle, "middle");
    Record(*front, "front");
    Frame();
    EXPECT_EQ(log_,
              "back mask 252\nmiddle mask 253\nfront mask 255\n"
              "back draw 252 >=\nmiddle draw 253 >=\nfront draw 253\n");
    std::uint32_t enabled = 1;
    d3d_app->device->GetRenderState(gpu::kRsStencilEnable, &enabled);
    EXPECT_EQ(enabled, 0u);

    // One group draws plainly.
    log_.clear();
    menu2::CWidgets::GetInstance().BringToFront(back.get());
    middle.reset();
    front.reset();
    Frame();
    EXPECT_EQ(log_, "back draw 0\n");
}

}  // namespace
