// Upper-casing through the C library's towupper.
#include "platform/win/upper_case.h"

#include <cwctype>

namespace win {

void UpperCaseInPlace(std::wstring& text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

std::wstring UpperCase(std::wstring_view text) {
    std::wstring upper(text);
    UpperCaseInPlace(upper);
    return upper;
}

}  // namespace win
