// Base64, percent-encoding and decoding of the online features.
#include "app/http_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Checks the text encoders and decoders with tables of inputs and exact outputs, and Base64 also
// by a round trip over random data of many lengths. The round trip uses a decoder written here, so
// the encoder is checked against separate code. All functions under test are plain calls without
// shared state, so the tests can run in any order.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

TEST(HttpTextTest, Base64MatchesKnownTexts) {
    struct Case {
        std::string data;
        bool url_safe;
        std::string expected;
    };
    // 57 bytes fill a line of 76 characters; the 58th byte adds a break and "eA", which makes 76 +
    // 2 + 2 = 80, already a multiple of four.
    const std::string line_and_two = std::string(58, 'x');
    const Case cases[] = {
        {"", false, ""},
        {"a", false, "YQ=="},
        {"abc", false, "YWJj"},
        {"\xFB\xFF", false, "+/8="},
        {"\xFB\xFF", true, "%2b%2f8="},  // seven characters, padded on the longer count
        {line_and_two, false, Repeat("eHh4", 19) + "\r\neA"},  // 80 counted: no "="
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_EncodeBase64(c.data.data(), c.data.size(), c.url_safe), c.expected) << c.data;
    }
    // Null data gives an empty text even with a length that is not zero.
    EXPECT_EQ(_EncodeBase64(nullptr, 3, false), "");
}

// Undoes the encoding: drops the breaks (which may split an escape), reads
// escapes back and decodes.
std::string DecodeBase64(const std::string& text) {
    // Breaks go first, so that an escape split by one is whole again before it is read. Padding
    // carries no data and is dropped too.
    std::string joined;
    for (const char c : text) {
        if (c != '\r' && c != '\n' && c != '=') {
            joined += c;
        }
    }
    std::string plain;
    for (size_t i = 0; i < joined.size(); ++i) {
        if (joined[i] == '%') {
            plain += joined.compare(i, 3, "%2b") == 0 ? '+' : '/';
            // Skips the two digits; the loop's own step passes the "%".
            i += 2;
        } else {
            plain += joined[i];
        }
    }
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    // Holds the bits read so far, with count telling how many are still unused. For "YQ" the
    // values 24 and 16 give 1552 with 12 bits; shifting by 4 yields 97, which is "a", and the 4
    // bits left over are never written. Older bits that run off the top have already been used.
    unsigned bits = 0;
    int count = 0;
    for (const char c : plain) {
        bits = bits << 6 | static_cast<unsigned>(alphabet.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

TEST(HttpTextTest, Base64OfEveryLengthRoundTripsWithCountedBreaksAndPadding) {
    // The fixed seed gives the same data on every run, so a failing length can be repeated.
    std::mt19937 random(5);
    for (const bool url_safe : {false, true}) {
        // 300 bytes are enough for several line breaks, and the lengths cover each remainder of
        // three.
        for (size_t length = 0; length <= 300; ++length) {
            std::string data(length, '\0');
            for (char& c : data) {
                c = static_cast<char>(random());
            }
            const std::string text = _EncodeBase64(data.data(), data.size(), url_safe);
            ASSERT_EQ(DecodeBase64(text), data) << length;
            // Holds for the whole text with its breaks and escapes, not just for the Base64
            // characters.
            EXPECT_EQ(text.size() % 4, 0u) << length;
            for (size_t at = text.find("\r\n"); at != std::string::npos;
                 at = text.find("\r\n", at + 2)) {
                // The second break is at 152, so only 74 characters stand between it and the end
                // of the first one.
                EXPECT_EQ(at % 76, 0u) << length;  // breaks are counted too
            }
        }
    }
}

TEST(HttpTextTest, UrlEncodeEscapesMarksDoubleByteCharactersAndControls) {
    struct Case {
        std::string text;
        size_t max_length;
        std::string expected;
    };
    // A limit of 0 means none. With limit 4, "a b" would need five characters as "a%20b" and loses
    // the last. Escapes use capital digits here, unlike the small ones of the Base64 text.
    const Case cases[] = {
        {"a b+c", 0, "a%20b%2Bc"},
        {"~{}\\|^`\x7F", 0, "~{}\\|^`\x7F"},
        {";/?:@&=,$#%<>\"", 0, "%3B%2F%3F%3A%40%26%3D%2C%24%23%25%3C%3E%22"},
        {"\xB1", 0, "%B1"},  // half-width katakana: one byte
        {"\x82\xA0"
         "a",
         0, "%82%A0a"},      // a double-byte character: both bytes
        {"\x82", 0, "%82"},  // a lead byte at the end stands alone
        {"\x01\t\n", 0, "%01%09%0A"},
        {"a b", 4, "a%20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_UrlEncode(c.text, c.max_length), c.expected) << c.text;
    }
}

TEST(HttpTextTest, UrlDecodeReadsEscapesWithinTheText) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // A character that is no hex digit ends the number, yet both places after "%" are consumed:
    // "%4z1" gives the byte 4 and then "1", and "%zz" gives a zero byte. A "+" stays a plus.
    // Expected texts with a zero byte are built with an explicit length, since a plain literal
    // would stop there.
    const Case cases[] = {
        {"a%20b%2Bc", "a b+c"},
        {"a+b", "a+b"},
        {"%zz", std::string(1, '\0')},
        {"%4z1",
         "\x04"
         "1"},
        {"x%4", "x\x04"},
        {"x%", std::string("x\0", 2)},
        {"%e3%81", "\xE3\x81"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UrlDecode(c.text), c.expected) << c.text;
    }
    // A longer text is cut at 1023 bytes rather than refused.
    EXPECT_EQ(UrlDecode(std::string(2000, 'a')).size(), 1023u);
}

}  // namespace
