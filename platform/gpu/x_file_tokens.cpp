// The X-file lexers and the inflation of compressed files.
#include "platform/gpu/x_file_tokens.h"

#include <zlib.h>

#include <cstring>

namespace gpu {
namespace {

// Turns the bytes of an X file into tokens. ReadXHeader tells the form from the first 16 bytes,
// InflateXBody unpacks a compressed body, and an XTokenizer then walks the plain body. Its Peek
// fills a one-token buffer through ReadText or ReadBinary, and Next hands that token out. The
// tokenizer keeps bare pointers into the body, so the buffer must outlive it. Once a token fails,
// the failure is remembered and the bytes after it are not read. Multi-byte numbers are
// little-endian and may lie at odd addresses, hence the byte-wise helpers.
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint16_t U16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

// Bytes from 0x80 up count as letters, so names in a non-ASCII encoding stay in one piece.
bool IsNameStart(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

// Digits, '-' and '.' are allowed only after the first character, so "Bone-01.L" is one name and
// its dot gives no kDot.
bool IsNameChar(std::uint8_t c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// The largest body a compressed file may announce.
constexpr std::uint32_t kMaxInflated = 256u << 20;
// Deflate looks back at most 32768 bytes, so a longer dictionary would add nothing.
constexpr std::size_t kChunk = 32768;

}  // namespace

// The strings must match what the text lexer yields for the same keyword, because both arrive as
// kName tokens; code 49 therefore gives "STRING". They are literals and need no freeing.
const char* XBinaryKeyword(std::uint16_t code) {
    switch (code) {
        case xbin::kTemplate:
            return "template";
        case xbin::kWord:
            return "WORD";
        case xbin::kDword:
            return "DWORD";
        case xbin::kFloat:
            return "FLOAT";
        case xbin::kDouble:
            return "DOUBLE";
        case xbin::kChar:
            return "CHAR";
        case xbin::kUChar:
            return "UCHAR";
        case xbin::kSWord:
            return "SWORD";
        case xbin::kSDword:
            return "SDWORD";
        case xbin::kVoid:
            return "VOID";
        case xbin::kLpStr:
            return "STRING";
        case xbin::kUnicode:
            return "UNICODE";
        case xbin::kCString:
            return "CSTRING";
        case xbin::kArray:
            return "array";
        default:
            return nullptr;
    }
}

// The version digits in bytes 4 to 7 are not compared. Use the header only after a true result,
// since the form is stored before the float size is checked.
bool ReadXHeader(const std::uint8_t* data, std::size_t size, XHeader* header) {
    if (!data || size < 16 || std::memcmp(data, "xof ", 4) != 0) return false;
    const std::string_view format(reinterpret_cast<const char*>(data) + 8, 4);
    const std::string_view floats(reinterpret_cast<const char*>(data) + 12, 4);
    if (format == "txt ") {
        *header = {false, false, false};
    } else if (format == "bin ") {
        *header = {true, false, false};
    } else if (format == "tzip") {
        *header = {false, true, false};
    } else if (format == "bzip") {
        *header = {true, true, false};
    } else {
        return false;
    }
    if (floats == "0064") {
        header->doubles = true;
    } else if (floats != "0032") {
        return false;
    }
    return true;
}

// After the header: the size of the whole inflated file (header included) as
// a DWORD, then chunks of a WORD inflated size, a WORD size of what follows,
// "CK" and raw deflate data; each chunk is inflated with the output before it
// as dictionary.
bool InflateXBody(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out) {
    out->clear();
    if (size < 4) return false;
    const std::uint32_t total = U32(data);
    // The lower bound keeps the subtraction of the 16 header bytes from wrapping; an announced 116
    // leaves a body of 100.
    if (total < 16 || total > kMaxInflated) return false;
    const std::size_t body = total - 16;
    std::size_t at = 4;
    // The announced size is not believed at once: a 1000-byte input reserves at most 64000 bytes,
    // and the vector grows later if the data really is larger.
    out->reserve(std::min<std::size_t>(body, size * 64));
    while (out->size() < body) {
        // Two WORDs and "CK" make 6 bytes. The subtraction cannot wrap, because `at` starts at 4
        // and moves on only after a size check.
        if (size - at < 6) return false;
        const std::size_t inflated = U16(data + at), packed = U16(data + at + 2);
        at += 4;
        // The packed size counts the "CK" mark, so it is at least 2 and the deflate data is packed
        // - 2 bytes long.
        if (packed < 2 || packed > size - at || data[at] != 'C' || data[at + 1] != 'K')
            return false;
        if (inflated == 0 || inflated > body - out->size()) return false;
        z_stream z{};
        // Negative window bits select raw deflate without a zlib header, with a 32 KB window.
        if (inflateInit2(&z, -15) != Z_OK) return false;
        const std::size_t start = out->size();
        // Each chunk gets a new stream but may refer back to earlier output. With 65000 bytes
        // already written, the dictionary is the 32768 bytes starting at 32232. It is set before
        // the resize, which may move the buffer.
        if (start > 0) {
            const std::size_t dict = std::min(start, kChunk);
            if (inflateSetDictionary(&z, out->data() + start - dict, uInt(dict)) != Z_OK) {
                inflateEnd(&z);
                return false;
            }
        }
        out->resize(start + inflated);
        z.next_in = const_cast<Bytef*>(data + at + 2);
        z.avail_in = uInt(packed - 2);
        z.next_out = out->data() + start;
        z.avail_out = uInt(inflated);
        const int rc = inflate(&z, Z_FINISH);
        // The stream must both end and fill exactly the announced size; a short or overlong chunk
        // fails the whole file.
        const bool whole = rc == Z_STREAM_END && z.avail_out == 0;
        inflateEnd(&z);
        if (!whole) return false;
        at += packed;
    }
    return true;
}

// Compares with the bytes left instead of advancing first, so a huge n cannot push the pointer
// past the end. On failure neither p_ nor `at` changes.
bool XTokenizer::Take(std::size_t n, const std::uint8_t** at) {
    if (std::size_t(end_ - p_) < n) return false;
    *at = p_;
    p_ += n;
    return true;
}

// Repeated calls return the same buffered token. Peeking already moves p_, so remaining() no
// longer counts the peeked token.
const XToken& XTokenizer::Peek() {
    if (!peeked_) {
        // Next moves the buffered token away, so it starts afresh here; otherwise ints or floats
        // could pile up from one token to the next.
        next_ = XToken{};
        if (failed_) {
            next_.kind = XTok::kError;
        } else if (binary_) {
            ReadBinary(next_);
        } else {
            ReadText(next_);
        }
        if (next_.kind == XTok::kError) failed_ = true;
        peeked_ = true;
    }
    return next_;
}

// The returned reference holds until the following Next, which overwrites current_.
const XToken& XTokenizer::Next() {
    Peek();
    peeked_ = false;
    current_ = std::move(next_);
    return current_;
}

void XTokenizer::ReadText(XToken& t) {
    // Loops because a comment can be followed by more blanks and further comments. A lone '/' is
    // no comment and ends as kError.
    for (;;) {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n')) ++p_;
        if (p_ < end_ && (*p_ == '#' || (*p_ == '/' && end_ - p_ > 1 && p_[1] == '/'))) {
            while (p_ < end_ && *p_ != '\n') ++p_;
            continue;
        }
        break;
    }
    if (p_ == end_) {
        t.kind = XTok::kEnd;
        return;
    }
    const std::uint8_t c = *p_;
    const auto single = [&](XTok kind) {
        ++p_;
        t.kind = kind;
    };
    switch (c) {
        case '{':
            return single(XTok::kOBrace);
        case '}':
            return single(XTok::kCBrace);
        case '[':
            return single(XTok::kOBracket);
        case ']':
            return single(XTok::kCBracket);
        case ',':
            return single(XTok::kComma);
        case ';':
            return single(XTok::kSemicolon);
        case '<': {
            const std::uint8_t* close =
                static_cast<const std::uint8_t*>(std::memchr(p_, '>', std::size_t(end_ - p_)));
            // An unclosed '<', or one whose text is no GUID, leaves the switch and matches nothing
            // below, so it ends as kError.
            if (!close) break;
            const std::string_view text(reinterpret_cast<const char*>(p_ + 1),
                                        std::size_t(close - p_ - 1));
            if (!ParseGuid(text, &t.guid)) break;
            p_ = close + 1;
            t.kind = XTok::kGuid;
            return;
        }
        case '"': {
            // The search knows no escapes: a backslash is kept as it is, and a string may run over
            // several lines.
            const std::uint8_t* close = static_cast<const std::uint8_t*>(
                std::memchr(p_ + 1, '"', std::size_t(end_ - p_ - 1)));
            if (!close) break;
            t.text.assign(reinterpret_cast<const char*>(p_ + 1), std::size_t(close - p_ - 1));
            p_ = close + 1;
            t.kind = XTok::kString;
            return;
        }
        default:
            break;
    }
    if (t.kind != XTok::kEnd) return;
    const bool sign = (c == '-' || c == '+') && end_ - p_ > 1;
    const std::uint8_t after = sign ? p_[1] : c;
    // Accepts "5", "-5", ".5" and "-.5". A lone "." goes on to become kDot, and a lone "-" becomes
    // kError.
    if (IsDigit(after) || (after == '.' && (sign ? end_ - p_ > 2 && IsDigit(p_[2])
                                                 : end_ - p_ > 1 && IsDigit(p_[1])))) {
        const std::uint8_t* start = p_;
        if (sign) ++p_;
        while (p_ < end_ && (IsDigit(*p_) || *p_ == '.')) ++p_;
        // "1.5e-3" is taken whole. Only the extent is found here: "1.2.3" or "1e" also passes as
        // one kNumber, so whoever converts the text must check it.
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '-' || *p_ == '+')) ++p_;
            while (p_ < end_ && IsDigit(*p_)) ++p_;
        }
        t.text.assign(reinterpret_cast<const char*>(start), std::size_t(p_ - start));
        t.kind = XTok::kNumber;
        return;
    }
    if (IsNameStart(c)) {
        const std::uint8_t* start = p_;
        while (p_ < end_ && IsNameChar(*p_)) ++p_;
        t.text.assign(reinterpret_cast<const char*>(start), std::size_t(p_ - start));
        t.kind = XTok::kName;
        return;
    }
    if (c == '.') return single(XTok::kDot);
    t.kind = XTok::kError;
}

