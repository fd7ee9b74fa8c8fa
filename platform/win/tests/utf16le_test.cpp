// Wide text to UTF-16LE bytes and back.
#include "platform/win/utf16le.h"

#include <gtest/gtest.h>

namespace win {
namespace {

// One row of the round trip: text is encoded and compared with bytes, then bytes are decoded and
// compared with read_back. The two texts differ only for a value beyond Unicode, which comes back
// as U+FFFD.
struct Utf16Case {
    const char* what;
    std::wstring text;
    std::vector<std::uint8_t> bytes;
    std::wstring read_back;
};

TEST(Utf16Le, EncodesAndDecodesSurrogatesAndKeepsLoneOnes) {
    // The pair for U+1F600 works out as 0x1F600 - 0x10000 = 0xF600, giving units 0xD83D and
    // 0xDE00, stored low byte first as 3D D8 00 DE.
    const Utf16Case cases[] = {
        {"basic plane", L"A\u3042", {0x41, 0x00, 0x42, 0x30}, L"A\u3042"},
        {"past the basic plane", L"\U0001F600", {0x3D, 0xD8, 0x00, 0xDE}, L"\U0001F600"},
        {"last character", L"\U0010FFFF", {0xFF, 0xDB, 0xFF, 0xDF}, L"\U0010FFFF"},
        {"lone high surrogate",
         std::wstring(1, wchar_t(0xD800)) + L"x",
         {0x00, 0xD8, 0x78, 0x00},
         std::wstring(1, wchar_t(0xD800)) + L"x"},
        {"lone low surrogate",
         std::wstring(1, wchar_t(0xDC00)),
         {0x00, 0xDC},
         std::wstring(1, wchar_t(0xDC00))},
        {"no character", std::wstring(1, wchar_t(0x110000)), {0xFD, 0xFF}, L"\uFFFD"},
        {"empty", L"", {}, L""},
    };
    for (const Utf16Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = {0xEE};  // appended after what is there
        AppendUtf16Le(c.text, bytes);
        // Skips the 0xEE put there beforehand, so an encoder that overwrote the vector would fail
        // the comparison.
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 1, bytes.end()), c.bytes);
        EXPECT_EQ(Utf16LeToWide(c.bytes), c.read_back);
    }
    const std::uint8_t odd[] = {0x41, 0x00, 0x42};
    EXPECT_EQ(Utf16LeToWide(odd), L"A");  // the odd last byte is no unit
}

}  // namespace
}  // namespace win
