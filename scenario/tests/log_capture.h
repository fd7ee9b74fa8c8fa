// Captures what the log writes while it lives, its characters outside ASCII
// read as '?', and puts the log back as it found it.
#pragma once

#include <string>

#include "core/log.h"
#include "platform/win/debug_output.h"

class LogCapture {
public:
    LogCapture() {
        reset_log_for_testing();
        win::SetDebugOutputSink([this](std::wstring_view text) {
            for (const wchar_t c : text) text_ += c < 0x80 ? static_cast<char>(c) : '?';
        });
    }
    ~LogCapture() {
        win::SetDebugOutputSink({});
        reset_log_for_testing();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

private:
    std::string text_;
};
