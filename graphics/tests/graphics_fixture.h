// A device layer on the recording back end, with loose files in a program
// folder of the test's own, the settings record at its defaults, a manual
// clock and the log read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/device/d3d_application.h"
#include "platform/gpu/recording_backend.h"
#include "tests/support/manual_clock.h"

namespace graphics_testing {

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `bytes` as the loose file at the system path `path`, relative to
    // the program folder.
    void AddFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
    // A PNG of the given pixels (A8R8G8B8, top row first).
    static std::vector<std::uint8_t> Png(const std::vector<std::uint32_t>& argb,
                                         std::uint32_t width, std::uint32_t height);
    // The log's lines so far (ASCII only).
    std::vector<std::string> LogLines() const;
    bool Logged(const std::string& line) const;

    std::shared_ptr<gpu::RecordingBackend> backend_;
    std::filesystem::path program_;
    solvenk::testing::ManualClock clock_;
    std::wstring log_;
};

// Puts the OpenGL back end under the device layer and starts a device with a
// width x height A8R8G8B8 back buffer. False with `why` when there is no
// OpenGL context (the caller skips) or the device does not start (also a
// test failure).
bool StartOpenGlDevice(std::uint32_t width, std::uint32_t height, std::string* why);

// The back buffer's pixel at (x, y) as 0x00RRGGBB (a 32-bit back buffer).
std::uint32_t BackBufferPixel(int x, int y);

}  // namespace graphics_testing
