// The counted text's conversions, formatting, concatenation and the bounded
// print.
#include "core/basic_string_ops.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the helpers around the counted text, with Format wrapping the va_list formatter so that
// tests can call it like printf. A length of -1 means "up to the terminating zero", and an empty
// result is the null text.
basic_string_t<char> Format(const char* format, ...) {
    // The target starts with content, so a formatter that appended would be noticed.
    basic_string_t<char> target("old", -1);
    va_list arguments;
    va_start(arguments, format);
    basic_string_format(target, format, arguments);
    va_end(arguments);
    return target;
}

TEST(BasicStringOpsTest, WideFormAndBack) {
    EXPECT_EQ(to_wstring(basic_string_t<char>("abc", -1)), L"abc");
    EXPECT_EQ(to_wstring(basic_string_t<char>()), L"");
    EXPECT_STREQ(basic_string_from_wide(L"xyz", -1).c_str(), "xyz");
    EXPECT_STREQ(basic_string_from_wide(L"xyz", 2).c_str(), "xy");
    EXPECT_TRUE(basic_string_from_wide(L"", -1).empty());
    // A null pointer gives the empty text even with a length of 3.
    EXPECT_TRUE(basic_string_from_wide(nullptr, 3).empty());
}

TEST(BasicStringOpsTest, FormatReplacesTheTarget) {
    const basic_string_t<char> formatted = Format("%s-%03d", "id", 7);
    EXPECT_STREQ(formatted.c_str(), "id-007");
    EXPECT_EQ(formatted.length(), 6);
    EXPECT_TRUE(Format("%s", "").empty()) << "an empty result is the null text";
    const std::string long_text(5000, 'x');
    // The 5000 characters and the "!" all arrive, so long output isn't cut.
    EXPECT_EQ(Format("%s!", long_text.c_str()).length(), 5001);
}

// Explicit lengths take a prefix: one character of "abc" and two of "def" give "ade". A null side
// counts as empty whatever its length says, as with the 5 here.
TEST(BasicStringOpsTest, ConcatenationTable) {
    const struct {
        const char* first;
        std::int32_t first_length;
        const char* second;
        std::int32_t second_length;
        const char* expected;  // null: the null text
    } cases[] = {
        {"ab", -1, "cd", -1, "abcd"},  {"abc", 1, "def", 2, "ade"},
        {nullptr, -1, "cd", -1, "cd"}, {"ab", -1, nullptr, 5, "ab"},
        {"", -1, "", -1, nullptr},     {nullptr, -1, nullptr, -1, nullptr},
    };
    for (const auto& c : cases) {
        const basic_string_t<char> joined =
            basic_string_concat(c.first, c.first_length, c.second, c.second_length);
        if (c.expected == nullptr) {
            EXPECT_TRUE(joined.empty());
        } else {
            EXPECT_STREQ(joined.c_str(), c.expected);
        }
    }
}

TEST(BasicStringOpsTest, BoundedPrintNeverPassesItsBuffer) {
    char buffer[260];
    // The fill makes a write past the limit visible.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(bounded_print_256(buffer, "%d:%s", 12, "ab"), 5);
    EXPECT_STREQ(buffer, "12:ab");
    const std::string long_text(300, 'y');
    // The return value is the number of characters stored, 255, not the 300 that the whole text
    // would need.
    EXPECT_EQ(bounded_print_256(buffer, "%s", long_text.c_str()), 255);
    EXPECT_EQ(std::string(buffer), long_text.substr(0, 255));
    // Index 255 holds the terminating zero, so 256 is the first byte that must stay untouched.
    EXPECT_EQ(buffer[256], '#');
}

}  // namespace
