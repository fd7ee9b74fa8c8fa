// UTF-8 texts of the tools' inputs converted to the code page 932 bytes the
// game's files carry.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// `utf8` as code page 932 bytes into `out`; false when it is not valid UTF-8
// or holds a character code page 932 lacks (which would become '?').
bool Utf8ToCodePage932(std::string_view utf8, std::string* out);

}  // namespace tools
