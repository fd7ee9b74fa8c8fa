// Narrow/wide conversion over the system converter, with the fallback
// converter of "mlang.dll" for code pages the system converter refuses, and
// the wide-text clean-ups.
#include "core/text_conversion.h"

#include <algorithm>

#include <locale.h>
#include <wctype.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "core/system_library.h"
#include "platform/win/char_type.h"
#include "platform/win/code_page.h"
#include "platform/win/code_page_info.h"
#include "platform/win/hresult.h"
#include "platform/win/last_error.h"
#include "platform/win/mlang.h"
#include "platform/win/utf16le.h"

namespace {

// Extra room given to a converted string beyond the size the converter asked
// for; the string is cut to the converted length afterwards.
constexpr size_t kSlack = 10;

// The fallback converter's two entries, looked up once per process.
struct mlang_entries_t {
    // Kept apart from the pointers because null is also a valid outcome: it lets a failed lookup
    // be remembered instead of repeated at each conversion.
    bool looked_up = false;
    win::ConvertINetMultiByteToUnicodeProc to_unicode = nullptr;
    win::ConvertINetUnicodeToMultiByteProc to_multibyte = nullptr;
};

// Guards g_mlang. It is held during the whole lookup, so threads that arrive together wait for one
// result and never see half-filled entries.
std::mutex g_mlang_mutex;
mlang_entries_t g_mlang;

// Returns a copy, so the caller can run the conversion itself without holding the lock.
mlang_entries_t mlang_entries() {
    std::lock_guard lock(g_mlang_mutex);
    if (!g_mlang.looked_up) {
        const win::Hmodule module = mlang_module();
        if (module != nullptr) {
            // Either entry may be missing on its own and is then null; mlang_convert tests the one
            // it is given.
            g_mlang.to_unicode = reinterpret_cast<win::ConvertINetMultiByteToUnicodeProc>(
                win::GetProcAddress(module, "ConvertINetMultiByteToUnicode"));
            g_mlang.to_multibyte = reinterpret_cast<win::ConvertINetUnicodeToMultiByteProc>(
                win::GetProcAddress(module, "ConvertINetUnicodeToMultiByte"));
        }
        // Set even when the module is absent. Only the reset for tests makes the code look again.
        g_mlang.looked_up = true;
    }
    return g_mlang;
}

// One fallback conversion: a size query, then the conversion into a string
// of that size plus the slack.
template <typename Out, typename In, typename Convert>
std::basic_string<Out> mlang_convert(Convert convert, const In* text, int length,
                                     win::Uint code_page) {
    // The entry is null when the module or the function was not found; the conversion then counts
    // as failed.
    if (convert == nullptr) return {};
    // The fallback gets a concrete number: 0, for example, becomes the system's ANSI code page.
    const win::Dword encoding = mlang_code_page(code_page);
    win::Dword mode = 0;
    int source_count = length;
    int size = 0;
    // A query that succeeds but asks for no room also ends here, so the buffer below is never made
    // for an empty result.
    if (!win::Succeeded(convert(&mode, encoding, text, &source_count, nullptr, &size)) || size < 1)
        return {};
    std::basic_string<Out> out(static_cast<size_t>(size) + kSlack, Out{});
    // The query may have changed both the conversion state and the source count, as each is passed
    // by address. The real conversion has to start from the same values, or an encoding with shift
    // states such as ISO-2022-JP could begin in the wrong one.
    mode = 0;
    source_count = length;
    // Goes in as the room available and comes back as the length written.
    int written = static_cast<int>(out.size());
    if (!win::Succeeded(convert(&mode, encoding, text, &source_count, out.data(), &written)))
        return {};
    out.resize(static_cast<size_t>(written));
    return out;
}

// One primary conversion with the system converter `convert`, falling back
// to the entry `fallback()` gives (looked up only then) when the code page is
// one it does not know.
template <typename Out, typename In, typename Convert, typename Fallback>
std::basic_string<Out> convert_text(Convert convert, Fallback fallback, const In* text, int count,
                                    win::Uint code_page) {
    // Catches empty input, negative lengths and the -2 of measured() before any converter is
    // called, so the last error stays as it was.
    if (count <= 0) return {};
    // With no destination the converter only reports the size it needs. For the twelve bytes of a
    // code page 932 text with eight characters that is 8, so the buffer gets 18 elements and is
    // cut back to 8.
    const int size = convert(code_page, text, count, nullptr, 0);
    if (size >= 1) {
        std::basic_string<Out> out(static_cast<size_t>(size) + kSlack, Out{});
        const int written =
            convert(code_page, text, count, out.data(), static_cast<int>(out.size()));
        out.resize(static_cast<size_t>(written));
        return out;
    }
    // Read directly after the failed query, before another system call can overwrite it. Only the
    // invalid-parameter error leads to the fallback; any other failure gives an empty string.
    if (win::GetLastError() == win::kErrorInvalidParameter)
        return mlang_convert<Out>(fallback(), text, count, code_page);
    return {};
}

// Lengths above INT_MAX cannot be passed to the converters.
int measured(size_t length) {
    // A plain cast could wrap into a valid-looking but wrong count. The negative result makes
    // convert_text return an empty string instead.
    return length > INT_MAX ? -2 : static_cast<int>(length);
}

}  // namespace

