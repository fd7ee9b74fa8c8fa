// bit32 and flag32. Each function checks its arguments before anything else,
// so that its errors are raised with no C++ object alive.
#include "script/bit32.h"

#include <bit>
#include <cmath>

#include <lua.hpp>

namespace {

// Two to the power 32, the modulus by which ToBitWord reduces a number to its low 32 bits. A
// double holds it exactly.
constexpr double kWordRange = 4294967296.0;

// lua_tonumber gives 0 for a value it can't convert, so a wrong type would pass unnoticed here.
// Callers therefore test the types first.
std::uint32_t Word(lua_State* state, int index) {
    return ToBitWord(lua_tonumber(state, index));
}

// A shift or rotate displacement: truncated toward zero, limited to the
// 32-bit range (every displacement beyond it acts like the limit).
std::int64_t Displacement(lua_State* state, int index) {
    const double value = lua_tonumber(state, index);
    // NaN fails both comparisons below and would reach the cast, whose result is undefined for it.
    if (std::isnan(value)) return 0;
    // The two limits keep the cast in range. The 64-bit result also lets RRotate and RShift negate
    // -2147483648 without overflow.
    if (value <= -2147483648.0) return -2147483648LL;
    if (value >= 2147483647.0) return 2147483647LL;
    return static_cast<std::int64_t>(value);
}

// Gives the lowest `width` bits set: 5 gives 31, 0 gives 0. Width 32 needs its own case because
// shifting a 32-bit word by 32 is undefined.
std::uint32_t Mask(std::uint32_t width) {
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
}

// An empty range (`from` above `to`) passes. lua_isnumber also accepts strings that convert to a
// number, so "12" counts as 12.
bool AllNumbers(lua_State* state, int from, int to) {
    for (int i = from; i <= to; ++i) {
        if (!lua_isnumber(state, i)) return false;
    }
    return true;
}

// Clears the whole stack first, so a caller must have read its arguments before the call. The word
// 0xFFFFFFFF arrives in Lua as 4294967295.
int PushUnsigned(lua_State* state, std::uint32_t word) {
    lua_settop(state, 0);
    lua_pushnumber(state, static_cast<lua_Number>(word));
    return 1;
}

// Like PushUnsigned, but the top bit counts as the sign: 0xFFFFFFFF arrives as -1. Scripts see the
// difference when they compare results, so each function must keep to its form.
int PushSigned(lua_State* state, std::uint32_t word) {
    lua_settop(state, 0);
    lua_pushnumber(state, static_cast<lua_Number>(static_cast<std::int32_t>(word)));
    return 1;
}

int PushBoolean(lua_State* state, bool value) {
    lua_settop(state, 0);
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
}

// luaL_error leaves by a jump and doesn't return; the return type only lets callers write `return
// Invalid(...)`.
int Invalid(lua_State* state, const char* library, const char* name) {
    return luaL_error(state, "%s.%s: invalid arguments.", library, name);
}

// Checks one or more numbers and folds them with `op`.
template <typename Op>
bool Fold(lua_State* state, std::uint32_t* out, Op op) {
    const int count = lua_gettop(state);
    // With no argument there is nothing to fold, so that is an error too. A single number passes
    // through as its own word, and `out` stays untouched on failure.
    if (count < 1 || !AllNumbers(state, 1, count)) return false;
    std::uint32_t word = Word(state, 1);
    for (int i = 2; i <= count; ++i) word = op(word, Word(state, i));
    *out = word;
    return true;
}

bool TwoNumbers(lua_State* state) {
    return lua_gettop(state) == 2 && AllNumbers(state, 1, 2);
}

int BNot(lua_State* state) {
    if (lua_gettop(state) != 1 || !lua_isnumber(state, 1)) return Invalid(state, "bit32", "bnot");
    // The result is signed, so bnot(0) gives -1 and not 4294967295.
    return PushSigned(state, ~Word(state, 1));
}

int BAnd(lua_State* state) {
    std::uint32_t word = 0;
    if (!Fold(state, &word, [](std::uint32_t a, std::uint32_t b) { return a & b; })) {
        return Invalid(state, "bit32", "band");
    }
    return PushUnsigned(state, word);
}

int BOr(lua_State* state) {
    std::uint32_t word = 0;
    if (!Fold(state, &word, [](std::uint32_t a, std::uint32_t b) { return a | b; })) {
        return Invalid(state, "bit32", "bor");
    }
    return PushUnsigned(state, word);
}

int BXor(lua_State* state) {
    std::uint32_t word = 0;
    if (!Fold(state, &word, [](std::uint32_t a, std::uint32_t b) { return a ^ b; })) {
        return Invalid(state, "bit32", "bxor");
    }
    return PushUnsigned(state, word);
}

// Tests the AND of all arguments together, not pair by pair: btest(6, 3) is true as 2 remains,
// btest(6, 3, 4) is false.
int BTest(lua_State* state) {
    std::uint32_t word = 0;
    if (!Fold(state, &word, [](std::uint32_t a, std::uint32_t b) { return a & b; })) {
        return Invalid(state, "bit32", "btest");
    }
    return PushBoolean(state, word != 0);
}

std::uint32_t RotateLeft(std::uint32_t x, std::int64_t d) {
    // The remainder keeps the count within 0 to 31, as a full turn of 32 changes nothing. A
    // negative count turns the other way: -33 rotates right by 1.
    return d >= 0 ? std::rotl(x, static_cast<int>(d % 32))
                  : std::rotr(x, static_cast<int>((-d) % 32));
}

std::uint32_t ShiftLeft(std::uint32_t x, std::int64_t d) {
    // C++ leaves shifts by the word's width or more undefined, so they are answered here, with
    // every bit shifted out.
    if (d <= -32 || d >= 32) return 0;
    // A negative count shifts right and fills with zeros, as `x` is unsigned: 0x80000000 by -4
    // gives 0x08000000.
    return d >= 0 ? x << d : x >> -d;
}

int LRotate(lua_State* state) {
    if (!TwoNumbers(state)) return Invalid(state, "bit32", "lrotate");
    return PushUnsigned(state, RotateLeft(Word(state, 1), Displacement(state, 2)));
}

int RRotate(lua_State* state) {
    if (!TwoNumbers(state)) return Invalid(state, "bit32", "rrotate");
    // A right rotation is a left rotation by the negated count, so both directions share one body.
    return PushUnsigned(state, RotateLeft(Word(state, 1), -Displacement(state, 2)));
}

int LShift(lua_State* state) {
    if (!TwoNumbers(state)) return Invalid(state, "bit32", "lshift");
    return PushUnsigned(state, ShiftLeft(Word(state, 1), Displacement(state, 2)));
}

int RShift(lua_State* state) {
    if (!TwoNumbers(state)) return Invalid(state, "bit32", "rshift");
    return PushUnsigned(state, ShiftLeft(Word(state, 1), -Displacement(state, 2)));
}

int ArShift(lua_State* state) {
    if (!TwoNumbers(state)) return Invalid(state, "bit32", "arshift");
    const std::uint32_t x = Word(state, 1);
    const std::int64_t d = Displacement(state, 2);
    std::uint32_t result = 0;
    // From 32 on only copies of the sign bit are left: all ones for a word with its top bit set,
    // else 0.
    if (d >= 32) {
        result = (x & 0x80000000u) != 0 ? 0xFFFFFFFFu : 0;
    } else if (d <= -32) {
        result = 0;
    } else if (d >= 0) {
        // The signed cast makes the shift copy the top bit downward: 0x80000000 by 4 gives
        // 0xF8000000, which is then pushed unsigned as 4160749568.
        result = static_cast<std::uint32_t>(static_cast<std::int32_t>(x) >> d);
    } else {
        // Here the count lies between -31 and -1, so the negated shift is in range.
        result = x << -d;
    }
    return PushUnsigned(state, result);
}

// The range rules of extract and replace; 0 when they pass, else the error.
int CheckField(lua_State* state, const char* name, std::uint32_t field, std::uint32_t width) {
    // The field is already an unsigned word, so a negative position such as -1 has become
    // 0xFFFFFFFF and is refused here too.
    if (field > 31) return luaL_error(state, "bit32.%s: out of range. field >= 32", name);
    // The sum is the index of the field's last bit: field 28 with width 4 ends at bit 31 and
    // passes, width 5 would end at 32 and fails.
    if (field + width - 1u > 31u)
        return luaL_error(state, "bit32.%s: out of range. (field + width) >= 32", name);
    return 0;
}

int Extract(lua_State* state) {
    const int count = lua_gettop(state);
    if (count < 2 || count > 3 || !AllNumbers(state, 1, count))
        return Invalid(state, "bit32", "extract");
    const std::uint32_t n = Word(state, 1);
    const std::uint32_t field = Word(state, 2);
    const std::uint32_t width = count == 3 ? Word(state, 3) : 1u;
    // The return value can be ignored, since a failed check raises the error and never comes back.
    // The shift below relies on a field of at most 31.
    CheckField(state, "extract", field, width);
    // Moves the field down to bit 0 and cuts off what lies above: extract(0xF0, 4, 4) gives 15. A
    // full-width field with its top bit set comes out negative.
    return PushSigned(state, (n >> field) & Mask(width));
}

int Replace(lua_State* state) {
    const int count = lua_gettop(state);
    if (count < 3 || count > 4 || !AllNumbers(state, 1, count))
        return Invalid(state, "bit32", "replace");
    const std::uint32_t n = Word(state, 1);
    const std::uint32_t v = Word(state, 2);
    const std::uint32_t field = Word(state, 3);
    const std::uint32_t width = count == 4 ? Word(state, 4) : 1u;
    CheckField(state, "replace", field, width);
    // Marks the bits to overwrite. For replace(0xFF, 5, 4, 4) it is 0xF0, and the result is 0x50 |
    // 0x0F, that is 95. Bits of `v` beyond the width are cut off by the same mask.
    const std::uint32_t m = Mask(width) << field;
    return PushSigned(state, ((v << field) & m) | (n & ~m));
}

// The flag word at 1 and the masks from `first`: the first mask is taken
// without a type test, every further one must be a number.
bool FlagMask(lua_State* state, int first, std::uint32_t* mask) {
    const int count = lua_gettop(state);
    // At least one mask is required. The test from `first + 1` is an empty range when there is
    // just one.
    if (count < first || !lua_isnumber(state, 1) || !AllNumbers(state, first + 1, count))
        return false;
    std::uint32_t word = Word(state, first);
    for (int i = first + 1; i <= count; ++i) word |= Word(state, i);
    *mask = word;
    return true;
}

int FlagUp(lua_State* state) {
    std::uint32_t mask = 0;
    if (!FlagMask(state, 2, &mask)) return Invalid(state, "flag32", "up");
    return PushSigned(state, Word(state, 1) | mask);
}

int FlagDown(lua_State* state) {
    std::uint32_t mask = 0;
    if (!FlagMask(state, 2, &mask)) return Invalid(state, "flag32", "down");
    // Clears every bit named by one of the masks: down(7, 2) gives 5.
    return PushSigned(state, Word(state, 1) & ~mask);
}

int FlagSet(lua_State* state) {
    std::uint32_t mask = 0;
    if (!FlagMask(state, 3, &mask)) return Invalid(state, "flag32", "set");
    const std::uint32_t v = Word(state, 1);
    // Lua's truth rule applies to the second argument: only nil and false clear the bits, while
    // the number 0 sets them.
    return PushSigned(state, lua_toboolean(state, 2) ? v | mask : v & ~mask);
}

int FlagTest(lua_State* state) {
    std::uint32_t mask = 0;
    if (!FlagMask(state, 2, &mask)) return Invalid(state, "flag32", "test");
    // One shared bit is enough; test(4, 6) is true although bit 1 is not set.
    return PushBoolean(state, (Word(state, 1) & mask) != 0);
}

// Expects the table on top of the stack. The pushed function moves it to -2, and lua_setfield pops
// the function, so the table is on top again for the next call.
void SetField(lua_State* state, const char* name, lua_CFunction function) {
    lua_pushcfunction(state, function);
    lua_setfield(state, -2, name);
}

}  // namespace

