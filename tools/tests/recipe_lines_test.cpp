// Splitting recipe texts into words: blanks, quotes, comments, line numbers.
#include <gtest/gtest.h>

#include "tools/recipe_lines.h"

namespace {

// Feeds one text with mixed line forms to SplitRecipe, then single words to the two number
// parsers. Comment and blank lines yield no entry but still count, so the three entries carry
// numbers 3, 4 and 6.
TEST(RecipeLines, WordsQuotesAndCommentsKeepTheirLineNumbers) {
    std::vector<tools::RecipeLine> lines;
    std::string error;
    ASSERT_TRUE(
        tools::SplitRecipe("# a comment \"with an open quote\n"
                           "\n"
                           "  box\t1  2\r\n"
                           "image \"two words\" #ff0000 \"\"\n"
                           "   # indented comment\n"
                           "last",
                           &lines, error));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].number, 3);
    EXPECT_EQ(lines[0].words, (std::vector<std::string>{"box", "1", "2"}));
    EXPECT_EQ(lines[1].number, 4);
    // A # inside a line starts a colour, not a comment, and an empty pair of quotes still makes a
    // word.
    EXPECT_EQ(lines[1].words, (std::vector<std::string>{"image", "two words", "#ff0000", ""}));
    EXPECT_EQ(lines[2].number, 6);
    EXPECT_EQ(lines[2].words, (std::vector<std::string>{"last"}));
}

TEST(RecipeLines, NumbersAreWholeWords) {
    EXPECT_EQ(tools::ParseRecipeNumber("-1.5"), -1.5);
    EXPECT_EQ(tools::ParseRecipeInteger("-12"), -12);
    for (const char* bad : {"", "1x", "1.5.", "nan", "inf", " 1"}) {
        EXPECT_FALSE(tools::ParseRecipeNumber(bad)) << bad;
    }
    // 3000000000 is refused because it exceeds 2147483647, the largest 32-bit signed integer.
    for (const char* bad : {"", "1.0", "3000000000", "+"}) {
        EXPECT_FALSE(tools::ParseRecipeInteger(bad)) << bad;
    }
}

}  // namespace
