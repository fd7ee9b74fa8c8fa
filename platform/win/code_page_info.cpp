// Code-page information over the converter's table.
#include "platform/win/code_page_info.h"

#include "platform/win/code_page.h"
#include "platform/win/last_error.h"

namespace win {

// Answers the pseudo code-page numbers from the switch and hands any other number back once the
// converter knows it; a failure leaves `resolved` unwritten.
Bool GetCodePageInfo(Uint code_page, Uint* resolved) {
    if (resolved == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    switch (code_page) {
        case kCodePageAnsi:
        case kCodePageThreadAnsi:
            *resolved = AnsiCodePage();
            return 1;
        case kCodePageOem:
            *resolved = OemCodePage();
            return 1;
        case kCodePageMac:
            *resolved = kCodePageMacJapanese;
            return 1;
        default:
            break;
    }
    // 42 is refused here by number, whatever the converter's table says about it.
    if (code_page == kCodePageSymbol || !IsSystemCodePage(code_page)) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    *resolved = code_page;
    return 1;
}

}  // namespace win