std::uint32_t ToBitWord(double value) {
    if (!std::isfinite(value)) return 0;
    // Reduces before the cast, because converting a double outside the word's range is undefined.
    // fmod keeps the sign of its first operand, so a negative number needs the step below: -1
    // becomes 4294967295.
    double low = std::fmod(std::trunc(value), kWordRange);
    if (low < 0) low += kWordRange;
    return static_cast<std::uint32_t>(low);
}

void OpenBit32Libraries(lua_State* state) {
    lua_newtable(state);
    SetField(state, "bnot", BNot);
    SetField(state, "band", BAnd);
    SetField(state, "bor", BOr);
    SetField(state, "bxor", BXor);
    SetField(state, "lrotate", LRotate);
    SetField(state, "rrotate", RRotate);
    SetField(state, "lshift", LShift);
    SetField(state, "rshift", RShift);
    SetField(state, "arshift", ArShift);
    SetField(state, "extract", Extract);
    SetField(state, "replace", Replace);
    SetField(state, "btest", BTest);
    // Pops the finished table, so the stack is as it was before the next library is built.
    lua_setglobal(state, "bit32");
    lua_newtable(state);
    SetField(state, "up", FlagUp);
    SetField(state, "down", FlagDown);
    SetField(state, "set", FlagSet);
    SetField(state, "test", FlagTest);
    lua_setglobal(state, "flag32");
}
