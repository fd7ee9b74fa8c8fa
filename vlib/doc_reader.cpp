// The document reader and the typed getters.
#include "vlib/doc_reader.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "core/decimal_real.h"
#include "platform/win/code_page.h"
#include "vlib/doc_builder.h"
#include "vlib/doc_format.h"

namespace {

using doc::size_class_bytes;
using doc::tag_size_class;
using doc::tag_type;

// One decoded scalar. `valid` is false when the payload could not be read.
struct scalar_t {
    // Set as soon as a tag byte was found, even when the payload then fails, so check `valid`
    // before using the other fields.
    unsigned type = doc::kTypeNone;
    bool valid = false;
    std::int64_t i = 0;      // signed integers (sign-extended)
    // Also gets the bits of a signed integer, so the integer getters can use this field for both
    // integer types.
    std::uint64_t u = 0;     // unsigned integers, lengths, key indexes
    double r = 0;            // reals
    // A view of the buffer, not a copy.
    std::string_view bytes;  // text, key reference or binary bytes
};

// Gives 0 for a position past the end, where the plain difference would turn into a huge unsigned
// size.
std::size_t remaining(const std::uint8_t* p, const std::uint8_t* end) {
    return p < end ? static_cast<std::size_t>(end - p) : 0;
}

// Reads the little-endian unsigned field of `width` bytes after the tag.
bool read_field(const std::uint8_t* value, const std::uint8_t* end, std::size_t width,
                std::uint64_t* out) {
    // Size classes 5 to 7 give widths of 16 and more and are refused here. Width 0 passes and
    // yields 0, but the tag byte itself must still lie before the end.
    if (width > 8 || remaining(value, end) < 1 + width) return false;
    std::uint64_t v = 0;
    // The lowest byte comes first: the bytes 2C 01 give 0x2C + 0x100 = 300.
    for (std::size_t k = 0; k < width; ++k) v |= std::uint64_t{value[1 + k]} << (8 * k);
    *out = v;
    return true;
}

std::int64_t sign_extend(std::uint64_t v, std::size_t width) {
    // Width 0 has to leave early, since a shift by 64 bits is undefined; 8 bytes already fill the
    // result.
    if (width == 0 || width >= 8) return static_cast<std::int64_t>(v);
    // Moves the value's sign bit to bit 63, and the signed shift back copies it down. One byte
    // 0xFE is shifted by 56 each way and comes out as -2.
    const unsigned shift = static_cast<unsigned>(64 - 8 * width);
    return static_cast<std::int64_t>(v << shift) >> shift;
}

scalar_t decode(const doc_cursor_t& cursor) {
    scalar_t s;
    const std::uint8_t* value = cursor.value;
    const std::uint8_t* end = cursor.end;
    // Returns type none and not valid, which the getters report as no value.
    if (value == nullptr || value >= end) return s;
    const unsigned size_class = tag_size_class(*value);
    const std::size_t width = size_class_bytes(size_class);
    s.type = tag_type(*value);
    std::uint64_t field = 0;
    switch (s.type) {
        case doc::kTypeNull:
        case doc::kTypeFalse:
        case doc::kTypeTrue:
            s.valid = true;
            break;
        case doc::kTypeInt:
            if (read_field(value, end, width, &field)) {
                s.i = sign_extend(field, width);
                s.u = static_cast<std::uint64_t>(s.i);
                s.valid = true;
            }
            break;
        case doc::kTypeUint:
            if (read_field(value, end, width, &field)) {
                s.u = field;
                s.valid = true;
            }
            break;
        case doc::kTypeReal:
            // Class 0 has no payload and leaves r at 0. Classes other than 0, 3 and 4 stay
            // invalid.
            if (size_class == 0) {
                s.valid = true;
            } else if (size_class == 3 && read_field(value, end, 4, &field)) {
                const auto bits = static_cast<std::uint32_t>(field);
                float f;
                // Takes over the bit pattern unchanged; a cast would convert the number instead.
                std::memcpy(&f, &bits, sizeof f);
                s.r = f;
                s.valid = true;
            } else if (size_class == 4 && read_field(value, end, 8, &field)) {
                double d;
                std::memcpy(&d, &field, sizeof d);
                s.r = d;
                s.valid = true;
            }
            break;
        case doc::kTypeText:
        case doc::kTypeBinary:
            if (read_field(value, end, width, &field)) {
                const std::uint8_t* bytes = value + 1 + width;
                // The length is compared as 64 bits before it is narrowed to size_t. A length of 0
                // is valid and gives an empty view.
                if (field <= remaining(bytes, end)) {
                    s.u = field;
                    s.bytes = std::string_view(reinterpret_cast<const char*>(bytes),
                                               static_cast<std::size_t>(field));
                    s.valid = true;
                }
            }
            break;
        case doc::kTypeKeyRef:
            // A cursor may come without a document, and then no reference can be resolved. An
            // index past the table is invalid too.
            if (read_field(value, end, width, &field) && cursor.shared &&
                field < cursor.shared->keys.size()) {
                s.u = field;
                // This is the table's text as it stands in the buffer; lower-casing applies to
                // member keys only.
                s.bytes = cursor.shared->keys[static_cast<std::size_t>(field)];
                s.valid = true;
            }
            break;
        default:
            break;
    }
    return s;
}

// Leading white space, an optional sign, then decimal digits up to the first
// other character; 0 when there are none. Wraps around like the C runtime's
// 64-bit conversion without overflow checks.
std::int64_t parse_integer(std::string_view text) {
    std::size_t k = 0;
    while (k < text.size() && (text[k] == ' ' || (text[k] >= '\t' && text[k] <= '\r'))) ++k;
    bool negative = false;
    // Steps over either sign but remembers only the minus: "  -12ab" gives -12.
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
    std::uint64_t v = 0;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') v = v * 10 + (text[k++] - '0');
    // Negated while still unsigned, so the lowest 64-bit value needs no special case and nothing
    // overflows as a signed number.
    return static_cast<std::int64_t>(negative ? 0 - v : v);
}

// Truncates toward zero; NaN and values outside the type give its lowest
// value, as the x86 conversion instructions do.
template <typename T>
T truncate_real(double r) {
    constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
    // The upper limit is the negated minimum, a power of two that a double holds exactly, which
    // the 64-bit maximum is not.
    constexpr double high = -low;
    // Written as a negated range test so that NaN fails it too. For 32 bits, -2147483648.5 passes,
    // since it truncates to the minimum. For 64 bits, low - 1.0 rounds back to low, and low itself
    // then gives the same result through the early return.
    if (!(r > low - 1.0 && r < high)) return std::numeric_limits<T>::min();
    return static_cast<T>(r);
}

std::optional<std::int64_t> to_signed(const scalar_t& s) {
    if (!s.valid) return std::nullopt;
    switch (s.type) {
        case doc::kTypeInt:
        case doc::kTypeUint:
            // Correct for both types, as decode() stores signed values here sign-extended.
            // Unsigned values from 2^63 up come out negative: 2^64 - 1 gives -1.
            return static_cast<std::int64_t>(s.u);
        case doc::kTypeReal:
            return truncate_real<std::int64_t>(s.r);
        case doc::kTypeText:
        case doc::kTypeKeyRef:
            return parse_integer(s.bytes);
        default:
            return std::nullopt;
    }
}

std::optional<double> to_real(const scalar_t& s) {
    if (!s.valid) return std::nullopt;
    switch (s.type) {
        case doc::kTypeInt:
            // Here the two integer types must be kept apart: read through u, a -1 would become
            // about 1.8e19.
            return static_cast<double>(s.i);
        case doc::kTypeUint:
            return static_cast<double>(s.u);
        case doc::kTypeReal:
            return s.r;
        case doc::kTypeText:
        case doc::kTypeKeyRef:
            return parse_decimal_real(s.bytes);
        default:
            return std::nullopt;
    }
}

scalar_t decode_leaf(const doc_node_t& node) {
    // Arrays, objects and empty nodes give an invalid scalar, so every getter built on this
    // returns nullopt for them.
    return node.is_leaf() ? decode(node.cursor()) : scalar_t{};
}

// Reads the key table at `p` when the first byte is 0x00 (length-prefixed
// entries up to a zero length) into views of the buffer; returns the position
// after it.
const std::uint8_t* read_key_table(const std::uint8_t* p, const std::uint8_t* end,
                                   std::vector<std::string_view>& keys) {
    // Without a table the position stays where it is, and the document starts right there.
    if (p >= end || *p != 0x00) return p;
    for (++p; p < end;) {
        // The length is a single byte, so a key has 1 to 255 bytes. The bytes 00 02 69 64 00 give
        // the one key "id", and the document starts after the last 00.
        const std::size_t length = *p;
        if (length == 0) return p + 1;
        // A cut-off entry returns the end, so doc_open finds nothing to read and its root stays
        // empty.
        if (remaining(p, end) < 1 + length) return end;
        keys.emplace_back(reinterpret_cast<const char*>(p + 1), length);
        p += 1 + length;
    }
    return p;
}

bool has_upper_case_ascii(std::string_view text) {
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z') return true;
    }
    return false;
}

