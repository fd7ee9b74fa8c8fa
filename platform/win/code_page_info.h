// The system's extended code-page information query, reduced to the one
// field callers read: the concrete code page a number stands for.
#pragma once

#include "platform/win/types.h"

namespace win {

// Code page of the Macintosh pseudo number (kCodePageMac) on a Japanese
// system: MacJapanese.
inline constexpr Uint kCodePageMacJapanese = 10001;

// Stores in `resolved` the code page that `code_page` stands for: the ANSI
// pseudo numbers give 932, the Macintosh one 10001, and a code page the system
// converter knows gives itself. Other numbers (the symbol pseudo code page 42
// among them) fail with kErrorInvalidParameter and return 0.
Bool GetCodePageInfo(Uint code_page, Uint* resolved);

}  // namespace win
