// Character classes from the C library's Unicode tables (the C.UTF-8 locale),
// with the few places where the system's answer differs from C's.
#include "platform/win/char_type.h"

#include <locale.h>
#include <wctype.h>

#include <cwchar>

#include "platform/win/last_error.h"

namespace win {
namespace {

locale_t UnicodeLocale() {
    // Kept for the life of the process.
    static locale_t locale = [] {
        locale_t created = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
        return created != locale_t{} ? created : newlocale(LC_CTYPE_MASK, "C", locale_t{});
    }();
    return locale;
}

Word Classify(wchar_t c, locale_t locale) {
    Word mask = 0;
    const wint_t w = static_cast<wint_t>(c);
    if (iswupper_l(w, locale)) mask |= kC1Upper;
    if (iswlower_l(w, locale)) mask |= kC1Lower;
    // Full-width digits count as digits for the system.
    if ((c >= L'0' && c <= L'9') || (c >= 0xFF10 && c <= 0xFF19)) mask |= kC1Digit;
    if (iswspace_l(w, locale) || c == 0x00A0) mask |= kC1Space;
    if (iswpunct_l(w, locale) && !(mask & kC1Digit)) mask |= kC1Punct;
    if (iswcntrl_l(w, locale)) mask |= kC1Cntrl;
    if (c == L' ' || c == L'\t' || c == 0x00A0 || c == 0x3000) mask |= kC1Blank;
    if ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F')) {
        mask |= kC1Xdigit;
    }
    if (iswalpha_l(w, locale) && !(mask & kC1Digit)) mask |= kC1Alpha;
    if (mask != 0 || iswprint_l(w, locale)) mask |= kC1Defined;
    return mask;
}

}  // namespace

Bool GetStringTypeEx(Dword /*locale*/, Dword info_type, const wchar_t* text, int length,
                     Word* types) {
    if (text == nullptr || types == nullptr || length < -1) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    if (info_type != kCharTypeClass1) {
        SetLastError(kErrorInvalidFlags);
        return 0;
    }
    const size_t count = length == -1 ? std::wcslen(text) + 1 : static_cast<size_t>(length);
    const locale_t locale = UnicodeLocale();
    for (size_t i = 0; i < count; ++i) types[i] = Classify(text[i], locale);
    return 1;
}

}  // namespace win
