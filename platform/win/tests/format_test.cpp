// printf formats with their Windows meaning.
#include "platform/win/format.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(FormatTest, IntegerSizesFollowWindows) {
    // The value is above the signed 32-bit range: read as signed it would print as -294967296, and
    // read as 64 bits it could pick up stray upper bytes.
    const std::uint32_t dword = 4000000000u;
    EXPECT_EQ(win::Format("%lu", dword), "4000000000");
    EXPECT_EQ(win::Format("%ld", static_cast<std::int32_t>(-5)), "-5");
    // This is minus 2 to the 40th, which no 32-bit read could give.
    EXPECT_EQ(win::Format("%I64d", static_cast<std::int64_t>(-1) << 40), "-1099511627776");
    EXPECT_EQ(win::Format("%I64u", UINT64_C(18446744073709551615)), "18446744073709551615");
    EXPECT_EQ(win::Format("%08X", 0xBEEFu), "0000BEEF");
    EXPECT_EQ(win::Format("%-4d|%+d|%%", 7, 3), "7   |+3|%");
    EXPECT_EQ(win::Format("%*d", 5, 42), "   42");
    EXPECT_EQ(win::Format("%.3f %g", 1.5, 0.25), "1.500 0.25");
    EXPECT_EQ(win::Format(L"%lu %I64x", dword, UINT64_C(0x1234567890)), L"4000000000 1234567890");
}

TEST(FormatTest, TextWidthsFollowWindows) {
    // In narrow formats %s is narrow and %S wide; in wide formats the reverse.
    EXPECT_EQ(win::Format("%s/%S/%hs/%ls", "a", L"b", "c", L"d"), "a/b/c/d");
    EXPECT_EQ(win::Format(L"%s/%S/%hs/%ls/%ws", L"a", "b", "c", L"d", L"e"), L"a/b/c/d/e");
    EXPECT_EQ(win::Format("%c%C", 'x', L'y'), "xy");
    EXPECT_EQ(win::Format(L"%c%C", L'x', 'y'), L"xy");
}

TEST(FormatTest, NarrowArgumentsConvertFromShiftJis) {
    EXPECT_EQ(win::Format(L"[%S]", "日本"), L"[日本]");
    EXPECT_EQ(win::Format("[%S]", L"日本"), "[日本]");
    // A width pads on the left, a minus sign moves the padding to the right, and a precision cuts
    // "xyz" to two characters.
    EXPECT_EQ(win::Format("[%5s][%-3s][%.2s]", "ab", "c", "xyz"), "[   ab][c  ][xy]");
    // A null text prints a placeholder instead of being read. The cast gives the bare null the
    // pointer type that %s expects here.
    EXPECT_EQ(win::Format(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)");
}

}  // namespace
