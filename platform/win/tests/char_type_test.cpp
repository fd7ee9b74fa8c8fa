// Character classes of the character-type query.
#include "platform/win/char_type.h"

#include <gtest/gtest.h>

#include "platform/win/last_error.h"

namespace {

// Runs the query on single characters against two masks, one of bits that must be present and one
// of bits that must be absent; bits in neither mask are left open. A second test covers refused
// calls, which return 0 and set the last error, and the length of -1.
TEST(CharTypeTest, ClassifiesControlSpaceAndLetters) {
    const struct {
        wchar_t c;
        win::Word set;    // bits that must be set
        win::Word clear;  // bits that must be clear
    } cases[] = {
        {L'\t', win::kC1Cntrl | win::kC1Space | win::kC1Blank, win::kC1Alpha},
        {L'\r', win::kC1Cntrl | win::kC1Space, win::kC1Blank},
        {L'\a', win::kC1Cntrl, win::kC1Space},
        {0x1B, win::kC1Cntrl, win::kC1Space},
        {L' ', win::kC1Space | win::kC1Blank, win::kC1Cntrl},
        {0x3000, win::kC1Space | win::kC1Blank, win::kC1Cntrl},  // ideographic space
        {L'A', win::kC1Upper | win::kC1Alpha | win::kC1Xdigit, win::kC1Cntrl},
        {L'z', win::kC1Lower | win::kC1Alpha, win::kC1Xdigit},
        {L'7', win::kC1Digit | win::kC1Xdigit, win::kC1Alpha},
        {0xFF11, win::kC1Digit, win::kC1Alpha},  // full-width one
        {L'!', win::kC1Punct, win::kC1Cntrl},
        {L'漢', win::kC1Alpha | win::kC1Defined, win::kC1Cntrl | win::kC1Space},
    };
    for (const auto& c : cases) {
        win::Word type = 0;
        ASSERT_EQ(win::GetStringTypeEx(win::kLocaleJapanese, win::kCharTypeClass1, &c.c, 1, &type),
                  1);
        EXPECT_EQ(type & c.set, c.set) << static_cast<int>(c.c);
        EXPECT_EQ(type & c.clear, 0) << static_cast<int>(c.c);
    }
}

// The last error is read right after each refused call, before another call can replace it.
TEST(CharTypeTest, RefusesOtherClassesAndBadArguments) {
    win::Word types[4];
    // Class 2 is refused although the text, its length and the output array are all usable, so the
    // class alone decides.
    EXPECT_EQ(win::GetStringTypeEx(win::kLocaleJapanese, 2, L"ab", 2, types), 0);
    EXPECT_EQ(win::GetLastError(), win::kErrorInvalidFlags);
    EXPECT_EQ(win::GetStringTypeEx(win::kLocaleJapanese, win::kCharTypeClass1, nullptr, 2, types),
              0);
    EXPECT_EQ(win::GetLastError(), win::kErrorInvalidParameter);
    // -1 counts the terminating zero, a control character.
    ASSERT_EQ(win::GetStringTypeEx(win::kLocaleJapanese, win::kCharTypeClass1, L"ab", -1, types),
              1);
    // With -1 the text "ab" yields three results, the letters at 0 and 1 and the terminator at 2,
    // so the output array needs room for one more than the visible characters.
    EXPECT_TRUE(types[2] & win::kC1Cntrl);
}

}  // namespace
