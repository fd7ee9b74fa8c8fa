// The X-file parser: templates and data objects from the token stream.
#include "platform/gpu/x_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/gpu/x_file_tokens.h"

namespace gpu {
namespace {

// Nesting of data objects and of template members.
constexpr int kMaxDepth = 64;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The width in bytes of a primitive type, or 0 for a template type.
std::size_t PrimitiveWidth(std::string_view type) {
    if (type == "WORD" || type == "SWORD") return 2;
    if (type == "DWORD" || type == "SDWORD" || type == "FLOAT") return 4;
    if (type == "DOUBLE") return 8;
    if (type == "CHAR" || type == "UCHAR" || type == "BYTE") return 1;
    return 0;
}

// PrimitiveWidth gives 0 for these too, so a caller must ask here before it takes a width of 0 to
// mean a template type.
bool IsStringType(std::string_view type) {
    return type == "STRING" || type == "CSTRING" || type == "UNICODE";
}

// Picks the members whose value may serve as a later array size; FLOAT and DOUBLE have a width but
// cannot count elements.
bool IsIntegerType(std::string_view type) {
    const std::size_t width = PrimitiveWidth(type);
    return width != 0 && type != "FLOAT" && type != "DOUBLE";
}

// A number of the file as the unsigned word it is stored in: negative
// numbers wrap, numbers beyond 64 bits and not-a-number are cut.
std::uint64_t ToWord(double value) {
    // Not-a-number is the one value unequal to itself. This and the two range checks must come
    // before the casts, because converting a double that does not fit the integer type is
    // undefined.
    if (!(value == value)) return 0;
    if (value >= 18446744073709551615.0) return ~std::uint64_t(0);
    if (value <= -9223372036854775808.0) return std::uint64_t(1) << 63;
    // Negative values pass through the signed type to wrap: -1 becomes all ones, of which
    // WriteValue keeps the low bytes, so a DWORD reads 0xFFFFFFFF.
    return value < 0 ? std::uint64_t(std::int64_t(value)) : std::uint64_t(value);
}

bool IsSeparator(XTok kind) {
    return kind == XTok::kComma || kind == XTok::kSemicolon;
}

// Folds A to Z only and ignores the locale, so names compare the same on every system.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

}  // namespace

// Orders names without regard to ASCII case, treating exactly those names as equal that SameName
// does. Bytes compare as unsigned, so those above 127 sort after ASCII whether char is signed or
// not, and a name sorts before any longer one it begins.
bool XNameLess::operator()(std::string_view a, std::string_view b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

// Accepts the GUID with or without braces, angle brackets and spaces around it. `guid` is written
// only once the whole text has passed, so a failed call leaves it unchanged.
bool ParseGuid(std::string_view text, Guid* guid) {
    while (!text.empty() && (text.front() == '{' || text.front() == '<' || text.front() == ' '))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == '}' || text.back() == '>' || text.back() == ' '))
        text.remove_suffix(1);
    if (text.size() != 36) return false;
    std::uint8_t bytes[16];
    std::size_t at = 0;
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return false;
            ++i;
            continue;
        }
        // Each group between dashes has an even number of digits, so a pair never spans a dash and
        // the last pair is 34 and 35, inside the 36 characters. A stray dash in a pair fails as a
        // non-digit.
        const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[at++] = std::uint8_t(high << 4 | low);
        i += 2;
    }
    // The first three fields are numbers written highest digit first, so 00112233 becomes
    // 0x00112233 whatever the byte order of the machine. The last eight bytes are kept in text
    // order.
    guid->data1 = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                  std::uint32_t(bytes[2]) << 8 | bytes[3];
    guid->data2 = std::uint16_t(bytes[4] << 8 | bytes[5]);
    guid->data3 = std::uint16_t(bytes[6] << 8 | bytes[7]);
    std::memcpy(guid->data4, bytes + 8, 8);
    return true;
}