// Sets object members' keys: the text forms of their key values (empty when
// there is none), lower-cased when asked, kept as offsets into the document
// where they can be. The key table's entries are made keys once.
class member_key_reader_t {
public:
    member_key_reader_t(doc_builder_t& builder, const doc_shared_t& doc, bool lower_keys)
        : builder_(builder), doc_(doc), lower_keys_(lower_keys) {
        // The document's key table must be complete by now: later changes to it would not reach
        // these prepared items. A reference then costs only a copy of the key fields, even where
        // the key was lower-cased.
        key_table_.resize(doc.keys.size());
        for (std::size_t k = 0; k < doc.keys.size(); ++k) set_key(key_table_[k], doc.keys[k]);
    }

    // Sets `member`'s key from the key value at `p` (before the document's end).
    void read(const std::uint8_t* p, doc_item_t& member) {
        const unsigned type = tag_type(*p);
        const std::size_t width = size_class_bytes(tag_size_class(*p));
        std::uint64_t field = 0;
        if (type == doc::kTypeKeyRef) {
            // An unreadable or out-of-range reference leaves the member with its empty key; the
            // member itself is kept.
            if (read_field(p, doc_.end, width, &field) && field < key_table_.size()) {
                doc_builder_t::copy_key(key_table_[static_cast<std::size_t>(field)], member);
            }
            return;
        }
        if (type == doc::kTypeText) {
            // As with references, a text that is cut off leaves the key empty.
            if (!read_field(p, doc_.end, width, &field)) return;
            const std::uint8_t* bytes = p + 1 + width;
            if (field > remaining(bytes, doc_.end)) return;
            set_key(member,
                    {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(field)});
            return;
        }
        // Any other scalar stands for its text form, which the document keeps
        // (no key table needed: key references are handled above).
        std::optional<std::string> text = doc_to_text({p, doc_.end, nullptr});
        // An integer key value of 42 becomes the key "42". Without a text form the key stays
        // empty.
        if (!text) return;
        builder_.set_owned_key(member,
                               lower_keys_ ? win::LowerCaseAscii932(*text) : std::move(*text));
    }

private:
    // `text` (bytes of the document) as the key; a lower-cased copy is kept
    // by the document only when it differs.
    void set_key(doc_item_t& member, std::string_view text) {
        // Only the letters A to Z decide whether a copy is made, so a key without them stays a
        // plain offset and takes no extra storage.
        if (lower_keys_ && has_upper_case_ascii(text)) {
            builder_.set_owned_key(member, win::LowerCaseAscii932(text));
        } else {
            builder_.set_key(member, text);
        }
    }

