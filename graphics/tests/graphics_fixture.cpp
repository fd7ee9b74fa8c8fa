#include "graphics_fixture.h"

#include "core/log.h"
#include "graphics/d3d_effect.h"
#include "graphics/d3d_surface.h"
#include "graphics/d3d_texture.h"
#include "graphics/file_data_cache.h"
#include "graphics/graphics_services.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/image.h"
#include "platform/win/debug_output.h"

namespace graphics_testing {

void GraphicsTest::SetUp() {
    reset_log_for_testing();
    win::SetDebugOutputSink([this](std::wstring_view text) { log_ += text; });
    reset_file_data_cache_for_testing();
    graphics::reset_services_for_testing();
    TextureMipLevels = 1;
    TextureShrink = 1;
    backend_ = std::make_shared<gpu::RecordingBackend>();
    auto backend = backend_;
    gpu::SetBackendFactory([backend](std::string*) { return backend; });
    graphics::services().load_file =
        [this](const std::wstring& path) -> std::optional<std::vector<std::uint8_t>> {
        const auto it = files_.find(path);
        if (it == files_.end()) {
            log_wprintf(L"File not found. \"%s\"", path.c_str());
            return std::nullopt;
        }
        return it->second;
    };
    graphics::services().setting = [this](const char* name, std::int32_t fallback) {
        const auto it = settings_.find(name);
        return it == settings_.end() ? fallback : it->second;
    };
    graphics::services().now = [this] { return clock_; };
    ASSERT_TRUE(LoadDirect3D9Ex(false));
    d3d_present_parameters = {};
    d3d_present_parameters.back_buffer_width = 64;
    d3d_present_parameters.back_buffer_height = 32;
    ASSERT_EQ(D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal), gpu::kOk);
}

void GraphicsTest::TearDown() {
    reset_d3d_application_for_testing();
    gpu::SetBackendFactory({});
    graphics::reset_services_for_testing();
    reset_file_data_cache_for_testing();
    win::SetDebugOutputSink({});
    reset_log_for_testing();
}

void GraphicsTest::AddFile(const std::string& path, std::vector<std::uint8_t> bytes) {
    files_[std::wstring(path.begin(), path.end())] = std::move(bytes);
}

std::vector<std::uint8_t> GraphicsTest::Png(const std::vector<std::uint32_t>& argb,
                                            std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out;
    gpu::EncodeImage(gpu::ImageFileFormat::kPng, argb.data(), width, height, true, &out);
    return out;
}

std::vector<std::string> GraphicsTest::LogLines() const {
    std::vector<std::string> lines;
    std::string line;
    for (wchar_t c : log_) {
        if (c == L'\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c < 0x80 ? char(c) : '?';
        }
    }
    return lines;
}

bool GraphicsTest::Logged(const std::string& line) const {
    for (const std::string& l : LogLines())
        if (l == line) return true;
    return false;
}

bool StartOpenGlDevice(std::uint32_t width, std::uint32_t height, std::string* why) {
    auto backend = gpu::CreateOpenGlBackend(why);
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

}  // namespace graphics_testing
