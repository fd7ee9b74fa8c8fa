// Global words and the message length text.
#include "scenario/player/global_words.h"

#include <gtest/gtest.h>

#include "scenario/tests/log_capture.h"
#include "script/script_variables.h"

namespace {

// Expands "#" and a number into the text of a script variable, and measures message text after
// expansion and without its ruby. SetUp gives one variable an integer and one a real, so that
// different words show different views of the same value.
class GlobalWordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetScriptVar("Result", -5);
        script_variables()["Code"] = RealAsCell(2.5);
    }
    void TearDown() override { reset_script_variables_for_testing(); }
    LogCapture log_;
};

TEST_F(GlobalWordsTest, WordsFormatTheVariables) {
    struct Case {
        const char* text;
        const char* expanded;
    };
    // "#0" and "#2" read the same write as signed and unsigned: -5 becomes 4294967296 - 5 =
    // 4294967291.
    const Case cases[] = {
        {"#0", "-5"},         {"#2", "4294967291"}, {"a#5b", "a2.5b"},
        {"#4", "2.122e-314"},  // the real view of an integer write
        {"#9", ""},           {"#12", ""},          {"#99999999999999999999", ""},
        {"全#0角", "全-5角"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandGlobalWords(c.text), c.expanded) << c.text;
    EXPECT_NE(log_.text().find("GetGlobalWord: error. no(9)"), std::string::npos);
    EXPECT_NE(log_.text().find("GetGlobalWord: error. no(12)"), std::string::npos);
}

TEST_F(GlobalWordsTest, LengthTextKeepsRubyBases) {
    struct Case {
        const char* text;
        std::size_t length;
    };
    // The length is in bytes: 漢字です is four characters of two bytes. A brace without a slash is
    // dropped whole, an unclosed one drops the rest, and "#0{x/y}" counts as "-5x".
    const Case cases[] = {
        {"{漢字/かんじ}です", 8},
        {"{ab}cd", 2},
        {"ab{cd/ef", 2},
        {"#0{x/y}", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageLengthText(c.text).size(), c.length) << c.text;
}

}  // namespace
