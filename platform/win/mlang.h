// The fallback code-page converter of "mlang.dll": conversions between wide
// text and the Internet encodings the system converter does not know
// (ISO-2022-JP 50220, EUC-JP 51932 and 20932, UTF-16LE 1200, UTF-7 65000, ...),
// over iconv. Callers reach it through the module table (system_library.h).
#pragma once

#include "platform/win/hresult.h"
#include "platform/win/types.h"

namespace win {

// `mode` is the caller's conversion-state word (may be null); the stand-in
// converts each call's text whole and keeps no shift state in it.
// `source_count`: in, the number of source units (-1: up to the terminating
// zero, which is not converted); out, the number consumed. `destination_count`:
// in, the capacity; out, the number of units written. With a null
// `destination` or a capacity of 0 only the size needed is stored. A result
// that does not fit fails with kEFail; an unknown encoding gives kSFalse and
// bad arguments kEInvalidArg. Units that do not convert become U+FFFD,
// respectively '?'.
using ConvertINetMultiByteToUnicodeProc = Hresult (*)(Dword* mode, Dword encoding,
                                                      const char* source, int* source_count,
                                                      wchar_t* destination, int* destination_count);
using ConvertINetUnicodeToMultiByteProc = Hresult (*)(Dword* mode, Dword encoding,
                                                      const wchar_t* source, int* source_count,
                                                      char* destination, int* destination_count);

Hresult ConvertINetMultiByteToUnicode(Dword* mode, Dword encoding, const char* source,
                                      int* source_count, wchar_t* destination,
                                      int* destination_count);
Hresult ConvertINetUnicodeToMultiByte(Dword* mode, Dword encoding, const wchar_t* source,
                                      int* source_count, char* destination, int* destination_count);

}  // namespace win