    doc_builder_t& builder_;
    const doc_shared_t& doc_;
    const bool lower_keys_;
    // One item per key table entry, in table order, so that a reference's index finds its key
    // directly.
    std::vector<doc_item_t> key_table_;  // keys only
};

// doc_skip_value, inlined into the reader's loop.
inline const std::uint8_t* skip_value(const std::uint8_t* value, const std::uint8_t* end) {
    if (value >= end) return end;
    const unsigned type = tag_type(*value);
    const std::size_t width = size_class_bytes(tag_size_class(*value));
    // The tag byte plus the size field; only texts and binaries have more bytes after that. A text
    // of 3 bytes with a one-byte length takes 1 + 1 + 3 = 5.
    std::size_t step = 1 + width;
    if (type == doc::kTypeText || type == doc::kTypeBinary) {
        std::uint64_t length = 0;
        if (!read_field(value, end, width, &length)) return end;
        // Refusing an oversized length here keeps the addition below from overflowing.
        if (length >= remaining(value, end)) return end;
        step += static_cast<std::size_t>(length);
    }
    // A value that ends exactly at the end gives the same result as one that is cut off, so
    // callers can't tell the two apart.
    return step >= remaining(value, end) ? end : value + step;
}

}  // namespace

const std::uint8_t* doc_skip_value(const std::uint8_t* value, const std::uint8_t* end) {
    return skip_value(value, end);
}