std::wstring to_wide_string(const char* text, std::int32_t length, win::Uint code_page) {
    if (text == nullptr) return {};
    // Only -1 asks for measuring. Other negative lengths go on unchanged and end as an empty
    // string, unlike in narrow_to_wide, which throws for them.
    const int count = length == -1 ? measured(std::strlen(text)) : length;
    return convert_text<wchar_t>(
        win::MultiByteToWide, [] { return mlang_entries().to_unicode; }, text, count, code_page);
}

std::string to_multibyte_string(const wchar_t* text, std::int32_t length, win::Uint code_page) {
    if (text == nullptr) return {};
    // Counts wide characters, not bytes, which is the unit the converter expects for its source.
    const int count = length == -1 ? measured(std::wcslen(text)) : length;
    return convert_text<char>(
        win::WideToMultiByte, [] { return mlang_entries().to_multibyte; }, text, count, code_page);
}

win::Uint mlang_code_page(win::Uint code_page) {
    switch (code_page) {
        case win::kCodePageAnsi:
            return win::AnsiCodePage();
        case win::kCodePageOem:
            return win::OemCodePage();
        case win::kCodePageMac:
        case win::kCodePageThreadAnsi:
        case win::kCodePageSymbol: {
            win::Uint resolved = 0;
            // The resolved number is used only if the query succeeds; otherwise the pseudo number
            // itself is returned.
            return win::GetCodePageInfo(code_page, &resolved) ? resolved : code_page;
        }
        default:
            return code_page;
    }
}

