// The shared counted text.
#include "core/basic_string.h"

#include <gtest/gtest.h>

namespace {

// Checks the sharing and the comparison of the counted text. Copies point at one block with a use
// count, a move hands the block over without raising that count, and an empty text has no block at
// all.
TEST(BasicStringTest, CopiesShareOneBlockUntilTheLastGoes) {
    basic_string_t<char> text("hello world", 5);
    EXPECT_STREQ(text.c_str(), "hello");
    EXPECT_EQ(text.length(), 5);
    {
        basic_string_t<char> copy = text;
        // Equal addresses, not just equal characters, prove that the copy allocated nothing.
        EXPECT_EQ(copy.c_str(), text.c_str());
        EXPECT_EQ(text.use_count(), 2);
    }
    EXPECT_EQ(text.use_count(), 1);
    basic_string_t<char> moved = std::move(text);
    EXPECT_EQ(moved.use_count(), 1);
    EXPECT_TRUE(text.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
}

TEST(BasicStringTest, NullOrEmptyIsNoBlock) {
    for (const basic_string_t<char>& text :
         {basic_string_t<char>(nullptr, 3), basic_string_t<char>("", -1),
          basic_string_t<char>("abc", 0)}) {
        EXPECT_TRUE(text.empty());
        // A count of 0 tells "no block" from a block that holds an empty string; c_str() still
        // gives a readable "".
        EXPECT_EQ(text.use_count(), 0);
        EXPECT_STREQ(text.c_str(), "");
    }
    // The builder callback reports how many characters it wrote. Reporting 0 gives the null text
    // although room for 8 was asked for.
    const auto built = basic_string_t<char>::build(8, [](char*, std::int32_t) { return 0; });
    EXPECT_TRUE(built.empty());
}

TEST(BasicStringTest, DiffersComparesTheTextsUpToTheirZeros) {
    using text_t = basic_string_t<char>;
    struct differs_case_t {
        text_t a, b;
        bool differs;
    };
    const differs_case_t cases[] = {
        {text_t(nullptr, -1), text_t("", -1), false},  // both empty
        {text_t(nullptr, -1), text_t("a", -1), true},
        {text_t("abc", -1), text_t("abc", -1), false},  // two blocks, one text
        {text_t("abc", -1), text_t("abd", -1), true},
        {text_t("ab", -1), text_t("abc", -1), true},
        {text_t("abc", -1), text_t("ab", -1), true},
        {text_t("ab\0x", 4), text_t("ab", -1), false},  // what follows a zero is not read
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_t::differs(c.a, c.b), c.differs) << c.a.c_str() << " / " << c.b.c_str();
        // Each pair is also compared the other way round, which matters where one text is a prefix
        // of the other.
        EXPECT_EQ(text_t::differs(c.b, c.a), c.differs) << c.b.c_str() << " / " << c.a.c_str();
    }
}

}  // namespace
