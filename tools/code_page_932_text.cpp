// UTF-8 to code page 932, refusing what does not convert both ways.
#include "tools/code_page_932_text.h"

#include "platform/win/code_page.h"

namespace tools {

bool Utf8ToCodePage932(std::string_view utf8, std::string* out) {
    out->clear();
    // An empty text needs its own answer, since the checks below take a size of 0 as a failure.
    if (utf8.empty()) return true;
    const int length = static_cast<int>(utf8.size());
    // With no output buffer the call only measures; the same call with a buffer then does the
    // conversion.
    const int wide_size = win::MultiByteToWide(win::kCodePageUtf8, utf8.data(), length, nullptr, 0);
    if (wide_size <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    win::MultiByteToWide(win::kCodePageUtf8, utf8.data(), length, wide.data(), wide_size);
    const int size =
        win::WideToMultiByte(win::kCodePageShiftJis, wide.data(), wide_size, nullptr, 0);
    if (size <= 0) return false;
    out->assign(static_cast<std::size_t>(size), '\0');
    win::WideToMultiByte(win::kCodePageShiftJis, wide.data(), wide_size, out->data(), size);
    // Characters code page 932 lacks come back as '?': refuse them.
    std::wstring back(static_cast<std::size_t>(wide_size), L'\0');
    // Both the length and the characters must survive the way back. On a mismatch the function
    // returns false but `out` still holds the converted bytes, so callers must check the result
    // before using it.
    return win::MultiByteToWide(win::kCodePageShiftJis, out->data(), size, back.data(),
                                wide_size) == wide_size &&
           back == wide;
}

}  // namespace tools