// Gives 36 upper-case characters without braces, which with the terminator fit the 40-byte buffer.
// ParseGuid reads the result back.
std::string GuidText(const Guid& g) {
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1,
                  g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                  g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

// Reads one file's tokens into templates and data objects.
class XFileParser {
public:
    // The budget bounds the work and output that a small file can ask for through large array
    // sizes: a body of 1000 bytes may yield 8096 values and elements in total. `input_size` is the
    // body after inflation. One parser serves one file, as the budget, the pending numbers and the
    // object list carry over from object to object.
    XFileParser(XFile& file, XTokenizer& tokens, std::size_t input_size)
        : file_(file), tokens_(tokens), budget_(input_size * 4 + 4096) {}

    // Reads to the end; data objects go to `out` when given, else they make
    // the read fail.
    Hresult Run(XFileEnum* out) {
        for (;;) {
            const XToken& t = tokens_.Peek();
            if (t.kind == XTok::kEnd) break;
            // Templates take effect as soon as they are read, so one must precede the objects that
            // use it. Those read before a later error stay registered in the file.
            if (t.kind == XTok::kName && t.text == "template") {
                tokens_.Next();
                if (!ReadTemplate()) return kErrXFileParseError;
                continue;
            }
            if (t.kind != XTok::kName || !out) return kErrXFileParseError;
            // The type name was only peeked at; ReadObject takes it from the stream itself.
            auto object = ReadObject(0);
            if (!object) return kErrXFileParseError;
            out->objects.push_back(std::move(object));
        }
        // Waits until all objects are read, so a reference may name an object that comes later in
        // the file.
        if (out && !ResolveReferences(*out)) return kErrXFileBadFile;
        return kOk;
    }

private:
    bool Expect(XTok kind) { return tokens_.Next().kind == kind; }

    // Reads from the template's name to its closing brace; Run has already taken the keyword. The
    // file's table is changed only at the end, so a template that fails halfway leaves any earlier
    // definition in place.
    bool ReadTemplate() {
        XTemplate tmpl;
        const XToken& name = tokens_.Next();
        if (name.kind != XTok::kName) return false;
        tmpl.name = name.text;
        if (!Expect(XTok::kOBrace)) return false;
        if (tokens_.Peek().kind == XTok::kGuid) tmpl.guid = tokens_.Next().guid;
        for (;;) {
            const XToken& t = tokens_.Next();
            if (t.kind == XTok::kCBrace) break;
            if (t.kind == XTok::kOBracket) {
                if (!ReadRestrictions(tmpl)) return false;
                continue;
            }
            if (t.kind != XTok::kName) return false;
            XTemplateMember member;
            // An array member reads `array`, type, name, dimensions; any other starts with its
            // type. So `array FLOAT m[4]` has type FLOAT and the dimension "4".
            const bool array = t.text == "array";
            if (array) {
                const XToken& type = tokens_.Next();
                if (type.kind != XTok::kName) return false;
                member.type = type.text;
            } else {
                member.type = t.text;
            }
            const XToken& member_name = tokens_.Next();
            if (member_name.kind != XTok::kName) return false;
            member.name = member_name.text;
            while (array && tokens_.Peek().kind == XTok::kOBracket) {
                tokens_.Next();
                const XToken& dim = tokens_.Next();
                if (dim.kind == XTok::kName || dim.kind == XTok::kNumber) {
                    // Dimensions stay text because they may name an earlier member, whose value is
                    // known only when an object is read. ReadMembers tells names from numbers.
                    member.dimensions.push_back(dim.text);
                } else if (dim.kind == XTok::kInteger || dim.kind == XTok::kIntList) {
                    // A binary file may give the dimension as a list, which must then hold exactly
                    // one number.
                    if (dim.ints.size() != 1) return false;
                    member.dimensions.push_back(std::to_string(dim.ints[0]));
                } else {
                    return false;
                }
                if (!Expect(XTok::kCBracket)) return false;
            }
            if (array && member.dimensions.empty()) return false;
            if (!Expect(XTok::kSemicolon)) return false;
            tmpl.members.push_back(std::move(member));
        }
        // A second definition replaces the first but keeps the spelling of the name already
        // stored.
        if (auto known = file_.templates_.find(tmpl.name); known != file_.templates_.end()) {
            tmpl.name = known->first;
            known->second = std::move(tmpl);
        } else {
            // The name moves away with `tmpl`, so the key needs a copy made beforehand.
            const std::string name = tmpl.name;
            file_.templates_.emplace(name, std::move(tmpl));
        }
        return true;
    }

    // Called after the opening bracket. Three dots make the template open to any child; otherwise
    // the bracket lists the permitted types. GUIDs in that list are skipped, so Allowed goes by
    // name alone.
    bool ReadRestrictions(XTemplate& tmpl) {
        if (tokens_.Peek().kind == XTok::kDot) {
            for (int i = 0; i < 3; ++i)
                if (!Expect(XTok::kDot)) return false;
            tmpl.open = true;
            return Expect(XTok::kCBracket);
        }
        for (;;) {
            const XToken& t = tokens_.Next();
            if (t.kind == XTok::kCBracket) return true;
            if (t.kind == XTok::kName) {
                tmpl.restrictions.push_back(t.text);
            } else if (t.kind != XTok::kGuid && t.kind != XTok::kComma) {
                return false;
            }
        }
    }

    // Reads one object from its type name to its closing brace: head, then member data, then
    // children through recursion. Null means failure and is passed up through each level to Run,
    // which ends the read.
    std::shared_ptr<XFileData> ReadObject(int depth) {
        if (depth > kMaxDepth) return nullptr;
        const std::string type_name = tokens_.Next().text;
        // The pointer stays good for the whole object because templates are read only by Run,
        // between top-level objects.
        const XTemplate* tmpl = file_.FindTemplate(type_name);
        if (!tmpl) return nullptr;
        auto object = std::make_shared<XFileData>();
        object->type_name_ = tmpl->name;
        object->type_ = tmpl->guid;
        if (tokens_.Peek().kind == XTok::kName) object->name_ = tokens_.Next().text;
        if (!Expect(XTok::kOBrace)) return nullptr;
        if (tokens_.Peek().kind == XTok::kGuid) object->id_ = tokens_.Next().guid;
        // The queue is shared by all objects. Nothing is lost here, as a parent's members must
        // have used up their numbers before its first child is read.
        pending_.clear();
        // Numbers left over after the members belong to nothing.
        if (!ReadMembers(*tmpl, object->data_, 0) || !pending_.empty()) return nullptr;
        for (;;) {
            const XToken& t = tokens_.Peek();
            if (IsSeparator(t.kind)) {
                tokens_.Next();
                continue;
            }
            if (t.kind == XTok::kCBrace) {
                tokens_.Next();
                break;
            }
            // A template that is neither open nor restricted permits no children at all,
            // references included.
            if (!tmpl->open && tmpl->restrictions.empty()) return nullptr;
            if (t.kind == XTok::kOBrace) {
                tokens_.Next();
                // A reference is stored as a placeholder with only its name or id;
                // ResolveReferences puts a copy of the real object in its place. Its type is not
                // held against the restrictions.
                auto reference = std::make_shared<XFileData>();
                reference->reference_ = true;
                for (;;) {
                    const XToken& r = tokens_.Next();
                    if (r.kind == XTok::kCBrace) break;
                    if (r.kind == XTok::kName) {
                        reference->name_ = r.text;
                    } else if (r.kind == XTok::kGuid) {
                        reference->id_ = r.guid;
                    } else {
                        return nullptr;
                    }
                }
                object->children_.push_back(std::move(reference));
                continue;
            }
            if (t.kind != XTok::kName) return nullptr;
            if (!tmpl->open && !Allowed(*tmpl, t.text)) return nullptr;
            auto child = ReadObject(depth + 1);
            if (!child) return nullptr;
            object->children_.push_back(std::move(child));
        }
        // Added only when complete, so nested objects stand before the one that holds them.
        // ResolveReferences searches in this order.
        all_.push_back(object);
        return object;
    }

    static bool Allowed(const XTemplate& tmpl, const std::string& type) {
        for (const std::string& r : tmpl.restrictions)
            if (SameName(r, type)) return true;
        return false;
    }

    // Reads the members of `tmpl` into `out`; integer members without
    // dimensions are kept by name for the array sizes that follow.
    bool ReadMembers(const XTemplate& tmpl, std::vector<std::uint8_t>& out, int depth) {
        if (depth > kMaxDepth) return false;
        // The sizes belong to this one template: a nested member starts with an empty map and
        // cannot see the counts of the template around it.
        std::map<std::string, std::uint64_t, std::less<>> values;
        for (const XTemplateMember& m : tmpl.members) {
            std::uint64_t count = 1;
            // Several dimensions multiply: with nRows read as 3, [nRows][4] gives 12 elements. A
            // dimension of 0 gives none, and the member then adds no bytes. Checking after each
            // factor refuses an oversized array before anything is read for it.
            for (const std::string& dim : m.dimensions) {
                std::uint64_t n = 0;
                if (auto it = values.find(dim); it != values.end()) {
                    n = it->second;
                } else {
                    char* end = nullptr;
                    // Anything but a plain decimal number fails here, including the name of a
                    // member that comes later or is not an integer.
                    n = std::strtoull(dim.c_str(), &end, 10);
                    if (dim.empty() || *end != '\0') return false;
                }
                count *= n;
                if (count > budget_) return false;
            }
            const std::size_t width = PrimitiveWidth(m.type);
            const XTemplate* nested = nullptr;
            if (width == 0 && !IsStringType(m.type)) {
                // Looked up when an object is read, so a member's type may be defined after the
                // template that uses it.
                nested = file_.FindTemplate(m.type);
                if (!nested) return false;
            }
            for (std::uint64_t i = 0; i < count; ++i) {
                // Each element costs one, and a nested template costs one more for each element
                // inside it. Running out fails the whole read.
                if (budget_-- == 0) return false;
                if (nested) {
                    if (!ReadMembers(*nested, out, depth + 1)) return false;
                } else if (IsStringType(m.type)) {
                    if (!ReadString(out)) return false;
                } else {
                    double value = 0;
                    if (!ReadNumber(&value)) return false;
                    WriteValue(m.type, value, out);
                    // Negative counts are kept as 0, so an array sized by one is empty instead of
                    // wrapping to a huge size.
                    if (m.dimensions.empty() && IsIntegerType(m.type))
                        values[m.name] = value < 0 ? 0 : ToWord(value);
                }
            }
        }
        return true;
    }

    // Writes the characters and a terminating zero straight into the data, so "ab" takes three
    // bytes and later members have no fixed offset.
    bool ReadString(std::vector<std::uint8_t>& out) {
        // Numbers still queued come before this string in the file, so the data does not match the
        // template.
        if (!pending_.empty()) return false;
        for (;;) {
            const XToken& t = tokens_.Next();
            if (IsSeparator(t.kind)) continue;
            if (t.kind != XTok::kString) return false;
            out.insert(out.end(), t.text.begin(), t.text.end());
            out.push_back(0);
            return true;
        }
    }

    // Hands out one number at a time, whether the file stores them singly or in lists. A list goes
    // into the queue whole, so 3 followed by 0, 1, 2 in one list can fill a count and then the
    // array it sizes.
    bool ReadNumber(double* value) {
        // Loops because separators and empty lists bring no number.
        while (pending_.empty()) {
            const XToken& t = tokens_.Peek();
            if (IsSeparator(t.kind)) {
                tokens_.Next();
                continue;
            }
            if (t.kind == XTok::kNumber) {
                *value = std::strtod(tokens_.Next().text.c_str(), nullptr);
                return true;
            }
            if (t.kind == XTok::kInteger || t.kind == XTok::kIntList) {
                // A double holds each 32-bit integer exactly, so one queue can serve both kinds of
                // list.
                for (std::uint32_t v : tokens_.Next().ints) pending_.push_back(v);
            } else if (t.kind == XTok::kFloatList) {
                for (double v : tokens_.Next().floats) pending_.push_back(v);
            } else {
                return false;
            }
        }
        *value = pending_.front();
        pending_.pop_front();
        return true;
    }

    // Appends a value in the width of its type with no padding between members, so readers of the
    // data must expect unaligned fields.
    static void WriteValue(std::string_view type, double value, std::vector<std::uint8_t>& out) {
        std::uint8_t bytes[8];
        std::size_t width = PrimitiveWidth(type);
        if (type == "FLOAT") {
            const float f = float(value);
            std::memcpy(bytes, &f, 4);
        } else if (type == "DOUBLE") {
            std::memcpy(bytes, &value, 8);
        } else {
            const std::uint64_t v = ToWord(value);
            // Writes the low byte first and drops what does not fit: 70000 is 0x11170, so a WORD
            // gets the bytes 70 11.
            for (std::size_t i = 0; i < width; ++i) bytes[i] = std::uint8_t(v >> (8 * i));
        }
        out.insert(out.end(), bytes, bytes + width);
    }

    // Replaces every reference child by the object it names (by name, else
    // by id; the first object of that name in the file).
    bool ResolveReferences(XFileEnum&) {
        for (const auto& object : all_) {
            for (auto& child : object->children_) {
                if (!child->reference_) continue;
                std::shared_ptr<XFileData> target;
                for (const auto& candidate : all_) {
                    if (candidate->reference_) continue;
                    // A name takes precedence, and the id counts only when no name was given.
                    // Object names must match in case, unlike template names.
                    if (!child->name_.empty() ? candidate->name_ == child->name_
                                              : candidate->id_ == child->id_) {
                        target = candidate;
                        break;
                    }
                }
                if (!target) return false;
                // Copies the target because the reference mark must not appear on the original,
                // which keeps its own place in the file.
                auto reference = std::make_shared<XFileData>(*target);
                reference->reference_ = true;
                child = std::move(reference);
            }
        }
        return true;
    }

    XFile& file_;
    XTokenizer& tokens_;
    std::uint64_t budget_;  // values and elements left to read
    // Numbers taken from a list token but not yet claimed by a member.
    std::deque<double> pending_;
    // All objects read, at any depth; placeholders for references are not among them.
    std::vector<std::shared_ptr<XFileData>> all_;
};

// The standard templates go through the same parser as a file's own, so a file that defines one of
// them again replaces it.
XFile::XFile() {
    const std::string_view text = StandardXTemplates();
    RegisterTemplates(text.data(), text.size());
}

const XTemplate* XFile::FindTemplate(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : &it->second;
}

namespace {

// Runs the parser over a whole file of either form.
Hresult ParseXFile(XFile& file, const void* data, std::size_t size, XFileEnum* out) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    XHeader header;
    if (!ReadXHeader(bytes, size, &header)) return kErrXFileBadFile;
    // Declared outside the branch because `body` points into it until the parser has finished.
    std::vector<std::uint8_t> inflated;
    const std::uint8_t* body = bytes + 16;
    // Relies on ReadXHeader having refused any input shorter than the 16-byte header; otherwise
    // the subtraction would wrap.
    std::size_t body_size = size - 16;
    if (header.compressed) {
        if (!InflateXBody(body, body_size, &inflated)) return kErrXFileBadFile;
        body = inflated.data();
        body_size = inflated.size();
    }
    XTokenizer tokens(body, body_size, header.binary, header.doubles);
    XFileParser parser(file, tokens, body_size);
    return parser.Run(out);
}

}  // namespace

