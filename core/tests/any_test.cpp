// Variant values: deep copies, conversions, the text form, and the
// configuration conversions.
#include "core/any.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/any_config.h"

namespace {

using any::CAny;

// Checks the variant value mainly through its printed form. Text runs CAny::Print into a string
// stream, so a whole nested value can be compared as one string. Where the text can't show the
// difference, the tests compare body addresses, to prove that a copy shares nothing, or kinds, to
// tell a float 1 from an integer 1. The configuration conversions run from a table of inputs, each
// passed through all three functions and compared as text.
std::string Text(const CAny& value) {
    std::ostringstream out;
    CAny::Print(out, value);
    return out.str();
}

struct Record {
    int id;
};
enum class Mood { calm };

TEST(Any, CopyIsDeep) {
    CAny::table_t table;
    table["x"] = CAny::Int64(1);
    // Two tables and a double in one array make the copy work on nested containers as well as on a
    // plain body.
    CAny source = CAny::Array({CAny::Table(table), CAny::Table(table), CAny::Double(2.5)});
    {
        CAny copy = source;
        EXPECT_NE(&copy.AsArray()[0].AsTable(), &source.AsArray()[0].AsTable());
        EXPECT_NE(&copy.AsArray()[2].AsBody(), &source.AsArray()[2].AsBody());
        // This writes through the copy, which then goes out of scope. The source must still hold 1
        // after both the change and the destruction.
        copy.AsArray()[0].AsTable()["x"] = CAny::Text("changed");
    }
    EXPECT_EQ(source.AsArray()[0].Member("x").AsInt64(), 1);
    CAny assigned;
    assigned = source;
    EXPECT_EQ(Text(assigned), Text(source));
}

TEST(Any, ToDouble) {
    // Leading blanks are skipped and parsing stops at the first character that doesn't fit, so "
    // 2.5z" gives 2.5. Text without a number gives 0.0, not an empty value.
    EXPECT_EQ(*CAny::ToDouble(CAny::Text(" 2.5z")).BodyValue<double>(), 2.5);
    EXPECT_EQ(*CAny::ToDouble(CAny::Text("abc")).BodyValue<double>(), 0.0);
    EXPECT_EQ(*CAny::ToDouble(CAny::Bool(true)).BodyValue<double>(), 1.0);
    EXPECT_EQ(*CAny::ToDouble(CAny::Int64(-3)).BodyValue<double>(), -3.0);
    EXPECT_EQ(*CAny::ToDouble(CAny::Uint64(7)).BodyValue<double>(), 7.0);
    EXPECT_EQ(*CAny::ToDouble(CAny::Float(0.25f)).BodyValue<double>(), 0.25);
    EXPECT_EQ(*CAny::ToDouble(CAny::Body<long double>(1.5L)).BodyValue<double>(), 1.5);
    EXPECT_EQ(CAny::ToDouble(CAny()).kind(), CAny::kEmpty);
    const CAny d = CAny::Double(4.0);
    // A value that is already a double still gets a body of its own, so the result can be changed
    // without touching the input.
    const CAny converted = CAny::ToDouble(d);
    EXPECT_TRUE(converted.HoldsDouble());
    EXPECT_NE(&converted.AsBody(), &d.AsBody());
    // An array has no numeric form and keeps its kind, as the empty value does above. Callers must
    // check the kind before reading a double.
    EXPECT_EQ(CAny::ToDouble(CAny::Array({})).kind(), CAny::kArray);
    EXPECT_TRUE(CAny::Body<long double>(1.0L).HoldsLongDouble());
    EXPECT_EQ(*CAny::Body<long double>(3.0L).LongDoubleBody(), 3.0L);
}

TEST(Any, MemberOfTablesOnly) {
    CAny::table_t table;
    table["k"] = CAny::Bool(true);
    EXPECT_TRUE(CAny::Table(table).Member("k").AsBool());
    EXPECT_EQ(CAny::Table(table).Member("missing").kind(), CAny::kEmpty);
    // Asking a non-table for a member gives the empty value, the same answer as for a missing key.
    EXPECT_EQ(CAny::Int64(3).Member("k").kind(), CAny::kEmpty);
}

TEST(Any, PrintForms) {
    EXPECT_EQ(Text(CAny::Array({CAny::Bool(true), CAny::Int64(-3), CAny::Text("a")})),
              "[true,-3,a]");
    CAny::table_t table;
    table["x"] = CAny();
    EXPECT_EQ(Text(CAny::Table(table)), "{x:unknown}");
    // This is the largest unsigned 64-bit value; printed through a signed type it would come out
    // as -1.
    EXPECT_EQ(Text(CAny::Uint64(18446744073709551615ULL)), "18446744073709551615");
    EXPECT_EQ(Text(CAny::Float(0.1f)), "0.1");
    // Six significant digits are the default precision of a stream.
    EXPECT_EQ(Text(CAny::Double(1.0 / 3)), "0.333333");
    EXPECT_EQ(Text(CAny::Bool(false)), "false");
    std::ostringstream precise;
    // Print keeps the precision already set on the caller's stream, so 3.14159 comes out as 3.14
    // here.
    precise.precision(3);
    CAny::Print(precise, CAny::Float(3.14159f));
    EXPECT_EQ(precise.str(), "3.14");
}

TEST(Any, BodiesPrintTheirCleanedTypeName) {
    EXPECT_EQ(Text(CAny::Body(std::pair<int, bool>(1, true))), "(std::pair<int, bool>)");
    EXPECT_EQ(Text(CAny::Body(Record{1})), "((anonymous namespace)::Record)");
    EXPECT_EQ(Text(CAny::Body(std::vector<std::pair<int, Mood>>())),
              "(std::vector<std::pair<int, (anonymous namespace)::Mood>, "
              "std::allocator<std::pair<int, (anonymous namespace)::Mood>>>)");
}

// One row per conversion: the input and its text form after each function.
struct ConfigCase {
    const char* name;
    CAny input;
    const char* as_float;
    const char* as_int64;
    const char* as_bool;
};

class ConfigValue : public ::testing::TestWithParam<ConfigCase> {};

// Comparing the text also covers inputs that a conversion passes through, such as the array, which
// stays "[1]" in all three columns.
TEST_P(ConfigValue, Converts) {
    const ConfigCase& c = GetParam();
    EXPECT_EQ(Text(config_value_to_float(c.input)), c.as_float);
    EXPECT_EQ(Text(config_value_to_int64(c.input)), c.as_int64);
    EXPECT_EQ(Text(config_value_to_bool(c.input)), c.as_bool);
}

// Integers convert to true when they aren't zero, so -2 is true, yet the floating values 0.49 and
// -2.75 are false. Fractions are cut towards zero: -2.75 becomes -2. A float too large for 64
// bits, 1e30, gives the lowest integer.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ConfigValue,
    ::testing::Values(ConfigCase{"bool", CAny::Bool(true), "1", "1", "true"},
                      ConfigCase{"int", CAny::Int64(-2), "-2", "-2", "true"},
                      ConfigCase{"uint", CAny::Uint64(0), "0", "0", "false"},
                      ConfigCase{"float", CAny::Float(0.49f), "0.49", "0", "false"},
                      ConfigCase{"float_big", CAny::Float(1e30f), "1e+30", "-9223372036854775808",
                                 "true"},
                      ConfigCase{"text", CAny::Text(" 7.5x"), "7.5", "7", "true"},
                      ConfigCase{"double", CAny::Double(-2.75), "-2.75", "-2", "false"},
                      ConfigCase{"empty", CAny(), "unknown", "unknown", "unknown"},
                      ConfigCase{"array", CAny::Array({CAny::Int64(1)}), "[1]", "[1]", "[1]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigValueKinds, ResultKinds) {
    // The text of a float 1 and an integer 1 is the same, so the kind has to be checked
    // separately.
    EXPECT_EQ(config_value_to_float(CAny::Int64(1)).kind(), CAny::kFloat);
    EXPECT_EQ(config_value_to_int64(CAny::Text("3")).kind(), CAny::kInt64);
    EXPECT_EQ(config_value_to_bool(CAny::Double(0.5)).kind(), CAny::kBool);
    EXPECT_EQ(config_value_to_bool(CAny::Bool(false)).kind(), CAny::kBool);
}

}  // namespace
