// Leaves the object list, the motion tracks and the field environment as
// each test found them.
#pragma once

#include <gtest/gtest.h>

#include "field/field_object.h"
#include "graphics/field/field_environment.h"

class FieldTest : public ::testing::Test {
protected:
    void TearDown() override {
        ombrel::ObjectList().clear();
        ombrel::MotionTracks().clear();
        ombrel::FieldEnvironment().Reset();
    }
};

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/log.h"
#include "platform/win/folders.h"

// The log so far as ASCII (the file is UTF-16LE with a byte-order mark).
inline std::string FieldLogText() {
    std::ifstream in(win::ToHostPath(std::wstring_view(log_file_path())), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
    return text;
}

// Starts the log afresh for a test that reads it.
inline void FreshFieldLog() {
    reset_log_for_testing();
    std::filesystem::create_directories(
        win::ToHostPath(std::wstring_view(log_file_path())).parent_path());
    std::filesystem::remove(win::ToHostPath(std::wstring_view(log_file_path())));
}
