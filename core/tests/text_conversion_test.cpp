// Narrow/wide conversion, the fallback converter path and the clean-ups.
#include "core/text_conversion.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/system_library.h"
#include "platform/win/code_page.h"
#include "platform/win/last_error.h"
#include "platform/win/mlang.h"
#include "platform/win/system_library.h"

namespace {

// Kana, kanji and half-width katakana (single bytes 0xB6 0xC0 0xB6 0xC5 in
// code page 932; narrow literals are compiled as code page 932).
const char kJapaneseNarrow[] = "かな漢字ｶﾀｶﾅ";
// Eight wide characters for the twelve narrow bytes: the four kana and kanji take two bytes each
// and the four half-width katakana one each.
const wchar_t kJapaneseWide[] = L"かな漢字ｶﾀｶﾅ";

// "かな" in ISO-2022-JP (code page 50220), which the system converter refuses.
const char kIso2022Jp[] = "\x1b$B$+$J\x1b(B";

// Both counters rise only in the wrappers below and go back to zero in Reset, so a sum of zero
// proves that the fallback was not called at all.
int g_to_unicode_calls = 0;
int g_to_multibyte_calls = 0;

// Forwards to the real conversion, so the tests see true results as well as the count. The
// signature has to match the entry's type exactly, because the code under test casts the looked-up
// address back to that type and calls through it.
win::Hresult CountedToUnicode(win::Dword* mode, win::Dword encoding, const char* source,
                              int* source_count, wchar_t* destination, int* destination_count) {
    ++g_to_unicode_calls;
    return win::ConvertINetMultiByteToUnicode(mode, encoding, source, source_count, destination,
                                              destination_count);
}

// The same for the other direction, with its own counter so that a test can tell which entry was
// used.
win::Hresult CountedToMultiByte(win::Dword* mode, win::Dword encoding, const wchar_t* source,
                                int* source_count, char* destination, int* destination_count) {
    ++g_to_multibyte_calls;
    return win::ConvertINetUnicodeToMultiByte(mode, encoding, source, source_count, destination,
                                              destination_count);
}

class TextConversionTest : public ::testing::Test {
protected:
    // The reset comes before the registration, so that the next lookup starts fresh and finds the
    // counting entries.
    void SetUp() override {
        Reset();
        // A fallback converter that counts its calls.
        win::RegisterSystemModule(
            "mlang.dll", {{"ConvertINetMultiByteToUnicode", win::ToFarProc(&CountedToUnicode)},
                          {"ConvertINetUnicodeToMultiByte", win::ToFarProc(&CountedToMultiByte)}});
    }
    void TearDown() override { Reset(); }

