// A device layer on the recording back end, with files served from memory and
// the log read back.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graphics/d3d_application.h"
#include "platform/gpu/recording_backend.h"

namespace graphics_testing {

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Serves `bytes` as the file `path` (matched as given).
    void AddFile(const std::string& path, std::vector<std::uint8_t> bytes);
    // A PNG of the given pixels (A8R8G8B8, top row first).
    static std::vector<std::uint8_t> Png(const std::vector<std::uint32_t>& argb,
                                         std::uint32_t width, std::uint32_t height);
    // The log's lines so far (ASCII only).
    std::vector<std::string> LogLines() const;
    bool Logged(const std::string& line) const;

    std::shared_ptr<gpu::RecordingBackend> backend_;
    std::map<std::wstring, std::vector<std::uint8_t>> files_;
    std::map<std::string, std::int32_t> settings_;
    double clock_ = 100.0;
    std::wstring log_;
};

// Puts the OpenGL back end under the device layer and starts a device with a
// width x height A8R8G8B8 back buffer. False with `why` when there is no
// OpenGL context (the caller skips) or the device does not start (also a
// test failure).
bool StartOpenGlDevice(std::uint32_t width, std::uint32_t height, std::string* why);

}  // namespace graphics_testing