doc_node_t doc_open(const std::uint8_t*& pos, const std::uint8_t* end, bool lower_keys) {
    // Items keep 32-bit offsets: a longer buffer is read up to 4 GiB.
    if (remaining(pos, end) > std::numeric_limits<std::uint32_t>::max()) {
        // Cuts the range to 4294967295 bytes, so that every offset from pos fits into 32 bits.
        end = pos + std::numeric_limits<std::uint32_t>::max();
    }
    auto doc = std::make_shared<doc_shared_t>();
    doc->begin = pos;
    doc->end = end;
    // The table comes first because the key reader prepares its entries on construction. Offsets
    // count from pos, before the table, so keys from the table have offsets as well.
    const std::uint8_t* p = read_key_table(pos, end, doc->keys);
    // The pointer is moved into the builder on the next line; this reference stays good because
    // the builder holds the document until finish().
    const doc_shared_t& document = *doc;
    doc_builder_t builder(std::move(doc));
    member_key_reader_t member_keys(builder, document, lower_keys);
    while (p < end) {
        std::uint8_t tag = *p;
        // An end flag closes one container before its own value is read, so a flagged value
        // belongs to the parent. The bytes 08 08 14 01 94 02 80 give [[1],2]: 94 closes the inner
        // array and adds 2 to the outer one, then 80 closes the root.
        if (doc::tag_ends(tag)) {
            if (builder.depth() > 0) {
                builder.close();
                if (builder.depth() == 0) {
                    // Only a standalone marker is consumed with the root. A flagged value belongs
                    // to whatever follows, so pos is left on it.
                    if (tag_type(tag) == doc::kTypeNone) ++p;
                    break;
                }
            }
            // A standalone marker has no value of its own. With nothing open it is simply skipped.
            if (tag_type(tag) == doc::kTypeNone) {
                ++p;
                continue;
            }
        }

        const std::uint8_t* key = nullptr;  // an object member's key value
        if (builder.in_object()) {
            // The end test above has already looked at the key's tag, as that is where an object's
            // next member starts. The end flag of the member's value is not looked at.
            key = p;
            p = skip_value(p, end);
            // A key with no value after it adds no member.
            if (p >= end) break;
            tag = *p;
        }

        const unsigned type = tag_type(tag);
        doc_item_t* item = nullptr;
        if (type == doc::kTypeArray || type == doc::kTypeObject) {
            // A repeated key keeps its first member; a later container under
            // it is still read (to find where it ends) and then dropped.
            if (builder.depth() >= kDocMaxDepth) break;
            item = builder.open(type == doc::kTypeArray ? doc_kind_t::array : doc_kind_t::object);
            // Stopping here leaves p on the container's tag, and finish() closes what is open.
            if (item == nullptr) break;
            // Steps over the tag byte only, so the following turns of the loop read the children.
            ++p;
        } else {
            if (builder.depth() == 0) break;  // a scalar root: no document
            item = &builder.add_leaf(p);
            p = skip_value(p, end);
        }
        // The item has to exist before its key can be set, and the key must be set in this turn,
        // because the next open() or add_leaf() may invalidate the item.
        if (key != nullptr) member_keys.read(key, *item);
    }
    // Tells the caller where reading stopped: after the root, or at the value that could not be
    // taken.
    pos = p;
    // Input that breaks off inside containers still gives a tree of what was read up to there.
    return builder.finish();
}

std::optional<bool> doc_get_bool(const doc_node_t& node) {
    const scalar_t s = decode_leaf(node);
    if (!s.valid) return std::nullopt;
    switch (s.type) {
        case doc::kTypeFalse:
            return false;
        case doc::kTypeTrue:
            return true;
        case doc::kTypeInt:
        case doc::kTypeUint:
            // Any bit set counts as true, so negative numbers do as well.
            return s.u != 0;
        case doc::kTypeReal:
            return s.r != 0;
        default:
            return std::nullopt;
    }
}

std::optional<std::int64_t> doc_get_int64(const doc_node_t& node) {
    return to_signed(decode_leaf(node));
}

std::optional<std::int32_t> doc_get_int(const doc_node_t& node) {
    const scalar_t s = decode_leaf(node);
    // Reals are truncated straight to 32 bits, so one out of range gives the minimum. By way of 64
    // bits, 3000000000.0 would wrap to -1294967296 instead.
    if (s.valid && s.type == doc::kTypeReal) return truncate_real<std::int32_t>(s.r);
    const auto v = to_signed(s);
    if (!v) return std::nullopt;
    // Integers and parsed texts keep their low 32 bits: 4294967297 gives 1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*v));
}

