// The text definition reader base: tokens, comments, line numbers of errors.
#include "graphics/device/text_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/tests/graphics_fixture.h"

namespace {

// Collects every token; an error is reported at the token "bad".
class TokenList final : public CTextLoader {
public:
    TokenList() : CTextLoader("TokenList") {}
    bool Parse(const char* first) override {
        // Set before the loop, so it shows that Parse was reached even when there is no token.
        parsed = true;
        // A null token ends the text. The list takes a copy of each token, which stays valid when
        // the reader moves on.
        for (const char* t = first; t; t = NextToken()) {
            tokens.push_back(t);
            if (std::string(t) == "bad") {
                // The report names the line the reader has reached, so it is made before another
                // token is read.
                PrintError("wrong %s", t);
                return false;
            }
        }
        if (report_at_end) PrintError("at the end %s", "null");
        return !report_at_end;
    }
    void Report(const char* text) override { reports.push_back(text); }

    bool parsed = false;
    bool report_at_end = false;
    std::vector<std::string> tokens;
    std::vector<std::string> reports;
};

std::vector<std::string> Tokens(const std::string& text) {
    TokenList list;
    list.ParseBuffer(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return list.tokens;
}

// Blanks, commas, tabs and line breaks separate tokens. Two slashes open a comment where a token
// starts, so ab//cd stays whole, while a quoted token that begins with them is dropped with the
// rest of its line. A quote left open runs to the end of the text.
TEST(TextLoaderTest, TokensQuotesAndComments) {
    const struct {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a, b\tc\r\nd", {"a", "b", "c", "d"}},
        {"\"two words\" x", {"two words", "x"}},
        {"\"\" x", {"", "x"}},
        {"ab//cd e", {"ab//cd", "e"}},
        {"a // comment, \"q\"\nb", {"a", "b"}},
        {"a //comment\r\nb", {"a", "b"}},
        {"a\n// last line without a break", {"a"}},
        {"\"//quoted\" rest\nb", {"b"}},
        {"x \"never closed, at all", {"x", "never closed, at all"}},
        {"end", {"end"}},
        {"  ,\n// only comments\n", {}},
        {"", {}},
        // Double-byte characters step whole, their trail bytes included.
        {"\x83\x5C \"\x83\x5C\x83\x5C\" z", {"\x83\x5C", "\x83\x5C\x83\x5C", "z"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(TextLoaderTest, ErrorsNameTheSameLineWhateverTheLineBreaks) {
    // Each text has bad on its third line. A carriage return and line feed together count as one
    // break, and either of them alone counts too, so the report says 3 for all three.
    for (const char* lines : {"a\r\nb\r\nbad\r\n", "a\nb\nbad\n", "a\rb\rbad\r"}) {
        TokenList list;
        const std::string text = lines;
        EXPECT_FALSE(
            list.ParseBuffer(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        ASSERT_EQ(list.reports.size(), 1u);
        EXPECT_EQ(list.reports[0], "TokenList: error: file(*): line(3): wrong bad");
    }
    // At the end of the text the line is the last one.
    TokenList list;
    list.report_at_end = true;
    const std::string text = "a\nb\nc";
    list.ParseBuffer(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    ASSERT_EQ(list.reports.size(), 1u);
    EXPECT_EQ(list.reports[0], "TokenList: error: file(*): line(3): at the end null");
}

// A digit or sign in front is enough to pass, so a lone minus passes both tests, though ToReal
// gives 0 for it. ToInteger stops at the first character that does not fit and holds too large a
// value at the int maximum.
TEST(TextLoaderTest, KindTestsLookAtTheFirstBytes) {
    TokenList list;
    EXPECT_TRUE(list.IsInteger("12abc"));
    EXPECT_TRUE(list.IsInteger("-"));
    EXPECT_TRUE(list.IsNumber("-"));
    EXPECT_TRUE(list.IsNumber(".x"));
    EXPECT_FALSE(list.IsInteger(".5"));
    EXPECT_TRUE(list.IsDirective("@x"));
    EXPECT_EQ(CTextLoader::ToInteger("99999999999"), 2147483647);
    EXPECT_EQ(CTextLoader::ToInteger("-12x"), -12);
    EXPECT_EQ(CTextLoader::ToReal("-"), 0.0f);
    EXPECT_EQ(CTextLoader::ToReal("2.5e1z"), 25.0f);
}

// Reals are read in decimal syntax only, up to the first character that
// does not fit: no hexadecimal, no "inf" or "nan", which the C runtime's
// conversions would take.
TEST(TextLoaderTest, RealsAreDecimalOnly) {
    // 1e39 is beyond the largest float, about 3.4e38, and becomes infinity; 1e-50 becomes 0. An
    // exponent without digits is ignored, so 1e+ is 1. The range is judged on the whole number:
    // 0.0000001e46 is 1e39 too.
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* token;
        float value;
    } cases[] = {
        {"1.5", 1.5f},         {"-2", -2.0f},  {".5", 0.5f},        {"3.", 3.0f},
        {"2.5e1z", 25.0f},     {"1e", 1.0f},   {"1e+", 1.0f},       {"-1.5E-1", -0.15f},
        {"12abc", 12.0f},      {"-", 0.0f},    {"+.e5", 0.0f},      {"0x10", 0.0f},
        {"0x1p3", 0.0f},       {"-inf", 0.0f}, {"+infinity", 0.0f}, {"-nan", 0.0f},
        {"+nan(1)", 0.0f},     {"1e39", inf},  {"-1e39", -inf},     {"1e-50", 0.0f},
        {"0.0000001e46", inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        const float value = CTextLoader::ToReal(c.token);
        EXPECT_FALSE(std::isnan(value));
        EXPECT_FLOAT_EQ(value, c.value);
    }
}

class TextLoaderFileTest : public graphics_testing::GraphicsTest {};

// Load fails for an empty file as for a missing one and does not call Parse; the empty file gives
// no report either.
TEST_F(TextLoaderFileTest, EmptyAndMissingFilesAreNotParsed) {
    AddFile("data\\empty.txt", {});
    AddFile("data\\some.txt", {'x'});
    TokenList empty, missing, some;
    EXPECT_FALSE(empty.Load("data\\empty.txt"));
    EXPECT_FALSE(missing.Load("data\\missing.txt"));
    EXPECT_FALSE(empty.parsed || missing.parsed);
    EXPECT_TRUE(empty.reports.empty());
    EXPECT_TRUE(some.Load("data\\some.txt"));
    EXPECT_EQ(some.file_name(), "data\\some.txt");
}

}  // namespace
