/*
 * Runs the device layer on a replaceable back end, so that drawing code can be tested without a
 * window. Setup resets the process-wide state (log, packs, path tables, settings, file cache)
 * before it installs the recording back end and starts a 64 x 32 device; teardown drops the device
 * first and resets the rest after it. Debug output collects in one string, which the log helpers
 * split into lines on demand. The OpenGL start goes through the same back-end factory and device
 * call, so the layer above does not differ between the two.
 */
#include "graphics/tests/graphics_fixture.h"
#include "tests/support/log_lines.h"

#include <cstring>
#include <fstream>

#include "app/settings_values.h"
#include "core/log.h"
#include "graphics/device/d3d_effect.h"
#include "graphics/device/d3d_surface.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/file_data_cache.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/image.h"
#include "platform/win/debug_output.h"
#include "platform/win/folders.h"
#include "tests/support/temp_home.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace graphics_testing {

void GraphicsTest::SetUp() {
    reset_log_for_testing();
    // The sink holds this fixture's address, so TearDown has to remove it before the fixture is
    // destroyed.
    win::SetDebugOutputSink([this](std::wstring_view text) { log_ += text; });
    reset_file_data_cache_for_testing();
    program_ = solvenk::testing::TempHome() / "program";
    std::filesystem::create_directories(program_);
    win::OverrideProgramFolder(program_);
    reset_packs_for_testing();
    reset_path_tables_for_testing();
    // The settings as a fresh record holds them, except the two the tests
    // expect off and on unless they say otherwise.
    settings_values() = {};
    settings_values().MipMap = 0;
    settings_values().EnableImageCache = 1;
    TextureMipLevels = 1;
    TextureReduceDivisor = 1;
    backend_ = std::make_shared<gpu::RecordingBackend>();
    // The factory captures a shared pointer of its own instead of the fixture, so the back end
    // lives as long as either holds it.
    auto backend = backend_;
    gpu::SetBackendFactory([backend](std::string*) { return backend; });
    // A failed assertion here ends SetUp; GoogleTest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(LoadDirect3D9Ex(false));
    d3d_present_parameters = {};
    d3d_present_parameters.back_buffer_width = 64;
    d3d_present_parameters.back_buffer_height = 32;
    ASSERT_EQ(D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal), gpu::kOk);
}

void GraphicsTest::TearDown() {
    reset_d3d_application_for_testing();
    gpu::SetBackendFactory({});
    reset_file_data_cache_for_testing();
    settings_values() = {};
    reset_packs_for_testing();
    reset_path_tables_for_testing();
    win::OverrideProgramFolder({});
    win::SetDebugOutputSink({});
    reset_log_for_testing();
}

void GraphicsTest::AddFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path host = program_ / win::ToRelativeHostPath(path);
    // Creates the missing folders of the path first, since opening an output stream creates the
    // file but not its folders.
    std::filesystem::create_directories(host.parent_path());
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be read at once.
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> GraphicsTest::Png(const std::vector<std::uint32_t>& argb,
                                            std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out;
    gpu::EncodeImage(gpu::ImageFileFormat::kPng, argb.data(), width, height, true, &out);
    return out;
}

std::vector<std::string> GraphicsTest::LogLines() const {
    return solvenk::testing::AsciiLogLines(log_);
}

bool GraphicsTest::Logged(const std::string& line) const {
    // Compares whole lines, so a part of a line does not match.
    for (const std::string& l : LogLines())
        if (l == line) return true;
    return false;
}

bool StartOpenGlDevice(std::uint32_t width, std::uint32_t height, std::string* why) {
    auto backend = gpu::CreateOpenGlBackend(why);
    // The reason is extended through the pointer, so `why` must not be null.
    if (!backend) {
        *why = "no OpenGL 3.3 core context: " + *why;
        return false;
    }
    gpu::SetBackendFactory([backend](std::string*) { return backend; });
    d3d_present_parameters = {};
    d3d_present_parameters.back_buffer_width = width;
    d3d_present_parameters.back_buffer_height = height;
    d3d_present_parameters.back_buffer_format = gpu::kFmtA8R8G8B8;
    if (!LoadDirect3D9Ex(false) ||
        D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal) != gpu::kOk) {
        ADD_FAILURE() << "the OpenGL device did not start";
        *why = "no device";
        return false;
    }
    return true;
}

std::uint32_t BackBufferPixel(int x, int y) {
    gpu::Surface* surface = d3d_app->device->back_buffer();
    gpu::LockedRect locked;
    EXPECT_EQ(surface->LockRect(&locked, nullptr, gpu::kLockReadOnly), gpu::kOk);
    std::uint32_t c = 0;
    // Pitch is the byte length of a row: with a pitch of 256, pixel (3, 2) starts at 2 * 256 + 3 *
    // 4 = 524.
    std::memcpy(&c, static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
    surface->UnlockRect();
    // Drops the alpha byte, so 0xFF123456 is returned as 0x00123456.
    return c & 0x00FFFFFFu;
}

}  // namespace graphics_testing