std::optional<std::uint64_t> doc_get_uint64(const doc_node_t& node) {
    const scalar_t s = decode_leaf(node);
    if (s.valid && s.type == doc::kTypeReal && s.r >= 0) {
        // Converted directly, since to_signed() would turn everything from 2^63 up into the signed
        // minimum. Negative reals take the signed way below: -1.5 becomes -1 and then 2^64 - 1.
        if (s.r < 18446744073709551616.0) return static_cast<std::uint64_t>(s.r);
    }
    const auto v = to_signed(s);
    if (!v) return std::nullopt;
    return static_cast<std::uint64_t>(*v);
}

std::optional<std::uint32_t> doc_get_uint(const doc_node_t& node) {
    const scalar_t s = decode_leaf(node);
    // Reals outside this range go through 64 bits and keep the low 32: 4294967297.0 gives 1, and
    // -1.0 gives 4294967295.
    if (s.valid && s.type == doc::kTypeReal && s.r >= 0 && s.r < 4294967296.0) {
        return static_cast<std::uint32_t>(s.r);
    }
    const auto v = to_signed(s);
    if (!v) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

std::optional<double> doc_get_double(const doc_node_t& node) {
    return to_real(decode_leaf(node));
}

std::optional<float> doc_get_float(const doc_node_t& node) {
    const auto v = to_real(decode_leaf(node));
    if (!v) return std::nullopt;
    return static_cast<float>(*v);
}

std::optional<std::string> doc_get_text(const doc_node_t& node) {
    if (!node.is_leaf()) return std::nullopt;
    // Leaves of other types give their text form, an integer 7 for example "7"; doc_is_text()
    // tells real texts apart.
    return doc_to_text(node.cursor());
}

std::optional<std::pair<const std::uint8_t*, const std::uint8_t*>> doc_get_binary(
    const doc_node_t& node) {
    const scalar_t s = decode_leaf(node);
    if (!s.valid || s.type != doc::kTypeBinary) return std::nullopt;
    const auto* begin = reinterpret_cast<const std::uint8_t*>(s.bytes.data());
    // The pointers lead into the parsed buffer and are good only as long as it is.
    return std::make_pair(begin, begin + s.bytes.size());
}

bool doc_is_text(const doc_node_t& node) {
    // A default cursor has two null pointers and is caught by the same comparison. Only the tag is
    // looked at, so a text with a cut-off payload still counts as text.
    if (!node.is_leaf() || node.cursor().value >= node.cursor().end) return false;
    const unsigned type = tag_type(*node.cursor().value);
    return type == doc::kTypeText || type == doc::kTypeKeyRef;
}

std::optional<std::string> doc_to_text(const doc_cursor_t& cursor) {
    if (cursor.value == nullptr || cursor.value >= cursor.end) return std::nullopt;
    const unsigned type = tag_type(*cursor.value);
    // These types need no payload. Arrays and objects must be answered here, because decode()
    // reports them as invalid.
    switch (type) {
        case doc::kTypeArray:
            return std::string("(array?)");
        case doc::kTypeObject:
            return std::string("(object?)");
        case doc::kTypeNull:
            return std::string("null");
        case doc::kTypeFalse:
            return std::string("false");
        case doc::kTypeTrue:
            return std::string("true");
        default:
            break;
    }
    const scalar_t s = decode(cursor);
    if (!s.valid) {
        // Type none and the unassigned types 12 to 15 get a fixed word; nullopt is left for known
        // types whose payload can't be read.
        if (type == doc::kTypeNone || type > doc::kTypeKeyRef) return std::string("unknown");
        return std::nullopt;
    }
    switch (type) {
        case doc::kTypeInt:
            return std::to_string(s.i);
        case doc::kTypeUint:
            return std::to_string(s.u);
        case doc::kTypeReal: {
            std::ostringstream out;
            // A fresh stream writes six significant digits, so 0.1234567 becomes "0.123457".
            // Object keys made from reals get this form too.
            out << s.r;
            return out.str();
        }
        case doc::kTypeText:
        case doc::kTypeKeyRef:
            return std::string(s.bytes);
        case doc::kTypeBinary:
            return "binary(size:" + std::to_string(s.u) + ")";
        default:
            return std::string("unknown");
    }
}