Hresult XFile::RegisterTemplates(const void* data, std::size_t size) {
    return ParseXFile(*this, data, size, nullptr);
}

// Templates found in the data remain in this XFile for later calls, even when the call fails. The
// object list, however, is either complete or empty.
Hresult XFile::CreateEnumObject(const void* data, std::size_t size, XFileEnum* out) {
    if (!out) return kErrInvalidArg;
    out->objects.clear();
    const Hresult hr = ParseXFile(*this, data, size, out);
    if (Failed(hr)) out->objects.clear();
    return hr;
}

// ---- writing

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

// Low half first, so 0x12345678 is written as 78 56 34 12.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Keywords match in exact case. The null check steps over codes in the range that have no keyword,
// and 0 means an ordinary name.
std::uint16_t KeywordCode(std::string_view name) {
    for (std::uint16_t code = xbin::kTemplate; code <= xbin::kArray; ++code)
        if (const char* keyword = XBinaryKeyword(code); keyword && name == keyword) return code;
    return 0;
}

}  // namespace

// Translates token by token without consulting templates, so text that breaks its templates still
// converts. An empty result means the header was not plain text form or a token could not be read.
std::vector<std::uint8_t> XFileTextToBinary(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    XHeader header;
    if (!ReadXHeader(bytes, text.size(), &header) || header.binary || header.compressed) return {};
    std::vector<std::uint8_t> out(bytes, bytes + 16);
    std::memcpy(out.data() + 8, "bin ", 4);
    std::memcpy(out.data() + 12, "0032", 4);
    XTokenizer tokens(bytes + 16, text.size() - 16, false, false);
    // Has three states: 0 outside templates, -1 between the keyword and its opening brace, and
    // inside one the brace depth at which it opened.
    int template_depth = 0;  // separators only matter inside templates
    int brace_depth = 0;
    std::vector<std::uint32_t> ints;
    std::vector<float> floats;
    // Writes the collected numbers as one list token. Only one of the two lists is filled outside
    // templates, because a change of number kind flushes first.
    const auto flush = [&] {
        if (!ints.empty()) {
            Put16(out, xbin::kIntList);
            Put32(out, std::uint32_t(ints.size()));
            for (std::uint32_t v : ints) Put32(out, v);
            ints.clear();
        }
        if (!floats.empty()) {
            Put16(out, xbin::kFloatList);
            Put32(out, std::uint32_t(floats.size()));
            for (float f : floats) {
                std::uint32_t v;
                std::memcpy(&v, &f, 4);
                Put32(out, v);
            }
            floats.clear();
        }
    };
    for (;;) {
        const XToken& t = tokens.Next();
        if (t.kind == XTok::kError) return {};
        if (t.kind == XTok::kEnd) break;
        if (t.kind == XTok::kNumber) {
            // Integer lists hold unsigned words: negative numbers go as floats,
            // which the reader wraps back for integer members.
            const bool is_float = t.text.find_first_of(".eE-") != std::string::npos;
            if (is_float) {
                if (!ints.empty()) flush();
                floats.push_back(std::strtof(t.text.c_str(), nullptr));
            } else if (template_depth > 0) {
                // Numbers in a template are array dimensions, and each goes out as a single
                // integer, which ReadTemplate takes as one dimension.
                Put16(out, xbin::kInteger);
                Put32(out, std::uint32_t(std::strtoll(t.text.c_str(), nullptr, 10)));
            } else {
                if (!floats.empty()) flush();
                ints.push_back(std::uint32_t(std::strtoll(t.text.c_str(), nullptr, 10)));
            }
            continue;
        }
        // Dropping separators without a flush lets numbers run on: 1;2;3; becomes one list of
        // three. ReadNumber needs no separators to tell them apart.
        if (IsSeparator(t.kind) && template_depth == 0) continue;
        // Collected numbers precede this token in the text, so they must be written before it.
        flush();
        switch (t.kind) {
            case XTok::kName:
                // Outside a template only `template` is a keyword, so an object may be called
                // `array`. The template's own name also goes out as a name, since the state is
                // still -1 when it is read.
                if (std::uint16_t code = KeywordCode(t.text);
                    code && (template_depth > 0 || code == xbin::kTemplate)) {
                    Put16(out, code);
                    if (code == xbin::kTemplate) template_depth = -1;  // armed by its brace
                } else {
                    Put16(out, xbin::kName);
                    Put32(out, std::uint32_t(t.text.size()));
                    out.insert(out.end(), t.text.begin(), t.text.end());
                }
                break;
            case XTok::kString:
                Put16(out, xbin::kString);
                Put32(out, std::uint32_t(t.text.size()));
                out.insert(out.end(), t.text.begin(), t.text.end());
                Put16(out, xbin::kSemicolon);
                break;
            case XTok::kGuid:
                Put16(out, xbin::kGuid);
                Put32(out, t.guid.data1);
                Put16(out, t.guid.data2);
                Put16(out, t.guid.data3);
                out.insert(out.end(), t.guid.data4, t.guid.data4 + 8);
                break;
            case XTok::kOBrace:
                Put16(out, xbin::kOBrace);
                ++brace_depth;
                if (template_depth == -1) template_depth = brace_depth;
                break;
            case XTok::kCBrace:
                Put16(out, xbin::kCBrace);
                // Compares before the depth drops, so only the brace that matches the template's
                // opening one ends it.
                if (template_depth == brace_depth) template_depth = 0;
                --brace_depth;
                break;
            case XTok::kOBracket:
                Put16(out, xbin::kOBracket);
                break;
            case XTok::kCBracket:
                Put16(out, xbin::kCBracket);
                break;
            case XTok::kDot:
                Put16(out, xbin::kDot);
                break;
            case XTok::kComma:
                Put16(out, xbin::kComma);
                break;
            case XTok::kSemicolon:
                Put16(out, xbin::kSemicolon);
                break;
            default:
                return {};
        }
    }
    flush();
    return out;
}

