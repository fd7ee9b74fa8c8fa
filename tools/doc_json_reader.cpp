// A small recursive-descent JSON reader that writes straight into a document.
#include "tools/doc_json_reader.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/win/code_page.h"
#include "vlib/doc_reader.h"
#include "vlib/doc_writer.h"

namespace {

// Reads the text once from front to back and passes each value to the document writer as soon as
// it is read; no tree is built. The methods share the position pos_ and report failure by
// returning false with a message in error_, to which parse adds the line number. Neither is ever
// reset, so a parser serves for one text.
class json_parser_t {
public:
    json_parser_t(std::string_view text, const json_to_doc_options_t& options)
        : text_(text), options_(options) {}

    // `out` is touched only by the final finish, so a failed parse leaves it as it was.
    bool parse(std::vector<std::uint8_t>& out, std::string& error) {
        skip_blank();
        const char open = peek();
        if (open != '[' && open != '{')
            return fail("the root must be an array or an object", error);
        ++pos_;
        // Only the root writer is given the key table option; nested containers are made from
        // their parent writer.
        doc_writer root(
            open == '[' ? doc_writer::container_t::array : doc_writer::container_t::object,
            options_.key_table);
        // The root counts as depth 1.
        if (!parse_members(root, open == '[' ? ']' : '}', 1)) return fail(error_, error);
        skip_blank();
        if (pos_ != text_.size()) return fail("text after the root value", error);
        root.finish(out);
        return true;
    }

private:
    // Gives '\0' at the end of the text, so callers can compare the next character without a
    // bounds check.
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    void skip_blank() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }

    bool fail(const std::string& message, std::string& error) const {
        std::size_t line = 1;
        for (std::size_t k = 0; k < pos_ && k < text_.size(); ++k) line += text_[k] == '\n';
        error = "line " + std::to_string(line) + ": " + message;
        return false;
    }

    bool set_error(std::string message) {
        // The first message wins, as it is the most exact. A "bad escape" inside a key is kept
        // although parse_members then reports "expected a key text" on its way out.
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

    bool expect(char c) {
        skip_blank();
        if (peek() != c) return set_error(std::string("expected '") + c + "'");
        ++pos_;
        return true;
    }

    // The elements or members of an opened container, up to `close`.
    bool parse_members(doc_writer& writer, char close, std::size_t depth) {
        skip_blank();
        // An empty container can end only here. After a comma the loop wants another entry, so
        // "[1,]" fails with "expected a value".
        if (peek() == close) {
            ++pos_;
            return true;
        }
        for (;;) {
            if (close == '}') {
                skip_blank();
                std::string key;
                // parse_string skips the opening quote without looking at it, so the quote has to
                // be checked first.
                if (peek() != '"' || !parse_string(key)) return set_error("expected a key text");
                // Keys go to the writer as ordinary strings, each one directly before its value.
                writer.put_string(key);
                if (!expect(':')) return false;
            }
            if (!parse_value(writer, depth)) return false;
            skip_blank();
            if (peek() == close) {
                ++pos_;
                return true;
            }
            if (!expect(',')) return false;
        }
    }

    bool parse_value(doc_writer& writer, std::size_t depth) {
        skip_blank();
        const char c = peek();
        if (c == '[' || c == '{') {
            // Because the root is depth 1, kDocMaxDepth levels are allowed in all, the root
            // included. The limit also bounds the recursion between parse_value and parse_members.
            if (depth >= kDocMaxDepth) return set_error("nested too deeply");
            ++pos_;
            // The child writer lives until this block returns, and the parent gets no further
            // value while it exists.
            doc_writer child(writer, c == '[' ? doc_writer::container_t::array
                                              : doc_writer::container_t::object);
            return parse_members(child, c == '[' ? ']' : '}', depth + 1);
        }
        if (c == '"') {
            std::string text;
            if (!parse_string(text)) return false;
            writer.put_string(text);
            return true;
        }
        // Only the letters are compared, not what follows them: "nullx" is taken as null, and the
        // x then fails where a comma or the closing bracket is expected.
        if (take_word("null")) {
            writer.put_nil();
            return true;
        }
        if (take_word("true")) {
            writer.put_bool(true);
            return true;
        }
        if (take_word("false")) {
            writer.put_bool(false);
            return true;
        }
        // Whatever matched nothing above ends up here, so parse_number also gives the error for a
        // missing or unknown value.
        return parse_number(writer);
    }

    bool take_word(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    bool parse_number(doc_writer& writer) {
        const std::size_t start = pos_;
        bool integral = true;
        if (peek() == '-') ++pos_;
        // A digit must come first, after the sign if there is one, which refuses ".5", "+1" and a
        // lone "-".
        if (!std::isdigit(static_cast<unsigned char>(peek()))) return set_error("expected a value");
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            // The scan takes any mix of these characters and leaves the judgement to strtod:
            // "1.2.3" is taken whole, strtod stops at the second point, and the leftover makes it
            // malformed.
            if (c == '.' || c == 'e' || c == 'E' || c == '+' || (c == '-' && pos_ > start)) {
                integral = false;
            } else if (!std::isdigit(static_cast<unsigned char>(c))) {
                break;
            }
            ++pos_;
        }
        // strtod and its relatives need a terminating zero, which a string_view does not promise,
        // hence the copy.
        const std::string number(text_.substr(start, pos_ - start));
        char* end = nullptr;
        // The integer conversions report overflow only through errno and do not clear it on
        // success, so an old ERANGE would look like a new one.
        errno = 0;
        // The way a number is written decides its type: 1000 becomes an integer but 1e3 and 1000.0
        // become doubles.
        if (!integral) {
            const double value = std::strtod(number.c_str(), &end);
            if (*end != '\0') return set_error("malformed number " + number);
            writer.put_double(value);
        } else if (number[0] == '-') {
            const long long value = std::strtoll(number.c_str(), &end, 10);
            if (errno == ERANGE) return set_error("integer out of range " + number);
            writer.put_int64(value);
        } else {
            const unsigned long long value = std::strtoull(number.c_str(), &end, 10);
            if (errno == ERANGE) return set_error("integer out of range " + number);
            // Unsigned storage is used only where int64 cannot hold the value: 9223372036854775807
            // is still written as int64, 9223372036854775808 as uint64.
            if (value <= static_cast<unsigned long long>(INT64_MAX)) {
                writer.put_int64(static_cast<std::int64_t>(value));
            } else {
                writer.put_uint64(value);
            }
        }
        return true;
    }

    // Splits the code into groups of six bits from the low end, with the length marked in the
    // first byte. U+3042 needs three bytes: 0xE0 | 3, 0x80 | 1 and 0x80 | 2, that is E3 81 82.
    static void append_utf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Takes exactly four hexadecimal digits in either case and moves pos_ past them. After a bad
    // digit pos_ stays in the middle, which does no harm because the caller gives up.
    std::optional<std::uint32_t> parse_hex4() {
        if (pos_ + 4 > text_.size()) return std::nullopt;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                return std::nullopt;
        }
        return v;
    }

