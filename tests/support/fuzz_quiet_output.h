// Fuzz targets feed broken input on purpose, and every refusal writes a
// debugger line that would drown the fuzzer's own report: the first call
// sends those lines nowhere for the rest of the process.
#pragma once

#include <string_view>

#include "platform/win/debug_output.h"

namespace solvenk::testing {

inline void SilenceDebugOutput() {
    static const bool silenced = [] {
        win::SetDebugOutputSink([](std::wstring_view) {});
        return true;
    }();
    (void)silenced;
}

}  // namespace solvenk::testing
