// Code-page conversion over iconv, with one cached converter pair per code
// page and thread (opening an iconv descriptor costs far more than a short
// conversion).
#include "platform/win/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/iconv_run.h"
#include "platform/win/last_error.h"

namespace win {
namespace {

// Converts text between numbered code pages and wide characters through iconv. MultiByteToWide and
// WideToMultiByte check their arguments, turn lengths into sizes and share Convert, which borrows
// a descriptor from a process-wide pool, converts into a temporary buffer and copies the result
// out if it fits. ToWide and ToNarrow wrap these in a size query followed by the real call. The
// case functions at the end need no iconv and work on the bytes of code page 932 directly.
struct CodePageName {
    Uint code_page;
    const char* iconv_name;
};

// The code pages the system converter knows. Others fail as unknown, which
// callers use to take their fallback converter.
constexpr CodePageName kSystemCodePages[] = {
    {932, "CP932"},   {936, "CP936"},        {949, "CP949"},   {950, "CP950"},   {1250, "CP1250"},
    {1251, "CP1251"}, {1252, "CP1252"},      {1253, "CP1253"}, {1254, "CP1254"}, {1255, "CP1255"},
    {1256, "CP1256"}, {1257, "CP1257"},      {1258, "CP1258"}, {437, "CP437"},   {850, "CP850"},
    {20127, "ASCII"}, {28591, "ISO-8859-1"}, {65001, "UTF-8"},
};

const char* SystemIconvName(Uint code_page) {
    for (const auto& entry : kSystemCodePages) {
        if (entry.code_page == code_page) return entry.iconv_name;
    }
    return nullptr;
}

// Maps the symbolic code pages to real numbers; other values pass through unchanged. This must
// come before the table lookup and the pool key, so that a symbolic page and its real number share
// the same converters.
Uint Resolve(Uint code_page) {
    switch (code_page) {
        case kCodePageAnsi:
        case kCodePageThreadAnsi:
            return AnsiCodePage();
        case kCodePageOem:
            return OemCodePage();
        default:
            return code_page;
    }
}

// A pool of converters per code page and direction. iconv descriptors are
// costly to open and not safe to share between threads, so a conversion
// borrows one and gives it back. The pool is never destroyed, so conversions
// still work while other static objects are destroyed at exit.
class IconvDescriptorPool {
public:
    std::unique_ptr<IconvDescriptor> Borrow(Uint code_page, bool to_wide) {
        {
            // The lock covers only the free list and is released before a new descriptor is
            // opened, so a slow open does not hold up other threads.
            std::lock_guard lock(mutex_);
            auto& free_list = free_[Key(code_page, to_wide)];
            if (!free_list.empty()) {
                std::unique_ptr<IconvDescriptor> converter = std::move(free_list.back());
                // The moved-from pointer left in the list must go, or a later Borrow would hand
                // out null.
                free_list.pop_back();
                return converter;
            }
        }
        // Reached when no converter is idle, so a key's list grows no larger than the number of
        // conversions that ran at once.
        const char* name = SystemIconvName(code_page);
        if (name == nullptr) return nullptr;
        // The target encoding comes first and the source second, hence the swapped order for the
        // two directions.
        auto converter = to_wide ? std::make_unique<IconvDescriptor>("WCHAR_T", name)
                                 : std::make_unique<IconvDescriptor>(name, "WCHAR_T");
        if (!converter->ok()) return nullptr;
        return converter;
    }

    void Return(Uint code_page, bool to_wide, std::unique_ptr<IconvDescriptor> converter) {
        std::lock_guard lock(mutex_);
        free_[Key(code_page, to_wide)].push_back(std::move(converter));
    }

private:
    // The lowest bit holds the direction: code page 932 gives 1865 towards wide text and 1864 from
    // it. The widening before the shift keeps the top bit of the code page.
    static std::uint64_t Key(Uint code_page, bool to_wide) {
        return (std::uint64_t{code_page} << 1) | to_wide;
    }