    // A quoted string at pos_, unescaped to UTF-8, then converted.
    bool parse_string(std::string& out) {
        ++pos_;
        std::string utf8;
        for (;;) {
            if (pos_ >= text_.size()) return set_error("unterminated text");
            const char c = text_[pos_++];
            if (c == '"') break;
            // The cast matters where char is signed: the bytes of non-ASCII UTF-8 would be
            // negative there and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return set_error("control character in text");
            if (c != '\\') {
                // Multi-byte characters pass through one byte at a time. None of their bytes can
                // equal a quote or a backslash, as those are all 0x80 or above.
                utf8 += c;
                continue;
            }
            if (pos_ >= text_.size()) return set_error("unterminated text");
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    utf8 += e;
                    break;
                case 'b':
                    utf8 += '\b';
                    break;
                case 'f':
                    utf8 += '\f';
                    break;
                case 'n':
                    utf8 += '\n';
                    break;
                case 'r':
                    utf8 += '\r';
                    break;
                case 't':
                    utf8 += '\t';
                    break;
                case 'u': {
                    std::optional<std::uint32_t> code = parse_hex4();
                    if (!code) return set_error("bad \\u escape");
                    if (*code >= 0xD800 && *code < 0xDC00 && take_word("\\u")) {
                        const std::optional<std::uint32_t> low = parse_hex4();
                        if (!low || *low < 0xDC00 || *low > 0xDFFF)
                            return set_error("bad surrogate pair");
                        *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                    }
                    append_utf8(utf8, *code);
                    break;
                }
                default:
                    return set_error("bad escape");
            }
        }
        // Applies to keys and values alike, since both are read by this method.
        if (options_.keep_utf8) {
            out = std::move(utf8);
            return true;
        }
        return to_code_page_932(utf8, out);
    }

    // Unlike Utf8ToCodePage932 this does not convert back and compare; it fails only when one of
    // the measuring calls gives no size.
    bool to_code_page_932(const std::string& utf8, std::string& out) {
        out.clear();
        // Answered early because a size of 0 counts as an error below, while "" is a valid text.
        if (utf8.empty()) return true;
        const int length = static_cast<int>(utf8.size());
        const int wide_size =
            win::MultiByteToWide(win::kCodePageUtf8, utf8.data(), length, nullptr, 0);
        if (wide_size <= 0) return set_error("text is not UTF-8");
        std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
        win::MultiByteToWide(win::kCodePageUtf8, utf8.data(), length, wide.data(), wide_size);
        const int narrow_size =
            win::WideToMultiByte(win::kCodePageShiftJis, wide.data(), wide_size, nullptr, 0);
        if (narrow_size <= 0) return set_error("text does not convert to code page 932");
        out.resize(static_cast<std::size_t>(narrow_size));
        win::WideToMultiByte(win::kCodePageShiftJis, wide.data(), wide_size, out.data(),
                             narrow_size);
        return true;
    }

    // The text and the options are borrowed, not copied, so both must outlive the parser.
    std::string_view text_;
    const json_to_doc_options_t& options_;
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace

bool json_to_doc(std::string_view json, const json_to_doc_options_t& options,
                 std::vector<std::uint8_t>& out, std::string& error) {
    // Each call makes a fresh parser, which starts at position 0 with no error set.
    return json_parser_t(json, options).parse(out, error);
}