    // The fallback entries are remembered for the whole process. Without forgetting them here, a
    // test would run with the entries, or the missing entries, that an earlier test had found.
    static void Reset() {
        win::ResetSystemModulesForTesting();
        reset_system_libraries_for_testing();
        reset_text_conversion_for_testing();
        g_to_unicode_calls = 0;
        g_to_multibyte_calls = 0;
    }
};

TEST_F(TextConversionTest, Cp932RoundTripOfKanaKanjiAndHalfWidthKatakana) {
    // Guards the assumption behind the whole test: 4 x 2 + 4 x 1 = 12 bytes holds only if the
    // compiler stored the literal in code page 932. In UTF-8 it would be 24 bytes.
    ASSERT_EQ(std::string(kJapaneseNarrow).size(), 12u);
    for (win::Uint code_page :
         {win::kCodePageThreadAnsi, win::kCodePageAnsi, win::kCodePageShiftJis}) {
        // All three numbers must lead to the same text, since both pseudo code pages stand for 932
        // here.
        const std::wstring wide = to_wide_string(kJapaneseNarrow, -1, code_page);
        EXPECT_EQ(wide, kJapaneseWide);
        EXPECT_EQ(to_multibyte_string(wide.c_str(), -1, code_page), kJapaneseNarrow);
    }
    // A counted length stops inside the text.
    EXPECT_EQ(to_wide_string(kJapaneseNarrow, 4, win::kCodePageThreadAnsi), L"かな");

    // The functors take a counted length in units of the source: 12 bytes here, 8 wide characters
    // on the way back.
    const std::wstring wide = string_cast_t<wchar_t, char>::work_t<>()(kJapaneseNarrow, 12);
    EXPECT_EQ(wide, kJapaneseWide);
    const basic_string_t<char> narrow = string_cast_t<char, wchar_t>::work_t<>()(wide.c_str(), 8);
    EXPECT_STREQ(narrow.c_str(), kJapaneseNarrow);
    EXPECT_EQ(narrow.length(), 12);
    // The result is the only owner of its block; a count above one would mean that a temporary
    // copy was still holding it.
    EXPECT_EQ(narrow.use_count(), 1);
    // The system converter knows code page 932, so the fallback must have stayed idle throughout.
    EXPECT_EQ(g_to_unicode_calls + g_to_multibyte_calls, 0);
}

TEST_F(TextConversionTest, EmptyOrNullInputGivesEmptyWithoutConverting) {
    // The system converter sets the last error when it refuses 50220, and the
    // fallback counts its calls: neither may happen for an empty input.
    constexpr win::Uint kUnknown = 50220;
    // An arbitrary marker. If it is still there after the calls, no converter was asked and
    // refused, because a refusal overwrites the last error.
    const win::Dword kUntouched = 4242;
    win::SetLastError(kUntouched);
    // The null test comes before the length is looked at, so neither -1 here nor the 5 in the
    // later call makes the code read through the pointer.
    EXPECT_EQ(to_wide_string(nullptr, -1, kUnknown), L"");
    EXPECT_EQ(to_wide_string("", -1, kUnknown), L"");
    EXPECT_EQ(to_wide_string("abc", 0, kUnknown), L"");
    EXPECT_EQ(to_multibyte_string(nullptr, 5, kUnknown), "");
    EXPECT_EQ(to_multibyte_string(L"", -1, kUnknown), "");
    EXPECT_EQ(win::GetLastError(), kUntouched);
    EXPECT_EQ(g_to_unicode_calls + g_to_multibyte_calls, 0);

    // The functors have no early return for a zero length and do call the system converter, which
    // is why they follow the last-error check instead of preceding it.
    const std::wstring wide = string_cast_t<wchar_t, char>::work_t<>()("", 0);
    EXPECT_EQ(wide, L"");
    const basic_string_t<char> narrow = string_cast_t<char, wchar_t>::work_t<>()(L"", 0);
    EXPECT_TRUE(narrow.empty());
    EXPECT_EQ(narrow.use_count(), 0);  // no block at all
    EXPECT_STREQ(narrow.c_str(), "");
}

TEST_F(TextConversionTest, NegativeLengthRaisesTheLengthError) {
    // Turns the exception into its text so that it can be compared. Any other exception type
    // passes through and fails the test, and the fixed text for a normal return matches neither
    // expected message.
    auto message_of = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const std::length_error& error) {
            return error.what();
        }
        return "no exception";
    };
    // For the functors -1 is an error, not a request to measure the text as it is for
    // to_wide_string.
    EXPECT_EQ(
        message_of([] { string_cast_t<wchar_t, char>::work_t<>()("abc", -1); }),
        "string_cast_t<wchar_t,char>::work_t<R> length limit is std::numeric_limits<int>::max().");
    EXPECT_EQ(
        message_of([] { string_cast_t<char, wchar_t>::work_t<>()(L"abc", -5); }),
        "string_cast_t<char,wchar_t>::work_t<R> length limit is std::numeric_limits<int>::max().");
}

TEST_F(TextConversionTest, UnknownCodePageTakesTheFallbackConverter) {
    // The fallback is chosen by the last error, so it is cleared first: the invalid-parameter
    // value has to come from the refusing converter and not from an earlier call.
    win::SetLastError(0);
    EXPECT_EQ(to_wide_string(kIso2022Jp, -1, 50220), L"かな");
    EXPECT_EQ(g_to_unicode_calls, 2);  // size, then the conversion
    EXPECT_EQ(to_multibyte_string(L"かな", -1, 50220), kIso2022Jp);
    EXPECT_EQ(g_to_multibyte_calls, 2);

    // UTF-16LE and EUC-JP are the fallback's too.
    EXPECT_EQ(to_wide_string("a\0b\0", 4, 1200), L"ab");
    // EUC-JP is the JIS pair 34 41 with the high bit set in both bytes, which gives B4 C1.
    EXPECT_EQ(to_multibyte_string(L"漢", -1, 51932), "\xb4\xc1");
}

TEST_F(TextConversionTest, UnknownCodePageWithoutFallbackGivesEmpty) {
    // Taken away before the first conversion, so the lookup finds no module and remembers two null
    // entries. The conversions must then end empty rather than call through null.
    win::UnregisterSystemModule("mlang.dll");
    EXPECT_EQ(to_wide_string(kIso2022Jp, -1, 50220), L"");
    EXPECT_EQ(to_multibyte_string(L"かな", -1, 50220), "");
    // A code page neither converter knows.
    win::ResetSystemModulesForTesting();
    // The failed lookup is remembered too. Without these two resets the last check would still see
    // null entries and never reach the fallback converter.
    reset_system_libraries_for_testing();
    reset_text_conversion_for_testing();
    EXPECT_EQ(to_wide_string("abc", -1, 12345), L"");
}

