// bit32 and flag32: results in their unsigned, signed and boolean forms, and
// the exact error texts.
#include "script/bit32.h"

#include <gtest/gtest.h>

#include <cmath>

#include "script/tests/script_fixture.h"

namespace {

using script_testing::ScriptFixture;

// Both tables below use this pair. In kErrors `result` holds the message alone; the test that
// reads it puts the chunk name and line in front.
struct BitCase {
    const char* expression;
    const char* result;  // tostring of the value
};

// The rows fix the form of a result: bnot, extract, replace and the number-returning flag32
// functions give signed values, so bnot(0) is -1, while band, the shifts and the rotates give
// unsigned ones, so band(-1) is 4294967295. A negative count shifts the other way, as in lshift(8,
// -2) = 2. A count of 32 or more clears the word, except that arshift fills it with the sign bit.
// Rotate counts wrap at 32, so lrotate(1, 33) is 2.
const BitCase kResults[] = {
    {"bit32.bnot(0)", "-1"},
    {"bit32.bnot(-1)", "0"},
    {"bit32.band(-1)", "4294967295"},
    {"bit32.band(0xFF, 0x0F, 0x3C)", "12"},
    {"bit32.bor(1, 2, 4)", "7"},
    {"bit32.bxor(5, 3)", "6"},
    {"bit32.band('12', 4)", "4"},
    {"bit32.btest(1, 2)", "false"},
    {"bit32.btest(3, 2)", "true"},
    {"bit32.band(4294967301)", "5"},
    {"bit32.band(3.9)", "3"},
    {"bit32.band(-3.9)", "4294967293"},
    {"bit32.band(1e300)", "0"},
    {"bit32.band(0/0)", "0"},
    {"bit32.lshift(1, 31)", "2147483648"},
    {"bit32.lshift(1, 32)", "0"},
    {"bit32.lshift(8, -2)", "2"},
    {"bit32.lshift(1, 1e12)", "0"},
    {"bit32.rshift(0x80000000, 31)", "1"},
    {"bit32.rshift(1, -3)", "8"},
    {"bit32.arshift(0x80000000, 40)", "4294967295"},
    {"bit32.arshift(0x80000000, -40)", "0"},
    {"bit32.arshift(0x80000000, 4)", "4160749568"},
    {"bit32.arshift(0x40000000, 40)", "0"},
    {"bit32.arshift(1, -4)", "16"},
    {"bit32.lrotate(0x80000001, 1)", "3"},
    {"bit32.lrotate(1, -1)", "2147483648"},
    {"bit32.lrotate(1, 33)", "2"},
    {"bit32.rrotate(1, 1)", "2147483648"},
    {"bit32.rrotate(1, -2)", "4"},
    {"bit32.lrotate(5, -2147483648)", "5"},
    {"bit32.extract(0xF0, 4, 4)", "15"},
    {"bit32.extract(-1, 0, 32)", "-1"},
    {"bit32.extract(0x80000000, 31)", "1"},
    {"bit32.extract(7, 1, 0)", "0"},
    {"bit32.replace(0, 1, 31)", "-2147483648"},
    {"bit32.replace(0xFF, 0, 4, 4)", "15"},
    {"bit32.replace(5, 9, 1, 0)", "5"},
    {"flag32.up(0, 1, 4)", "5"},
    {"flag32.down(7, 2)", "5"},
    {"flag32.down(-1, 1)", "-2"},
    {"flag32.set(7, false, 2)", "5"},
    {"flag32.set(1, true, 2, 4)", "7"},
    {"flag32.set(1, nil, 1)", "0"},
    {"flag32.test(8, 1, 2)", "false"},
    {"flag32.test(8, 1, 8)", "true"},
    {"flag32.up(3, 'x')", "3"},
    {"flag32.up(0, 0x80000000)", "-2147483648"},
};

// For extract, field plus width may reach 32, as extract(-1, 0, 32) in kResults shows, but 33 is
// refused and so is 0. The field is checked ahead of the sum: extract(1, 32) gets the field text.
// A negative field gets the same text as one of 32.
const BitCase kErrors[] = {
    {"bit32.bnot()", "bit32.bnot: invalid arguments."},
    {"bit32.bnot(1, 2)", "bit32.bnot: invalid arguments."},
    {"bit32.bnot('x')", "bit32.bnot: invalid arguments."},
    {"bit32.bor()", "bit32.bor: invalid arguments."},
    {"bit32.band(1, {})", "bit32.band: invalid arguments."},
    {"bit32.bxor(nil)", "bit32.bxor: invalid arguments."},
    {"bit32.btest()", "bit32.btest: invalid arguments."},
    {"bit32.lshift(1)", "bit32.lshift: invalid arguments."},
    {"bit32.lshift(1, 2, 3)", "bit32.lshift: invalid arguments."},
    {"bit32.rshift(1, 'x')", "bit32.rshift: invalid arguments."},
    {"bit32.arshift()", "bit32.arshift: invalid arguments."},
    {"bit32.lrotate(1)", "bit32.lrotate: invalid arguments."},
    {"bit32.rrotate(true, 1)", "bit32.rrotate: invalid arguments."},
    {"bit32.extract(1)", "bit32.extract: invalid arguments."},
    {"bit32.extract(1, 2, 3, 4)", "bit32.extract: invalid arguments."},
    {"bit32.extract(1, 31, 2)", "bit32.extract: out of range. (field + width) >= 32"},
    {"bit32.extract(1, 32)", "bit32.extract: out of range. field >= 32"},
    {"bit32.extract(1, 0, 0)", "bit32.extract: out of range. (field + width) >= 32"},
    {"bit32.extract(1, -1)", "bit32.extract: out of range. field >= 32"},
    {"bit32.replace(1, 2)", "bit32.replace: invalid arguments."},
    {"bit32.replace(1, 2, 32)", "bit32.replace: out of range. field >= 32"},
    {"bit32.replace(1, 2, 30, 3)", "bit32.replace: out of range. (field + width) >= 32"},
    {"flag32.up(3)", "flag32.up: invalid arguments."},
    {"flag32.up(3, 1, 'x')", "flag32.up: invalid arguments."},
    {"flag32.up('x', 1)", "flag32.up: invalid arguments."},
    {"flag32.down(1)", "flag32.down: invalid arguments."},
    {"flag32.set(1, true)", "flag32.set: invalid arguments."},
    {"flag32.test()", "flag32.test: invalid arguments."},
};

class Bit32Test : public ScriptFixture {};

TEST_F(Bit32Test, Results) {
    // EXPECT lets the loop go on after a failing row, and the streamed expression tells which row
    // it was.
    for (const BitCase& c : kResults) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

TEST_F(Bit32Test, ErrorsCarryTheCallersPosition) {
    for (const BitCase& c : kErrors) {
        // Lua names a chunk loaded from a string after its source, so the expected prefix repeats
        // the statement. Rows have to stay short and on one line, because Lua shortens a longer
        // source with dots in that prefix and the comparison would fail.
        EXPECT_EQ(ErrorOf(std::string("local v = ") + c.expression),
                  std::string("[string \"local v = ") + c.expression + "\"]:1: " + c.result)
            << c.expression;
    }
}

TEST(ToBitWordTest, TruncatesTowardZeroAndKeepsLow32Bits) {
    EXPECT_EQ(ToBitWord(-1), 0xFFFFFFFFu);
    // 4294967301 is 2^32 + 5, so the low word is 5.
    EXPECT_EQ(ToBitWord(4294967301.0), 5u);
    EXPECT_EQ(ToBitWord(-3.9), 0xFFFFFFFDu);
    // Several multiples of 2^32 below zero, the wrap must still leave -2, which is 0xFFFFFFFE.
    EXPECT_EQ(ToBitWord(-4294967296.0 * 3 - 2), 0xFFFFFFFEu);
    // Casting infinity to an integer is undefined in C++, so the conversion needs its own answer
    // for it, 0.
    EXPECT_EQ(ToBitWord(HUGE_VAL), 0u);
}

}  // namespace
