// A small printf driver: the format is walked here, each conversion is read
// from the argument list with its Windows width, and numbers are formatted by
// the C library one conversion at a time. Texts are formatted here so that
// narrow and wide arguments convert through the code-page layer, not through
// the C locale.
#include "platform/win/format.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "platform/win/code_page.h"

namespace win {
namespace {

// The width an integer or floating argument is read with, set by the length modifier. kDefault and
// kLong32 both end in a 32-bit int read, so "l" never picks the host's own long, which may be 64
// bits wide.
enum class Size {
    kDefault,
    kChar,
    kShort,
    kLong32,
    kLongLong,
    kSizeT,
    kIntMax,
    kPtrDiff,
    kLongDouble
};
// kNative leaves the choice to the conversion letter and the format's character type; the other
// two come from an "h", "l" or "w" prefix and override both.
enum class TextWidth { kNative, kNarrow, kWide };

// `length` counts bytes, not characters: a double-byte character is two bytes in and one wide
// character out, so the result can be shorter than the input.
std::wstring Widen(const char* text, int length) {
    return ToWide(kCodePageThreadAnsi, std::string_view(text, static_cast<size_t>(length)));
}

// The reverse of Widen; one wide character can become two bytes, so the result can be longer than
// `length`.
std::string Narrow(const wchar_t* text, int length) {
    return ToNarrow(kCodePageThreadAnsi, std::wstring_view(text, static_cast<size_t>(length)));
}

// Because '0' counts as a flag, "%08x" is read as flag '0' followed by width 8.
template <typename Char>
bool IsFlag(Char c) {
    return c == Char('-') || c == Char('+') || c == Char(' ') || c == Char('#') || c == Char('0');
}

// Formats one numeric conversion with the C library.
inline int FormatOne(char* buffer, size_t size, const char* spec, auto value) {
    return std::snprintf(buffer, size, spec, value);
}
// The value goes on through a C variable argument list, so its type must already be the one the
// length modifier in `spec` names.
inline int FormatOne(wchar_t* buffer, size_t size, const wchar_t* spec, auto value) {
    return std::swprintf(buffer, size, spec, value);
}

// Formats into a stack buffer first and goes to the heap only when the result does not fit. `spec`
// must hold exactly one conversion and no '*', since a single value is passed.
template <typename Char>
void AppendNumber(std::basic_string<Char>& out, const std::basic_string<Char>& spec, auto value) {
    Char small[128];
    int n = FormatOne(small, std::size(small), spec.c_str(), value);
    // The count leaves out the terminator, so a result of 127 characters fits the 128-element
    // buffer and one of 128 does not.
    if (n >= 0 && static_cast<size_t>(n) < std::size(small)) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    // Wide widths or precisions: grow until it fits (swprintf gives -1 when
    // the buffer is short, so grow by doubling).
    std::basic_string<Char> big(4096, Char{});
    for (;;) {
        n = FormatOne(big.data(), big.size(), spec.c_str(), value);
        if (n >= 0 && static_cast<size_t>(n) < big.size()) {
            out.append(big.data(), static_cast<size_t>(n));
            return;
        }
        // A negative result can also mean that the value cannot be formatted at all, so the
        // doubling has to end. The last try is made with 1 << 27 elements; after that nothing is
        // appended.
        if (big.size() > (1u << 26)) return;
        big.resize(big.size() * 2);
    }
}

// Pads with spaces to at least `width` units and never cuts: "abc" with width 6 gets three spaces,
// before it or, with `left`, after it. The width counts Char units, so a double-byte character in
// narrow output takes two.
template <typename Char>
void AppendPadded(std::basic_string<Char>& out, std::basic_string_view<Char> text, int width,
                  bool left) {
    const size_t pad =
        width > 0 && static_cast<size_t>(width) > text.size() ? width - text.size() : 0;
    if (!left) out.append(pad, Char(' '));
    out.append(text);
    if (left) out.append(pad, Char(' '));
}

// Rebuilds each conversion in `spec` with a length modifier the host's C library understands, so
// "%-6I64d" reaches it as "%-6lld". Text and character conversions do not use `spec`; they work
// from `width`, `left` and `precision` directly.
template <typename Char>
std::basic_string<Char> FormatImpl(const Char* format, va_list args) {
    std::basic_string<Char> out;
    if (format == nullptr) return out;
    va_list ap;
    // Reading from a copy leaves the caller's list where it was. Every way out of the loop below
    // passes the va_end that belongs to this copy.
    va_copy(ap, args);
    const Char* p = format;
    while (*p) {
        if (*p != Char('%')) {
            const Char* start = p;
            while (*p && *p != Char('%')) ++p;
            out.append(start, static_cast<size_t>(p - start));
            continue;
        }
        // Kept so that an unfinished or unknown conversion can be copied to the output as written.
        const Char* spec_start = p++;
        // "%%" takes no argument.
        if (*p == Char('%')) {
            out.push_back(Char('%'));
            ++p;
            continue;
        }
        std::basic_string<Char> spec(1, Char('%'));
        bool left = false;
        while (IsFlag(*p)) {
            if (*p == Char('-')) left = true;
            spec.push_back(*p++);
        }
        int width = 0;
        // A '*' is resolved here and written into `spec` as digits, which keeps the later library
        // call down to one argument. A negative width means left alignment: -5 becomes the flag
        // '-' and width 5.
        if (*p == Char('*')) {
            width = va_arg(ap, int);
            if (width < 0) {
                left = true;
                width = -width;
                spec.push_back(Char('-'));
            }
            ++p;
        } else {
            while (*p >= Char('0') && *p <= Char('9')) width = width * 10 + (*p++ - Char('0'));
        }
        // A zero width is left out, because a '0' written here would be read as the zero-padding
        // flag.
        if (width > 0) {
            for (char c : std::to_string(width)) spec.push_back(Char(c));
        }
        // -1 means that no precision was given. A lone '.' means 0, and a negative value from '*'
        // counts as not given, so it is not written to `spec`.
        int precision = -1;
        if (*p == Char('.')) {
            ++p;
            precision = 0;
            if (*p == Char('*')) {
                precision = va_arg(ap, int);
                ++p;
            } else {
                while (*p >= Char('0') && *p <= Char('9'))
                    precision = precision * 10 + (*p++ - Char('0'));
            }
            if (precision >= 0) {
                spec.push_back(Char('.'));
                for (char c : std::to_string(precision)) spec.push_back(Char(c));
            }
        }
        Size size = Size::kDefault;
        TextWidth text_width = TextWidth::kNative;
        // The longer prefixes have to be tested before their first letters: "I64" and "I32" before
        // "I", "hh" before "h", "ll" before "l". Looking ahead never passes the terminator, since
        // the first mismatch ends the test.
        if (p[0] == Char('I') && p[1] == Char('6') && p[2] == Char('4')) {
            size = Size::kLongLong;
            p += 3;
        } else if (p[0] == Char('I') && p[1] == Char('3') && p[2] == Char('2')) {
            // "I32" keeps kDefault, which is already a 32-bit read.
            p += 3;
        } else if (p[0] == Char('I')) {
            size = Size::kSizeT;
            ++p;
        } else if (p[0] == Char('h') && p[1] == Char('h')) {
            size = Size::kChar;
            p += 2;
        } else if (p[0] == Char('h')) {
            // The conversion letter is not known yet, so "h" sets both meanings: short for an
            // integer, narrow for a text. "l" does the same below with 32-bit and wide.
            size = Size::kShort;
            text_width = TextWidth::kNarrow;
            ++p;
        } else if (p[0] == Char('l') && p[1] == Char('l')) {
            size = Size::kLongLong;
            p += 2;
        } else if (p[0] == Char('l')) {
            size = Size::kLong32;
            text_width = TextWidth::kWide;
            ++p;
        } else if (p[0] == Char('w')) {
            text_width = TextWidth::kWide;
            ++p;
        } else if (p[0] == Char('L')) {
            size = Size::kLongDouble;
            ++p;
        } else if (p[0] == Char('z')) {
            size = Size::kSizeT;
            ++p;
        } else if (p[0] == Char('j')) {
            size = Size::kIntMax;
            ++p;
        } else if (p[0] == Char('t')) {
            size = Size::kPtrDiff;
            ++p;
        }
        const Char conversion = *p;
        // The format ended inside a conversion: "50%" gives "50%". No argument is read for the
        // missing letter, and the break leaves the outer loop for va_end.
        if (conversion == Char('\0')) {
            out.append(spec_start, static_cast<size_t>(p - spec_start));
            break;
        }
        // Stepping over the letter before the switch lets the default case copy the conversion
        // with its letter included.
        ++p;
        switch (conversion) {
            case 'd':
            case 'i':
            case 'u':
            case 'o':
            case 'x':
            case 'X': {
                const bool is_signed = conversion == Char('d') || conversion == Char('i');
                // The type given to va_arg must match what the caller passed in size, or every
                // later argument is read from the wrong place.
                switch (size) {
                    case Size::kLongLong:
                    case Size::kIntMax:
                        spec += {Char('l'), Char('l'), conversion};
                        if (is_signed)
                            AppendNumber(out, spec, va_arg(ap, long long));
                        else
                            AppendNumber(out, spec, va_arg(ap, unsigned long long));
                        break;
                    case Size::kSizeT:
                    case Size::kPtrDiff:
                        spec += {Char('z'), conversion};
                        if (is_signed)
                            AppendNumber(out, spec, static_cast<long long>(va_arg(ap, ptrdiff_t)));
                        else
                            AppendNumber(out, spec, va_arg(ap, size_t));
                        break;
                    // Arguments this small arrive promoted to int. The "h" or "hh" in `spec` makes
                    // the library cut the value down again, so 300 with "%hhu" prints 44.
                    case Size::kChar:
                    case Size::kShort:
                        spec.push_back(Char('h'));
                        if (size == Size::kChar) spec.push_back(Char('h'));
                        spec.push_back(conversion);
                        if (is_signed)
                            AppendNumber(out, spec, va_arg(ap, int));
                        else
                            AppendNumber(out, spec, va_arg(ap, unsigned int));
                        break;
                    default:
                        spec.push_back(conversion);
                        if (is_signed)
                            AppendNumber(out, spec, va_arg(ap, int));
                        else
                            AppendNumber(out, spec, va_arg(ap, unsigned int));
                        break;
                }
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                // Only "L" reads a long double; "%lf" has kLong32 here and reads a plain double.
                if (size == Size::kLongDouble) {
                    spec += {Char('L'), conversion};
                    AppendNumber(out, spec, va_arg(ap, long double));
                } else {
                    spec.push_back(conversion);
                    AppendNumber(out, spec, va_arg(ap, double));
                }
                break;
            case 'p':
                spec.push_back(conversion);
                AppendNumber(out, spec, va_arg(ap, void*));
                break;
            case 'c':
            case 'C': {
                // Native width: 'c' is the format's own character type, 'C' the other one.
                const bool native = text_width == TextWidth::kNative;
                const bool wide = native ? ((conversion == Char('c')) == (sizeof(Char) != 1))
                                         : text_width == TextWidth::kWide;
                // A character passed through a variable argument list arrives as an int. The
                // result is held as a text because one wide character may need two bytes in narrow
                // output.
                const int value = va_arg(ap, int);
                std::basic_string<Char> text;
                if constexpr (sizeof(Char) == 1) {
                    if (wide) {
                        wchar_t w = static_cast<wchar_t>(value);
                        text = Narrow(&w, 1);
                    } else {
                        text.push_back(static_cast<char>(value));
                    }
                } else {
                    if (wide) {
                        text.push_back(static_cast<wchar_t>(value));
                    } else {
                        char c = static_cast<char>(value);
                        text = Widen(&c, 1);
                    }
                }
                // The precision has no effect on a character, and the padding is spaces even with
                // the '0' flag.
                AppendPadded<Char>(out, text, width, left);
                break;
            }
            case 's':
            case 'S': {
                const bool native = text_width == TextWidth::kNative;
                // The comparison flips with the format's character type. In a narrow format 's'
                // gives true == false, so narrow, and 'S' gives false == false, so wide; in a wide
                // format the two change places.
                const bool wide = native ? ((conversion == Char('s')) == (sizeof(Char) != 1))
                                         : text_width == TextWidth::kWide;
                std::basic_string<Char> text;
                if (wide) {
                    const wchar_t* arg = va_arg(ap, const wchar_t*);
                    if (arg == nullptr) arg = L"(null)";
                    // The whole text is measured before the precision cuts it, so the argument
                    // must be terminated even when a precision is given.
                    size_t length = std::wcslen(arg);
                    if constexpr (sizeof(Char) == 1) {
                        text = Narrow(arg, static_cast<int>(length));
                    } else {
                        text.assign(arg, length);
                    }
                } else {
                    const char* arg = va_arg(ap, const char*);
                    if (arg == nullptr) arg = "(null)";
                    size_t length = std::strlen(arg);
                    if constexpr (sizeof(Char) == 1) {
                        text.assign(arg, length);
                    } else {
                        text = Widen(arg, static_cast<int>(length));
                    }
                }
                // The cut comes after the conversion and counts units of the output, and the
                // padding follows it: "%6.2s" of "abc" gives four spaces and "ab". The "(null)"
                // text is cut and padded the same way.
                if (precision >= 0 && text.size() > static_cast<size_t>(precision))
                    text.resize(precision);
                AppendPadded<Char>(out, text, width, left);
                break;
            }
            // The pointer is still taken from the list, so that the conversions after it read
            // their own arguments; nothing is stored through it.
            case 'n':
                (void)va_arg(ap, void*);
                break;
            default:
                // Unknown conversion: copy it as written.
                out.append(spec_start, static_cast<size_t>(p - spec_start));
                break;
        }
    }
    va_end(ap);
    return out;
}

}  // namespace

// `args` is not advanced, since FormatImpl reads a copy; the caller still ends its own list.
std::string FormatV(const char* format, va_list args) {
    return FormatImpl(format, args);
}

std::wstring FormatV(const wchar_t* format, va_list args) {
    return FormatImpl(format, args);
}

// The arguments must have the widths the format has on Windows: 32 bits for "%lu", 64 for "%I64d".
// The type of `format` chooses between this overload and the wide one.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = FormatV(format, args);
    va_end(args);
    return out;
}

std::wstring Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring out = FormatV(format, args);
    va_end(args);
    return out;
}

}  // namespace win
