// A desktop test's fixture: the built program started on the test's X
// server, without a window manager (parameter false) or under one (true),
// with the settings the test writes first; ended with the test, and the
// settings put back.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/main/tests/desktop_game_area.h"
#include "app/main/tests/desktop_session.h"
#include "core/registry_values.h"
#include "platform/win/registry.h"
#include "tests/support/x_desktop.h"

namespace desktop_session {

class DesktopProgramTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!HaveDesktop()) GTEST_SKIP() << "needs Xvfb and xdotool";
        if (GetParam()) {
            if (!solvenk::testing::WindowManagerInstalled())
                GTEST_SKIP() << "needs openbox for the run with a window manager";
            manager_.emplace();
            ASSERT_TRUE(manager_->running()) << "the window manager did not start";
        }
        WriteSettings();
        win::FlushRegistryStore();
        program_.emplace();
    }
    void TearDown() override {
        program_.reset();
        manager_.reset();
        reset_registry_values_for_testing();
    }

    // The settings the program starts with, written to the registry store.
    virtual void WriteSettings() {}

    // Keeps a grab of the game's area in the test's output, named after the
    // run's variant and `step`.
    void Snap(const std::string& step) {
        SavePng(area_.Grab(), std::string(GetParam() ? "managed_" : "bare_") + step + ".png");
    }

    std::optional<solvenk::testing::WindowManager> manager_;
    std::optional<Program> program_;
    GameArea area_;
};

}  // namespace desktop_session
