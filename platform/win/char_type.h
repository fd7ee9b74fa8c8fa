// The system's character-type query for wide text, class 1 (the C1_* bits:
// letters, digits, spaces, punctuation, control characters). Classification
// follows Unicode and is the same for every locale.
#pragma once

#include "platform/win/types.h"

namespace win {

inline constexpr Dword kLocaleJapanese = 1041;

inline constexpr Dword kCharTypeClass1 = 1;  // CT_CTYPE1

inline constexpr Word kC1Upper = 0x0001;
inline constexpr Word kC1Lower = 0x0002;
inline constexpr Word kC1Digit = 0x0004;
inline constexpr Word kC1Space = 0x0008;
inline constexpr Word kC1Punct = 0x0010;
inline constexpr Word kC1Cntrl = 0x0020;
inline constexpr Word kC1Blank = 0x0040;
inline constexpr Word kC1Xdigit = 0x0080;
inline constexpr Word kC1Alpha = 0x0100;
inline constexpr Word kC1Defined = 0x0200;

inline constexpr Dword kErrorInvalidFlags = 1004;

// Writes one C1_* mask per character of `text` into `types` (-1: up to and
// including the terminating zero). Only class 1 is supported: classes 2 and 3
// fail with kErrorInvalidFlags. Null pointers or a length below -1 fail with
// kErrorInvalidParameter. Returns 1 on success, 0 on failure.
Bool GetStringTypeEx(Dword locale, Dword info_type, const wchar_t* text, int length, Word* types);

}  // namespace win
