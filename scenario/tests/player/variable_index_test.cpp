// The declaration file of the global variables, case by case.
#include "scenario/player/variable_index.h"

#include <gtest/gtest.h>

namespace {

using Declarations = std::vector<variable_declaration_t>;

TEST(VariableIndexTest, ReadsNamesAndCommentsAfterTheIndexLine) {
    // The rows are independent texts, and each expected list is compared whole and in file order,
    // so a surplus declaration fails a row just as a lost one does.
    struct Case {
        const char* what;
        std::string text;
        Declarations declarations;
    };
    const std::string index = "グローバル変数インデックス";
    // In the row about other characters, the `//` line declares nothing, then the blanks, `=` and
    // `1` are skipped because no name starts with them. `count2` is the name and `;x` its comment:
    // leading slashes are cut from a comment, a semicolon is kept.
    const Case cases[] = {
        {"a name and its comment",
         index + "\r\nflag_a // first flag\r\n",
         {{"flag_a", "first flag"}}},
        {"names before the index line are ignored",
         "early\n" + index + "\nlate\t/ tabbed\n",
         {{"late", "tabbed"}}},
        {"no index line", "flag_a // first flag\n", {}},
        {"the index line must stand alone", "x" + index + "\nflag_a\n", {}},
        {"a tab ends the index line", "-\t" + index + "\tflag_a\n", {{"flag_a", ""}}},
        {"comment lines and other characters pass",
         index + "\n// a note with words\n  = 1 count2 ;x\n",
         {{"count2", ";x"}}},
        {"end stops the list", index + "\nfirst\nend\nsecond\n", {{"first", ""}}},
        {"end inside a longer name does not", index + "\nending\n", {{"ending", ""}}},
        {"double-byte characters are no names", index + "\nア イ\n_b\n", {{"_b", ""}}},
        {"a comment of Japanese text", index + "\nhp // 体力\n", {{"hp", "体力"}}},
        {"no line end at the end", index + "\nlast //done", {{"last", "done"}}},
    };
    // EXPECT keeps the loop going after a mismatch, and `what` tells which row failed.
    for (const Case& c : cases) EXPECT_EQ(ParseVariableIndex(c.text), c.declarations) << c.what;
}

}  // namespace
