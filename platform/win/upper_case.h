// Locale-aware upper-casing of wide text, as the runtime library's towupper
// does it under the process locale (set with setlocale; the "C" locale maps
// only the ASCII letters, as on the system).
#pragma once

#include <string>
#include <string_view>

namespace win {

std::wstring UpperCase(std::wstring_view text);
void UpperCaseInPlace(std::wstring& text);

}  // namespace win
