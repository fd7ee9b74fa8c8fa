// Debugger output to standard error.
#include "platform/win/debug_output.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/win/code_page.h"

namespace win {
namespace {

// Never destroyed: lines logged while static objects are destroyed at exit
// still reach standard error.
std::mutex& SinkMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::function<void(std::wstring_view)>& Sink() {
    static auto* sink = new std::function<void(std::wstring_view)>;
    return *sink;
}

}  // namespace

void OutputDebugText(std::wstring_view text) {
    if (text.empty()) return;
    std::lock_guard lock(SinkMutex());
    if (Sink()) {
        Sink()(text);
        return;
    }
    const std::string utf8 = ToNarrow(kCodePageUtf8, text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

void SetDebugOutputSink(std::function<void(std::wstring_view)> sink) {
    std::lock_guard lock(SinkMutex());
    Sink() = std::move(sink);
}

}  // namespace win
