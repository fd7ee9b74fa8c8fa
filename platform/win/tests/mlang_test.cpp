// The fallback converter module: encodings the system converter refuses.
#include "platform/win/mlang.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/code_page.h"

namespace {

TEST(MlangTest, RoundTripsThroughInternetEncodings) {
    const struct {
        win::Dword code_page;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {50220, "A\x1b$B4A;z\x1b(B", L"A漢字"},  // ISO-2022-JP returns to ASCII at the end
        {51932, "\xb4\xc1\xbb\xfa", L"漢字"},          {20932, "\xa4\xab", L"か"},
        {1200, std::string("a\0\x22\x6f", 4), L"a漢"}, {65000, "+ZeVnLA-", L"日本"},
    };
    for (const auto& c : cases) {
        // A code page the system converter handles would not exercise the fallback, so each row
        // must be one it refuses.
        ASSERT_FALSE(win::IsSystemCodePage(c.code_page)) << c.code_page;
        win::Dword mode = 0;
        // Taken from the string's size because the UTF-16 row contains a zero byte: 61 00 22 6F is
        // "a" followed by U+6F22.
        int source_count = static_cast<int>(c.bytes.size());
        int size = 0;
        // A null output buffer only asks for the size. The second call reuses the same count, so
        // this one has to leave it at the full length.
        ASSERT_EQ(win::ConvertINetMultiByteToUnicode(&mode, c.code_page, c.bytes.data(),
                                                     &source_count, nullptr, &size),
                  win::kSOk);
        std::wstring wide(static_cast<size_t>(size), L'\0');
        EXPECT_EQ(win::ConvertINetMultiByteToUnicode(&mode, c.code_page, c.bytes.data(),
                                                     &source_count, wide.data(), &size),
                  win::kSOk);
        EXPECT_EQ(wide, c.text) << c.code_page;

        // A length of -1 means the text ends at its terminator. Afterwards the count holds the
        // units read without that terminator, for example 3 for "A漢字".
        source_count = -1;
        int narrow_size = 0;
        ASSERT_EQ(win::ConvertINetUnicodeToMultiByte(nullptr, c.code_page, c.text.c_str(),
                                                     &source_count, nullptr, &narrow_size),
                  win::kSOk);
        std::string narrow(static_cast<size_t>(narrow_size), '\0');
        EXPECT_EQ(win::ConvertINetUnicodeToMultiByte(nullptr, c.code_page, c.text.c_str(),
                                                     &source_count, narrow.data(), &narrow_size),
                  win::kSOk);
        EXPECT_EQ(narrow, c.bytes) << c.code_page;
        EXPECT_EQ(source_count, static_cast<int>(c.text.size()));
    }
}

TEST(MlangTest, RefusesUnknownEncodingsSmallBuffersAndBadArguments) {
    int source_count = 3;
    // Starts at a value that is not zero, so the check below shows that the call itself reset it.
    int size = 99;
    EXPECT_EQ(
        win::ConvertINetMultiByteToUnicode(nullptr, 12345, "abc", &source_count, nullptr, &size),
        win::kSFalse);
    EXPECT_EQ(size, 0);

    // Three bytes of UTF-16LE: one unit and a broken half, which is replaced.
    wchar_t small[2];
    // "a" and its zero byte make one unit, and the lone "b" becomes U+FFFD, which fills the buffer
    // of two exactly.
    source_count = 3;
    size = 2;
    ASSERT_EQ(
        win::ConvertINetMultiByteToUnicode(nullptr, 1200, "a\0b", &source_count, small, &size),
        win::kSOk);
    EXPECT_EQ(std::wstring(small, 2), L"a\uFFFD");
    // Six bytes make three units, one more than the buffer holds, and the call fails instead of
    // returning a cut text.
    source_count = 6;
    size = 2;
    EXPECT_EQ(
        win::ConvertINetMultiByteToUnicode(nullptr, 1200, "a\0b\0c\0", &source_count, small, &size),
        win::kEFail);

    source_count = -1;
    // A missing source text and, below, a missing source count are each refused as bad arguments.
    EXPECT_EQ(
        win::ConvertINetUnicodeToMultiByte(nullptr, 50220, nullptr, &source_count, nullptr, &size),
        win::kEInvalidArg);
    EXPECT_EQ(win::ConvertINetUnicodeToMultiByte(nullptr, 50220, L"x", nullptr, nullptr, &size),
              win::kEInvalidArg);
}

TEST(MlangTest, UnconvertibleUnitsAreReplaced) {
    int source_count = -1;
    char narrow[16] = {};
    // On input this is the room in the buffer, on output the bytes written. The Thai letter has no
    // form in this encoding and becomes one "?", so the size is 3, without a terminator.
    int size = sizeof(narrow);
    ASSERT_EQ(win::ConvertINetUnicodeToMultiByte(nullptr, 51932, L"a\u0E01b", &source_count, narrow,
                                                 &size),
              win::kSOk);
    EXPECT_EQ(std::string(narrow, static_cast<size_t>(size)), "a?b");
}

}  // namespace
