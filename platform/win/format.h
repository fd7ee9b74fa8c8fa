// printf-style formatting with the meaning the formats have on Windows, since
// the system's format texts are written for it:
//  - "l" on an integer conversion is 32-bit ("%lu" of a Dword), "I64" is
//    64-bit, "I" is pointer-sized;
//  - in narrow formats "%s" is a narrow text and "%S" a wide one; in wide
//    formats "%s" is a wide text and "%S" a narrow one ("%hs" is always
//    narrow, "%ls" and "%ws" always wide; "%c" and "%C" likewise);
//  - narrow texts are in the thread's ANSI code page (932) and are converted
//    where they meet wide ones.
// "%n" is not supported and formats nothing.
#pragma once

#include <cstdarg>
#include <string>

namespace win {

std::string FormatV(const char* format, va_list args);
std::wstring FormatV(const wchar_t* format, va_list args);

std::string Format(const char* format, ...);
std::wstring Format(const wchar_t* format, ...);

}  // namespace win
