// The menu library under test: a recording device, fake input and shell, a
// manual clock, and probe widgets that record what the registry asks of
// them. The registry is emptied of its state before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/tests/scene_fakes.h"
#include "graphics/tests/graphics_fixture.h"
#include "ui/widget.h"
#include "ui/widgets.h"

namespace menu_testing {

class probe_widget_t : public menu2::CWidget {
public:
    probe_widget_t() : CWidget(0, 0) {}

    std::uint32_t Input(const menu2::SInput& event, std::uint32_t seen) override {
        if (event.code != menu2::kInputPointer || keep_pointer_events) inputs.push_back(event);
        return on_input ? on_input(event, seen) : 0;
    }
    void Draw(bool mask_pass) override {
        draws.push_back(mask_pass);
        if (on_draw) on_draw(mask_pass);
    }
    bool WarpPointer(bool force, bool immediate) override {
        warps.push_back(force);
        (void)immediate;
        return warp_answer;
    }
    void OnActivityChanged(bool active) override { activity.push_back(active); }
    void OnFocusChanged(bool focused) override { focus.push_back(focused); }
    bool TakesCycledFocus() const override { return cycles; }
    bool HoldsLongCancel() const override { return holds_long_cancel; }

    std::function<std::uint32_t(const menu2::SInput&, std::uint32_t)> on_input;
    std::function<void(bool)> on_draw;
    std::vector<menu2::SInput> inputs;
    std::vector<bool> draws, warps, activity, focus;
    bool keep_pointer_events = false;
    bool warp_answer = false;
    bool cycles = true;
    bool holds_long_cancel = false;
};

class MenuTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<probe_widget_t> Make() { return std::make_shared<probe_widget_t>(); }
    // A new device with a width x height back buffer and the depth format.
    void RestartDevice(std::uint32_t width, std::uint32_t height, gpu::Format depth);
    // One frame as the program runs it: update, draw, close the frame.
    void Frame(double dt = 1.0 / 60);
    // Holds or releases a virtual key or a pad button.
    void Key(int virtual_key, bool held) { input_.keys[virtual_key] = held ? 0x80 : 0; }
    void Pad(int button, bool held) { input_.pads[button] = held ? 0x80 : 0; }

    vessik::testing::fake_input_t input_;
    vessik::testing::fake_shell_t shell_;
};

// The menu library with the font presets built, for widgets that draw text.
class MenuFontTest : public MenuTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace menu_testing