    std::mutex mutex_;
    std::map<std::uint64_t, std::vector<std::unique_ptr<IconvDescriptor>>> free_;
};

IconvDescriptorPool& Pool() {
    static auto* pool = new IconvDescriptorPool;
    return *pool;
}

}  // namespace

Uint AnsiCodePage() {
    return kCodePageShiftJis;
}

Uint OemCodePage() {
    return kCodePageShiftJis;
}

bool IsSystemCodePage(Uint code_page) {
    return SystemIconvName(Resolve(code_page)) != nullptr;
}

// Opens a descriptor just to see whether it works. It takes any encoding name, so it can accept
// encodings that the code page table lacks.
bool IconvKnows(const char* encoding) {
    IconvDescriptor probe("WCHAR_T", encoding);
    return probe.ok();
}

namespace {

// Both directions: converts `input_size` bytes of input units of
// `unit_size` bytes into output units of `OutChar`, with the conventions of
// the system converter (size query with capacity 0, last error on failure).
template <typename OutChar>
int Convert(Uint code_page, bool to_wide, const char* input, size_t input_size, size_t unit_size,
            OutChar replacement, OutChar* out, int capacity) {
    code_page = Resolve(code_page);
    std::unique_ptr<IconvDescriptor> converter = Pool().Borrow(code_page, to_wide);
    if (converter == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    std::vector<char> bytes;
    const bool converted = IconvRun(converter->get(), input, input_size, unit_size, &replacement,
                                    sizeof(OutChar), bytes);
    // Given back before the result is looked at, so a failed conversion does not lose the
    // descriptor.
    Pool().Return(code_page, to_wide, std::move(converter));
    if (!converted) {
        SetLastError(kErrorNoUnicodeTranslation);
        return 0;
    }
    // Counts output units, not bytes, and so matches the meaning of capacity.
    const int count = static_cast<int>(bytes.size() / sizeof(OutChar));
    // The size query comes after a full conversion, so asking for the size and then converting
    // does the work twice.
    if (capacity == 0) return count;
    // A result that is too long leaves the caller's buffer untouched; there is no partial output.
    if (count > capacity) {
        SetLastError(kErrorInsufficientBuffer);
        return 0;
    }
    std::memcpy(out, bytes.data(), bytes.size());
    return count;
}

// Returns true, with the last error set, when a call must be refused. A length of 0 is refused,
// while -1 stands for zero-terminated text; a null output is accepted only with capacity 0, the
// size query.
bool BadArguments(const void* text, int length, const void* out, int capacity) {
    if (text != nullptr && length >= -1 && length != 0 && capacity >= 0 &&
        (capacity == 0 || out != nullptr)) {
        return false;
    }
    SetLastError(kErrorInvalidParameter);
    return true;
}

}  // namespace

int MultiByteToWide(Uint code_page, const char* text, int length, wchar_t* out, int capacity) {
    if (BadArguments(text, length, out, capacity)) return 0;
    // With length -1 the terminator is converted too and counted in the result: "abc" is passed on
    // as 4 bytes.
    const size_t size = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    // Japanese text gets the katakana middle dot as its replacement character, other code pages
    // get U+FFFD. The page is resolved here so that the symbolic ones are compared by their real
    // number.
    const wchar_t replacement = Resolve(code_page) == kCodePageShiftJis ? L'\u30FB' : L'\uFFFD';
    return Convert(code_page, /*to_wide=*/true, text, size, 1, replacement, out, capacity);
}

int WideToMultiByte(Uint code_page, const wchar_t* text, int length, char* out, int capacity) {
    if (BadArguments(text, length, out, capacity)) return 0;
    const size_t count = length == -1 ? std::wcslen(text) + 1 : static_cast<size_t>(length);
    return Convert(code_page, /*to_wide=*/false, reinterpret_cast<const char*>(text),
                   count * sizeof(wchar_t), sizeof(wchar_t), '?', out, capacity);
}

std::wstring ToWide(Uint code_page, std::string_view text) {
    // Empty text must return early, because a length of 0 would be refused and would set the last
    // error.
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWide(code_page, text.data(), length, nullptr, 0);
    // A failed conversion also ends up as an empty string; the cause is left in the last error.
    if (size <= 0) return {};
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWide(code_page, text.data(), length, wide.data(), size);
    return wide;
}

std::string ToNarrow(Uint code_page, std::wstring_view text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int size = WideToMultiByte(code_page, text.data(), length, nullptr, 0);
    if (size <= 0) return {};
    std::string narrow(static_cast<size_t>(size), '\0');
    WideToMultiByte(code_page, text.data(), length, narrow.data(), size);
    return narrow;
}

namespace {

// Shifts the bytes from from_first to from_last by a fixed distance and leaves the rest alone, so
// the length never changes. For upper case the shift is -32, which takes "a" (97) to "A" (65).
std::string CaseAscii932(std::string_view text, char from_first, char from_last, int shift) {
    std::string result(text);
    for (std::size_t i = 0; i < result.size(); ++i) {
        const auto c = static_cast<unsigned char>(result[i]);
        if (IsLeadByte932(c)) {
            // Steps over the second byte of a double-byte character, which can look like an ASCII
            // letter: in 0x83 0x61 the 0x61 is not an "a" and must stay. A lead byte at the very
            // end just ends the loop.
            ++i;
        } else if (c >= from_first && c <= from_last) {
            result[i] = static_cast<char>(c + shift);
        }
    }
    return result;
}

}  // namespace

std::string UpperCaseAscii932(std::string_view text) {
    return CaseAscii932(text, 'a', 'z', 'A' - 'a');
}

std::string LowerCaseAscii932(std::string_view text) {
    return CaseAscii932(text, 'A', 'Z', 'a' - 'A');
}

}  // namespace win
