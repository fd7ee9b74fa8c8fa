// The UTF-16LE codec.
#include "platform/win/utf16le.h"

#include "platform/win/byte_order.h"

namespace win {
namespace {

// High surrogates run from 0xD800 up to but excluding 0xDC00, low ones from there up to but
// excluding 0xE000.
constexpr std::uint32_t kHighSurrogate = 0xD800;
constexpr std::uint32_t kLowSurrogate = 0xDC00;
constexpr std::uint32_t kSurrogateEnd = 0xE000;
constexpr std::uint32_t kSupplementary = 0x10000;
constexpr std::uint32_t kLastCharacter = 0x10FFFF;
constexpr std::uint32_t kReplacement = 0xFFFD;

// Writes the low byte first, so 0x3042 becomes 42 30; the unit must fit in 16 bits, as higher bits
// are dropped.
void PutUnit(std::vector<std::uint8_t>& out, std::uint32_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

}  // namespace

void AppendUtf16Le(std::wstring_view text, std::vector<std::uint8_t>& out) {
    // Exact for the basic plane only; a surrogate pair takes four bytes and may make the vector
    // grow again.
    out.reserve(out.size() + text.size() * 2);
    for (wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        if (code > kLastCharacter) {
            PutUnit(out, kReplacement);
        } else if (code >= kSupplementary) {
            // The 20-bit offset is split into two halves of 10 bits: 0x10FFFF gives 0xFFFFF, hence
            // 0xDBFF and 0xDFFF.
            PutUnit(out, kHighSurrogate + ((code - kSupplementary) >> 10));
            PutUnit(out, kLowSurrogate + ((code - kSupplementary) & 0x3FF));
        } else {
            // Lone surrogates also pass through here unchanged.
            PutUnit(out, code);
        }
    }
}

std::wstring Utf16LeToWide(std::span<const std::uint8_t> bytes) {
    const std::size_t count = bytes.size() / 2;
    std::wstring text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t unit = ReadLe16(bytes.data() + 2 * i);
        // The bound on i + 1 keeps a high surrogate at the very end from reading past the input.
        if (unit >= kHighSurrogate && unit < kLowSurrogate && i + 1 < count) {
            const std::uint32_t low = ReadLe16(bytes.data() + 2 * (i + 1));
            if (low >= kLowSurrogate && low < kSurrogateEnd) {
                text.push_back(static_cast<wchar_t>(
                    kSupplementary + ((unit - kHighSurrogate) << 10) + (low - kLowSurrogate)));
                // Steps over the low half, which has been consumed with the high one.
                ++i;
                continue;
            }
        }
        // An unpaired surrogate is kept as it is, and the unit after it is then examined on its
        // own.
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

}  // namespace win
