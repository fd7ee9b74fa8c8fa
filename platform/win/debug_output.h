// Debugger output: texts the system sends to an attached debugger go to
// standard error as UTF-8. Tests install a sink to read them back.
#pragma once

#include <functional>
#include <string_view>

namespace win {

// Sends one text to the debugger output (standard error, or the sink).
void OutputDebugText(std::wstring_view text);

// Replaces standard error with `sink` until it is called again with an empty
// function. Not thread-safe against concurrent output; set it up front.
void SetDebugOutputSink(std::function<void(std::wstring_view)> sink);

}  // namespace win