void XTokenizer::ReadBinary(XToken& t) {
    const std::uint8_t* at = nullptr;
    // A clean end falls exactly between tokens; a single leftover byte fails in Take and gives
    // kError.
    if (p_ == end_) {
        t.kind = XTok::kEnd;
        return;
    }
    // Preset to failure, so each early return below reports broken input without setting it again.
    t.kind = XTok::kError;
    if (!Take(2, &at)) return;
    const std::uint16_t code = U16(at);
    switch (code) {
        case xbin::kName:
        case xbin::kString: {
            if (!Take(4, &at)) return;
            const std::uint32_t count = U32(at);
            if (!Take(count, &at)) return;
            t.text.assign(reinterpret_cast<const char*>(at), count);
            if (code == xbin::kString) {
                // A string ends with its own separator token.
                if (!Take(2, &at)) return;
                const std::uint16_t end = U16(at);
                // The separator is consumed here, so no kSemicolon or kComma token follows a
                // binary string, unlike in text.
                if (end != xbin::kSemicolon && end != xbin::kComma) return;
            }
            t.kind = code == xbin::kName ? XTok::kName : XTok::kString;
            return;
        }
        case xbin::kInteger:
            if (!Take(4, &at)) return;
            t.ints.push_back(U32(at));
            t.kind = XTok::kInteger;
            return;
        case xbin::kGuid:
            if (!Take(16, &at)) return;
            t.guid.data1 = U32(at);
            t.guid.data2 = U16(at + 4);
            t.guid.data3 = U16(at + 6);
            std::memcpy(t.guid.data4, at + 8, 8);
            t.kind = XTok::kGuid;
            return;
        case xbin::kIntList:
        case xbin::kFloatList: {
            if (!Take(4, &at)) return;
            const std::uint32_t count = U32(at);
            // The "0064" float size widens float lists only; integers stay at 4 bytes.
            const std::size_t width = code == xbin::kIntList || !doubles_ ? 4 : 8;
            // Dividing the bytes left avoids an overflow in count * width, and nothing is stored
            // before the whole list is known to be there.
            if (count > remaining() / width || !Take(std::size_t(count) * width, &at)) return;
            for (std::uint32_t i = 0; i < count; ++i, at += width) {
                if (code == xbin::kIntList) {
                    t.ints.push_back(U32(at));
                } else if (width == 8) {
                    double d;
                    // Copied because the value may be unaligned.
                    std::memcpy(&d, at, 8);
                    t.floats.push_back(d);
                } else {
                    float f;
                    std::memcpy(&f, at, 4);
                    t.floats.push_back(f);
                }
            }
            t.kind = code == xbin::kIntList ? XTok::kIntList : XTok::kFloatList;
            return;
        }
        case xbin::kOBrace:
            t.kind = XTok::kOBrace;
            return;
        case xbin::kCBrace:
            t.kind = XTok::kCBrace;
            return;
        case xbin::kOBracket:
            t.kind = XTok::kOBracket;
            return;
        case xbin::kCBracket:
            t.kind = XTok::kCBracket;
            return;
        case xbin::kDot:
            t.kind = XTok::kDot;
            return;
        case xbin::kComma:
            t.kind = XTok::kComma;
            return;
        case xbin::kSemicolon:
            t.kind = XTok::kSemicolon;
            return;
        // These are valid codes, so they give kOther and do not put the tokenizer into its failed
        // state.
        case xbin::kOParen:
        case xbin::kCParen:
        case xbin::kOAngle:
        case xbin::kCAngle:
            t.kind = XTok::kOther;
            return;
        default:
            // Keywords become kName with their text spelling; an unknown code keeps the preset
            // kError.
            if (const char* keyword = XBinaryKeyword(code)) {
                t.text = keyword;
                t.kind = XTok::kName;
            }
            return;
    }
}

}  // namespace gpu