// Packs the body in independent zlib streams linked by dictionaries. After the header comes the
// full inflated size, header included, then for each block its inflated size, its packed size and
// the data. A body of 100000 bytes makes three full blocks of 32767 and one of 1699.
std::vector<std::uint8_t> XFileCompress(const std::vector<std::uint8_t>& file) {
    XHeader header;
    if (!ReadXHeader(file.data(), file.size(), &header) || header.compressed) return {};
    std::vector<std::uint8_t> out(file.begin(), file.begin() + 16);
    std::memcpy(out.data() + 8, header.binary ? "bzip" : "tzip", 4);
    Put32(out, std::uint32_t(file.size()));
    const std::size_t chunk = 32768 - 1;  // the inflated size fits a WORD
    for (std::size_t at = 16; at < file.size(); at += chunk) {
        const std::size_t n = std::min(chunk, file.size() - at);
        z_stream z{};
        // Negative window bits select raw deflate, without the zlib header and checksum.
        if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return {};
        // Each stream starts with up to 32768 bytes of the preceding body as its dictionary, so
        // matches reach across blocks. Whoever inflates a block must supply the same bytes, and so
        // must go through the blocks in order.
        if (at > 16) {
            const std::size_t dict = std::min<std::size_t>(at - 16, 32768);
            deflateSetDictionary(&z, file.data() + at - dict, uInt(dict));
        }
        // deflateBound gives room for the worst case, so a single deflate call can finish the
        // block.
        std::vector<std::uint8_t> packed(deflateBound(&z, uLong(n)));
        z.next_in = const_cast<Bytef*>(file.data() + at);
        z.avail_in = uInt(n);
        z.next_out = packed.data();
        z.avail_out = uInt(packed.size());
        const int rc = deflate(&z, Z_FINISH);
        const std::size_t size = packed.size() - z.avail_out;
        deflateEnd(&z);
        // The stream is already closed here, so this exit leaks nothing. The packed size counts
        // the two letters CK as well and has to fit 16 bits.
        if (rc != Z_STREAM_END || size + 2 > 0xFFFF) return {};
        Put16(out, std::uint32_t(n));
        Put16(out, std::uint32_t(size + 2));
        out.push_back('C');
        out.push_back('K');
        out.insert(out.end(), packed.begin(), packed.begin() + std::ptrdiff_t(size));
    }
    return out;
}

}  // namespace gpu
