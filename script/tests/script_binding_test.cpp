// The binding frame: argument checks with their exact error texts and the
// conversion of numbers to integers.
#include "script/script_binding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "script/tests/script_fixture.h"

namespace {

using script_binding::arg_t;
using script_testing::ScriptFixture;

// Reached from Lua as _Probe. check_args comes first, so int_arg runs only once all four arguments
// have passed, and the converted first argument is handed back for Eval to show.
int CheckNumberString(lua_State* state) {
    script_binding::check_args(state, "_Probe",
                               {arg_t::number, arg_t::string, arg_t::boolean, arg_t::table});
    return script_binding::push_int(state, script_binding::int_arg(state, 1));
}

class ScriptBindingTest : public ScriptFixture {
protected:
    // The base SetUp has to come first: it opens the host whose Lua state L() returns.
    void SetUp() override {
        ScriptFixture::SetUp();
        lua_register(L(), "_Probe", CheckNumberString);
    }
};

// Each rejected call has exactly one wrong argument. The accepted ones show the leniency: '12'
// passes as a number, 3 passes as a string, and nil passes for a string or a boolean but not for a
// number. A fifth argument is refused even when it is nil.
TEST_F(ScriptBindingTest, ChecksArgumentsInOrderWithExactTexts) {
    struct Case {
        const char* call;
        const char* error;  // empty: accepted
    };
    const Case cases[] = {
        {"_Probe(1, 's', true, {})", ""},
        {"_Probe('12', 3, nil, {})", ""},
        {"_Probe(1, nil, false, {})", ""},
        {"_Probe(nil, 's', true, {})", "argument #1 is 'nil'; 'number' expected."},
        {"_Probe('x', 's', true, {})", "argument #1 is 'string'; 'number' expected."},
        {"_Probe(1, {}, true, {})", "argument #2 is 'table'; 'string' expected."},
        {"_Probe(1, 's', 0, {})", "argument #3 is 'number'; 'boolean' expected."},
        {"_Probe(1, 's', true, 5)", "argument #4 is 'number'; 'table' expected."},
        {"_Probe(1, 's', true)", "argument #4 is '[no object]'; 'table' expected."},
        {"_Probe(1, 's', true, {}, 9)", "argument #5 is 'number'; '[no object]' expected."},
        {"_Probe(1, 's', true, {}, nil)", "argument #5 is 'nil'; '[no object]' expected."},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf(c.call);
        if (*c.error == '\0') {
            EXPECT_EQ(error, "") << c.call;
        } else {
            // The chunk is named after the call itself, so Lua's position prefix repeats the call.
            // Lua shortens long chunk names, so a much longer call in the table would not match
            // this text.
            EXPECT_EQ(error, std::string("[string \"") + c.call +
                                 "\"]:1: error in function '_Probe'.\n     " + c.error + "\n")
                << c.call;
        }
    }
}

// Fractions are cut toward zero, so -3.9 gives -3. One step past either limit, a huge value and
// NaN (0/0) all give -2147483648. The remaining arguments are there only to satisfy check_args.
TEST_F(ScriptBindingTest, IntegerArgumentsOutOfRangeBecomeIntMin) {
    EXPECT_EQ(Eval("_Probe(3.9, '', nil, {})"), "3");
    EXPECT_EQ(Eval("_Probe(-3.9, '', nil, {})"), "-3");
    EXPECT_EQ(Eval("_Probe(2147483647, '', nil, {})"), "2147483647");
    EXPECT_EQ(Eval("_Probe(2147483648, '', nil, {})"), "-2147483648");
    EXPECT_EQ(Eval("_Probe(-2147483649, '', nil, {})"), "-2147483648");
    EXPECT_EQ(Eval("_Probe(1e300, '', nil, {})"), "-2147483648");
    EXPECT_EQ(Eval("_Probe(0/0, '', nil, {})"), "-2147483648");
}

TEST(ScriptBindingConversionTest, ToIntAndFloat) {
    // The fraction is dropped before the range matters: 2147483647.9 is still the largest int and
    // not out of range.
    EXPECT_EQ(script_binding::to_int(-2147483648.9), INT32_MIN);
    EXPECT_EQ(script_binding::to_int(2147483647.9), 2147483647);
    EXPECT_EQ(script_binding::to_int(HUGE_VAL), INT32_MIN);
    EXPECT_EQ(script_binding::to_int(-HUGE_VAL), INT32_MIN);
    struct Case {
        double value;
        std::uint32_t expected;
    };
    // -0.9 truncates to 0 and is in range, while -1.0 is not. UINT32_MAX is both the out-of-range
    // answer and the proper result for 4294967295.9, so a caller cannot tell the two apart.
    for (const Case& c :
         {Case{-0.9, 0u}, Case{-1.0, UINT32_MAX}, Case{4294967295.9, UINT32_MAX},
          Case{4294967296.0, UINT32_MAX}, Case{3000000000.5, 3000000000u}, Case{NAN, UINT32_MAX}})
        EXPECT_EQ(script_binding::to_uint(c.value), c.expected) << c.value;
}

}  // namespace