namespace text_conversion_detail {

std::wstring narrow_to_wide(const char* text, std::int32_t length) {
    static constexpr char kLengthError[] =
        "string_cast_t<wchar_t,char>::work_t<R> length limit is std::numeric_limits<int>::max().";
    static constexpr char kSizeError[] =
        "string_cast_t<wchar_t,char>::work_t<R> size limit is std::numeric_limits<int>::max().";
    // Checked before any conversion, so -1 never reaches the converter, where it would mean text
    // up to the terminating zero.
    if (length < 0) throw std::length_error(kLengthError);
    const int size = win::MultiByteToWide(win::kCodePageThreadAnsi, text, length, nullptr, 0);
    // Computed in 64 bits because size + 1 would overflow an int when size is INT_MAX; the test
    // below then rejects that case.
    const std::int64_t capacity = std::int64_t{size} + 1;
    if (capacity > INT_MAX) throw std::length_error(kSizeError);
    // One element longer than the capacity passed on. Eight characters give a capacity of 9 and a
    // string of 10, cut to 8 at the end. A zero length gives size 0 and ends as an empty string.
    std::wstring wide(static_cast<size_t>(size) + 2, L'\0');
    const int written = win::MultiByteToWide(win::kCodePageThreadAnsi, text, length, wide.data(),
                                             static_cast<int>(capacity));
    wide.resize(static_cast<size_t>(written));
    return wide;
}

basic_string_t<char> wide_to_narrow(const wchar_t* text, std::int32_t length) {
    static constexpr char kLengthError[] =
        "string_cast_t<char,wchar_t>::work_t<R> length limit is std::numeric_limits<int>::max().";
    static constexpr char kSizeError[] =
        "string_cast_t<char,wchar_t>::work_t<R> size limit is std::numeric_limits<int>::max().";
    if (length < 0) throw std::length_error(kLengthError);
    const int size = win::WideToMultiByte(win::kCodePageThreadAnsi, text, length, nullptr, 0);
    const std::int64_t capacity = std::int64_t{size} + 1;
    if (capacity > INT_MAX) throw std::length_error(kSizeError);
    // Build hands the callback a buffer and its room, and the callback returns the number of bytes
    // written, which becomes the length. The callback holds text and length by reference, so it
    // may only run during this call.
    return basic_string_t<char>::build(
        static_cast<std::int32_t>(capacity), [&](char* out, std::int32_t room) {
            return win::WideToMultiByte(win::kCodePageThreadAnsi, text, length, out, room);
        });
}

}  // namespace text_conversion_detail

namespace {

// The view borrows the caller's text and must not outlive it. Null, zero and negative lengths
// other than -1 all give an empty view, so the clean-ups need no checks of their own.
std::wstring_view measured_view(const wchar_t* text, std::int32_t length) {
    if (text == nullptr) return {};
    if (length == -1) return std::wstring_view(text);
    if (length <= 0) return {};
    return std::wstring_view(text, static_cast<size_t>(length));
}

// White space by Unicode (so that the ideographic space counts), whatever
// the program's global locale: what the C library's C.UTF-8 locale calls
// space.
bool is_white_space(wchar_t c) {
    // Created once, on first use, and kept for the life of the process. If C.UTF-8 is not
    // available the plain C locale takes over, where the ideographic space no longer counts as
    // white space.
    static const locale_t locale = [] {
        locale_t created = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
        return created != locale_t{} ? created : newlocale(LC_CTYPE_MASK, "C", locale_t{});
    }();
    return iswspace_l(static_cast<wint_t>(c), locale) != 0;
}

}  // namespace

std::wstring trim_spaces(const wchar_t* text, std::int32_t length) {
    // Only the view shrinks, from the front and then from the back, and the text is copied once at
    // the end. For all-blank text the first loop empties the view and the second has nothing left
    // to do.
    std::wstring_view view = measured_view(text, length);
    while (!view.empty() && is_white_space(view.front())) view.remove_prefix(1);
    while (!view.empty() && is_white_space(view.back())) view.remove_suffix(1);
    return std::wstring(view);
}

std::wstring normalize_line_ends(const wchar_t* text, std::int32_t length) {
    const std::wstring_view view = measured_view(text, length);
    std::wstring normal;
    // Room for some lone line ends growing from one character to two; the string still grows by
    // itself if there are more.
    normal.reserve(view.size() + view.size() / 16);
    for (size_t i = 0; i < view.size(); ++i) {
        if (view[i] == L'\r' || view[i] == L'\n') {
            // Takes the LF along with its CR so that the pair counts once. For CR CR LF the first
            // CR stands alone and the second takes the LF, giving two line ends. Text that already
            // uses CR LF comes out unchanged.
            if (view[i] == L'\r' && i + 1 < view.size() && view[i + 1] == L'\n') ++i;
            normal += L"\r\n";
        } else {
            normal.push_back(view[i]);
        }
    }
    return normal;
}

