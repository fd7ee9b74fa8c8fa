// A program folder of the test's own under $SOLVENK_HOME, fresh path tables
// and pack state, the log's debugger output captured, and helpers that write
// loose files and archives into the program folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/product.h"
#include "platform/win/debug_output.h"
#include "platform/win/event.h"
#include "platform/win/folders.h"
#include "tests/support/program_folder.h"
#include "tests/support/temp_home.h"
#include "tools/pack_builder.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace vlib_test {

inline tools::PackItem File(std::string name, std::string data, std::uint64_t time = 1000) {
    tools::PackItem item;
    item.name = std::move(name);
    item.data.assign(data.begin(), data.end());
    item.last_write_time = win::FileTime::FromTicks(time);
    return item;
}

inline tools::PackItem Dir(std::string name, std::vector<tools::PackItem> children) {
    tools::PackItem item;
    item.name = std::move(name);
    item.directory = true;
    item.children = std::move(children);
    return item;
}

inline std::string ReadHost(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class VlibTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_log_for_testing();
        folder_.emplace();
        program_ = folder_->path();
        win::SetDebugOutputSink([this](std::wstring_view text) {
            std::lock_guard lock(log_mutex_);
            log_ += text;
        });
    }

    void TearDown() override {
        folder_.reset();
        win::SetDebugOutputSink({});
    }

    // The program folder as a system path, with its trailing backslash.
    std::wstring ProgramFolder() const { return win::FromHostPath(program_) + L"\\"; }

    // Writes a loose file under the program folder (`relative` uses "/").
    void WriteLoose(const std::string& relative, const std::string& data) {
        const std::filesystem::path path = program_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << data;
    }

    void WritePack(const std::string& name, const std::vector<tools::PackItem>& roots,
                   const tools::PackOptions& options = {}) {
        std::string error;
        ASSERT_TRUE(tools::WritePack(roots, program_ / name, options, &error)) << error;
    }

    // Mounts every archive of the program folder and waits for all events.
    bool MountAll() {
        const bool mounted = MountPacks((ProgramFolder() + L"*.pak").c_str());
        const std::vector<win::Event*> events = pack_events();
        if (!events.empty()) {
            EXPECT_EQ(win::WaitForMultipleObjects(events, /*wait_all=*/true, 60000),
                      win::kWaitObject0);
        }
        return mounted;
    }

    std::wstring Log() {
        std::lock_guard lock(log_mutex_);
        return log_;
    }

    std::optional<solvenk::testing::ScopedProgramFolder> folder_;
    std::filesystem::path program_;

private:
    std::mutex log_mutex_;
    std::wstring log_;
};

}  // namespace vlib_test