TEST_F(TextConversionTest, MlangCodePageResolvesPseudoNumbers) {
    // 0 and 1 come from the ANSI and OEM queries; 2, 3 and 42 go through the code-page
    // information; the last two are real numbers and pass unchanged.
    const struct {
        win::Uint in;
        win::Uint out;
    } cases[] = {{0, 932}, {1, 932}, {2, 10001}, {3, 932}, {42, 42}, {50220, 50220}, {1200, 1200}};
    for (const auto& c : cases) EXPECT_EQ(mlang_code_page(c.in), c.out) << c.in;
}

// The clean-ups never use the fallback converter, so these tests need no fixture.
TEST(TextCleanupTest, FlattenWhiteSpace) {
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"a\r\nb\tc\a", L"a b c"},
        {L"\r\r\n\n", L"   "},                   // lone CR, CR LF pair, lone LF
        {L"x\x1b[0m\v\fy", L"x[0m  y"},          // escape dropped, VT and FF become blanks
        {L"全角\x3000空白", L"全角\x3000空白"},  // not a control character
    };
    for (const auto& c : cases) EXPECT_EQ(flatten_white_space(c.in, -1), c.out) << c.out;
    // With length 2 the view ends after the CR. The LF is out of reach, and the CR counts as a
    // lone line end and still gives one blank.
    EXPECT_EQ(flatten_white_space(L"a\r\nb", 2), L"a ");  // the pair is cut by the length
    EXPECT_EQ(flatten_white_space(nullptr, -1), L"");
}

// LF CR is not a pair: it counts as two line ends. CR CR LF is a lone CR followed by a pair, so it
// gives two as well, not three.
TEST(TextCleanupTest, NormalizeLineEnds) {
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"a\rb", L"a\r\nb"},   {L"a\nb", L"a\r\nb"},     {L"a\r\nb", L"a\r\nb"},
        {L"\n\r", L"\r\n\r\n"}, {L"\r\r\n", L"\r\n\r\n"}, {L"no end", L"no end"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_line_ends(c.in, -1), c.out);
    EXPECT_EQ(normalize_line_ends(L"", -1), L"");
}

TEST(TextCleanupTest, TrimSpaces) {
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"  a  b \t", L"a  b"},
        {L"\r\n x\ny \r\n", L"x\ny"},
        {L"\x3000全角\x3000", L"全角"},
        {L" \t ", L""},
        {L"x", L"x"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim_spaces(c.in, -1), c.out);
    // Length 3 covers blank, a, b. The inner blank and the c lie outside the view and play no
    // part.
    EXPECT_EQ(trim_spaces(L" ab c", 3), L"ab");
    EXPECT_EQ(trim_spaces(nullptr, -1), L"");
}

}  // namespace

// The rows cover what is easy to break: the UTF-32 mark that begins like the UTF-16 one, a
// surrogate pair that must become one wide character, and an odd last byte that is dropped.
// Without a mark nothing is guessed, so UTF-8 bytes come out as code page 932 characters.
TEST(TextFileDecodeTest, ByteOrderMarksChooseTheEncoding) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::wstring text;
    } cases[] = {
        {"empty", {}, L""},
        {"utf-8 with mark", {0xEF, 0xBB, 0xBF, 'a', 0xE3, 0x81, 0x82, '\n'}, L"a\x3042\n"},
        {"utf-16le", {0xFF, 0xFE, 'a', 0, 0x42, 0x30}, L"a\x3042"},
        {"utf-16be", {0xFE, 0xFF, 0, 'a', 0x30, 0x42}, L"a\x3042"},
        {"utf-16be pair", {0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}, L"\U0001F600"},
        {"utf-16le odd byte", {0xFF, 0xFE, 'a', 0, 'b'}, L"a"},
        {"utf-32le", {0xFF, 0xFE, 0, 0, 0x00, 0xF6, 0x01, 0x00}, L"\U0001F600"},
        {"utf-32be", {0, 0, 0xFE, 0xFF, 0x00, 0x00, 0x30, 0x42}, L"\x3042"},
        {"ansi without mark", {'a', 0x82, 0xA0}, L"a\x3042"},
        {"utf-8 without mark reads as ansi", {0xE3, 0x81, 0x82}, L"\x7E3A\x30FB"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_text_file(c.bytes), c.text) << c.name;
}
