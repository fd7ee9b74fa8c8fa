// Global words and the message length text.
#include "scenario/global_words.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "platform/win/debug_output.h"
#include "script/script_variables.h"

namespace {

// Checks how numbered words in a text are replaced by script variables, and which bytes the length
// text keeps. SetUp clears the log, installs a sink that copies debug output into log_, and sets
// Result to the integer -5 and Code to the real 2.5. TearDown removes the sink, which captures
// this fixture, before the fixture goes away.
class GlobalWordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_log_for_testing();
        win::SetDebugOutputSink([this](std::wstring_view text) {
            for (const wchar_t c : text) log_ += c < 0x80 ? static_cast<char>(c) : '?';
        });
        SetScriptVar("Result", -5);
        script_variables()["Code"] = RealAsCell(2.5);
    }
    void TearDown() override {
        win::SetDebugOutputSink({});
        reset_log_for_testing();
        reset_script_variables_for_testing();
    }
    std::string log_;
};

TEST_F(GlobalWordsTest, WordsFormatTheVariables) {
    struct Case {
        const char* text;
        const char* expanded;
    };
    // #2 reads the same -5 as an unsigned 32-bit number: 4294967296 - 5 = 4294967291.
    const Case cases[] = {
        {"#0", "-5"},         {"#2", "4294967291"}, {"a#5b", "a2.5b"},
        {"#4", "2.122e-314"},  // the real view of an integer write
        {"#9", ""},           {"#12", ""},          {"#99999999999999999999", ""},
        {"全#0角", "全-5角"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandGlobalWords(c.text), c.expanded) << c.text;
    EXPECT_NE(log_.find("GetGlobalWord: error. no(9)"), std::string::npos);
    EXPECT_NE(log_.find("GetGlobalWord: error. no(12)"), std::string::npos);
}

TEST_F(GlobalWordsTest, LengthTextKeepsRubyBases) {
    struct Case {
        const char* text;
        std::size_t length;
    };
    // A group without a slash adds nothing, so {ab}cd counts 2; an unclosed group drops the rest
    // and leaves ab.
    const Case cases[] = {
        {"{漢字/かんじ}です", 8},
        {"{ab}cd", 2},
        {"ab{cd/ef", 2},
        {"#0{x/y}", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageLengthText(c.text).size(), c.length) << c.text;
}

}  // namespace