namespace {

// The size is tested first, since comparing a mark against fewer bytes would read past the end.
bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

// UTF-32 values in the given order (values past U+10FFFF are dropped).
std::wstring decode_utf32(std::span<const std::uint8_t> bytes, bool big_endian) {
    std::wstring text;
    text.reserve(bytes.size() / 4);
    // One to three bytes left over at the end are ignored.
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        // Little-endian bytes 00 F6 01 00 give F6 << 8 | 01 << 16 = 0x1F600; in big-endian order
        // the first byte is shifted by 24 instead.
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(bytes[at + i])
                     << (big_endian ? (3 - i) * 8 : i * 8);
        if (value <= 0x10FFFF) text.push_back(static_cast<wchar_t>(value));
    }
    return text;
}

// UTF-16 big-endian: each unit's bytes swapped, then read as little-endian.
std::wstring decode_utf16be(std::span<const std::uint8_t> bytes) {
    // The size is rounded down to an even number, so reading the second byte of a unit stays in
    // range; five bytes give two units.
    std::vector<std::uint8_t> swapped(bytes.size() & ~std::size_t{1});
    for (std::size_t at = 0; at < swapped.size(); at += 2) {
        swapped[at] = bytes[at + 1];
        swapped[at + 1] = bytes[at];
    }
    // Surrogate pairs are left to the little-endian reader: D8 3D DE 00 becomes 3D D8 00 DE and is
    // read as the one character U+1F600.
    return win::Utf16LeToWide(swapped);
}

}  // namespace

std::wstring decode_text_file(std::span<const std::uint8_t> bytes) {
    // The UTF-32 marks are tested first: FF FE 00 00 also begins with the
    // UTF-16 little-endian mark.
    if (starts_with(bytes, {0xFF, 0xFE, 0x00, 0x00})) return decode_utf32(bytes.subspan(4), false);
    if (starts_with(bytes, {0x00, 0x00, 0xFE, 0xFF})) return decode_utf32(bytes.subspan(4), true);
    // The mark is cut off so that it does not appear as a character in the text. 65001 is the code
    // page number of UTF-8.
    if (starts_with(bytes, {0xEF, 0xBB, 0xBF})) {
        const auto rest = bytes.subspan(3);
        return to_wide_string(reinterpret_cast<const char*>(rest.data()),
                              static_cast<std::int32_t>(rest.size()), 65001);
    }
    if (starts_with(bytes, {0xFF, 0xFE})) return win::Utf16LeToWide(bytes.subspan(2));
    if (starts_with(bytes, {0xFE, 0xFF})) return decode_utf16be(bytes.subspan(2));
    // Without a mark the contents are not examined, so UTF-8 text that lacks one is read as ANSI.
    // Empty input also arrives here and gives the empty text.
    return text_conversion_detail::narrow_to_wide(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::int32_t>(bytes.size()));
}

std::wstring flatten_white_space(const wchar_t* text, std::int32_t length) {
    const std::wstring_view view = measured_view(text, length);
    if (view.empty()) return {};
    // One type word per character, so types[i] always belongs to view[i].
    std::vector<win::Word> types(view.size());
    // If the text is too long for the call or cannot be classified, it is returned as it was
    // rather than lost.
    if (view.size() > INT_MAX ||
        !win::GetStringTypeEx(win::kLocaleJapanese, win::kCharTypeClass1, view.data(),
                              static_cast<int>(view.size()), types.data())) {
        return std::wstring(view);
    }
    std::wstring flat;
    flat.reserve(view.size());
    for (size_t i = 0; i < view.size(); ++i) {
        // Only control characters are touched. The ideographic space is white space but no control
        // character, so it stays, unlike in trim_spaces.
        if (!(types[i] & win::kC1Cntrl)) {
            flat.push_back(view[i]);
        } else if (types[i] & win::kC1Space) {
            // Skips the LF of a pair so that it gives one blank. A control character that is not
            // white space, such as escape, reaches neither branch and is dropped.
            if (view[i] == L'\r' && i + 1 < view.size() && view[i + 1] == L'\n') ++i;
            flat.push_back(L' ');
        }
    }
    return flat;
}

// Clears looked_up together with the pointers, under the same lock as the lookup. Entries already
// copied out by a running conversion are not affected.
void reset_text_conversion_for_testing() {
    std::lock_guard lock(g_mlang_mutex);
    g_mlang = mlang_entries_t{};
}
