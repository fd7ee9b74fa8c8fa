// Code-page conversion between narrow text (bytes in a Windows code page) and
// wide text (wchar_t), shaped after the system converter the game calls. The
// ANSI code page of every thread is 932 (Shift-JIS); conversions run on iconv.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/types.h"

namespace win {

inline constexpr Uint kCodePageAnsi = 0;        // the system ANSI code page
inline constexpr Uint kCodePageOem = 1;         // the system OEM code page
inline constexpr Uint kCodePageMac = 2;         // the Macintosh pseudo code page
inline constexpr Uint kCodePageThreadAnsi = 3;  // the calling thread's ANSI code page
inline constexpr Uint kCodePageSymbol = 42;
inline constexpr Uint kCodePageShiftJis = 932;
inline constexpr Uint kCodePageUtf8 = 65001;

// The code page the pseudo numbers 0, 1 and 3 stand for (932).
Uint AnsiCodePage();
Uint OemCodePage();

// Whether the system converter knows the code page (after resolving the pseudo
// numbers). Code pages it does not know fail with kErrorInvalidParameter.
bool IsSystemCodePage(Uint code_page);

// Converts `length` bytes of `text` (-1: up to and including the terminating
// zero, which then counts in the result). With `capacity` 0 returns the number
// of wide characters needed; otherwise writes at most `capacity` characters to
// `out` and returns the number written. 0 means failure and sets the last
// error (kErrorInvalidParameter, kErrorInsufficientBuffer). Bytes that do not
// convert become U+30FB in code page 932 and U+FFFD elsewhere.
int MultiByteToWide(Uint code_page, const char* text, int length, wchar_t* out, int capacity);

// The reverse direction; characters that do not convert become '?'.
int WideToMultiByte(Uint code_page, const wchar_t* text, int length, char* out, int capacity);

// Whether `c` starts a double-byte character of code page 932.
inline bool IsLeadByte932(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// `text` (code page 932) with its ASCII letters upper- or lower-cased; the
// bytes of double-byte characters, whose trail bytes may be letters, stay.
std::string UpperCaseAscii932(std::string_view text);
std::string LowerCaseAscii932(std::string_view text);

// Whole-text conversions for the stand-ins' own use (paths, debugger output,
// formatting): empty on empty input or failure.
std::wstring ToWide(Uint code_page, std::string_view text);
std::string ToNarrow(Uint code_page, std::wstring_view text);

// Converts with iconv between two encodings named by iconv; used by the
// system converter and by the fallback converter module. Returns false when
// iconv knows one of the names not.
bool IconvKnows(const char* encoding);

}  // namespace win
