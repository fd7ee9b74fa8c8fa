// Copying, converting and printing variant values.
#include "core/any.h"

#include <cxxabi.h>

#include <cstdlib>

#include "core/regex.h"

namespace any {

CAny::CAny() = default;
CAny::~CAny() = default;
// A moved-from text, array, table or body keeps its kind while its pointer becomes null, so assign
// it a new value before reading or copying it.
CAny::CAny(CAny&& other) noexcept = default;
CAny& CAny::operator=(CAny&& other) noexcept = default;

// The payload's pointers cannot be copied, so each kind is rebuilt here. Elements of arrays and
// tables are copied through this same constructor, which makes nested values independent at every
// depth.
CAny::CAny(const CAny& other) {
    switch (other.kind()) {
        case kText:
            payload_ = std::make_unique<std::string>(other.AsText());
            break;
        case kArray:
            payload_ = std::make_unique<array_t>(other.AsArray());
            break;
        case kTable:
            payload_ = std::make_unique<table_t>(other.AsTable());
            break;
        case kBody:
            // Only the body knows its concrete type, so the virtual clone makes the copy.
            payload_ = other.AsBody().clone();
            break;
        case kEmpty:
            break;
        case kBool:
            // Naming the alternative by its index keeps the implicit conversions between bool,
            // integers and float from choosing another one.
            payload_.emplace<kBool>(other.AsBool());
            break;
        case kInt64:
            payload_.emplace<kInt64>(other.AsInt64());
            break;
        case kUint64:
            payload_.emplace<kUint64>(other.AsUint64());
            break;
        case kFloat:
            payload_.emplace<kFloat>(other.AsFloat());
            break;
    }
}

CAny& CAny::operator=(const CAny& other) {
    // The copy is complete before the old payload goes. A copy that throws leaves this value
    // unchanged, and assigning an element of the variant's own array to the variant works.
    if (this != &other) *this = CAny(other);
    return *this;
}

CAny CAny::Bool(bool value) {
    CAny result;
    result.payload_.emplace<kBool>(value);
    return result;
}

CAny CAny::Int64(std::int64_t value) {
    CAny result;
    result.payload_.emplace<kInt64>(value);
    return result;
}

CAny CAny::Uint64(std::uint64_t value) {
    CAny result;
    result.payload_.emplace<kUint64>(value);
    return result;
}

CAny CAny::Float(float value) {
    CAny result;
    result.payload_.emplace<kFloat>(value);
    return result;
}

CAny CAny::Text(std::string value) {
    CAny result;
    result.payload_ = std::make_unique<std::string>(std::move(value));
    return result;
}

CAny CAny::Array(array_t value) {
    CAny result;
    result.payload_ = std::make_unique<array_t>(std::move(value));
    return result;
}

CAny CAny::Table(table_t value) {
    CAny result;
    result.payload_ = std::make_unique<table_t>(std::move(value));
    return result;
}

CAny CAny::ToDouble(const CAny& value) {
    switch (value.kind()) {
        case kBool:
            return Double(value.AsBool() ? 1.0 : 0.0);
        case kInt64:
            return Double(static_cast<double>(value.AsInt64()));
        case kUint64:
            // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
            return Double(static_cast<double>(value.AsUint64()));
        case kFloat:
            return Double(value.AsFloat());
        case kText:
            // Parsing stops at the first character that does not fit, so "12abc" gives 12 and a
            // text without a leading number gives 0.
            return Double(std::atof(value.AsText().c_str()));
        default:
            // A double body also lands here; it holds no long double, so it comes back as a copy
            // of itself.
            if (const long double* v = value.LongDoubleBody()) {
                return Double(static_cast<double>(*v));
            }
            return value;
    }
}

const CAny& CAny::Member(const std::string& key) const {
    // One object serves every miss, so the returned reference stays valid after the call. A
    // reference to a found entry lasts only as long as that entry.
    static const CAny empty;
    if (kind() != kTable) return empty;
    const auto it = AsTable().find(key);
    return it == AsTable().end() ? empty : it->second;
}

std::ostream& CAny::Print(std::ostream& out, const CAny& value) {
    switch (value.kind()) {
        case kEmpty:
            return out << "unknown";
        case kBool:
            return out << (value.AsBool() ? "true" : "false");
        case kInt64:
            return out << value.AsInt64();
        case kUint64:
            return out << value.AsUint64();
        case kFloat:
            return out << value.AsFloat();
        case kText:
            // Texts are neither quoted nor escaped, so the output cannot be parsed back: an array
            // holding the single text "a,b" prints like one holding "a" and "b".
            return out << value.AsText();
        case kArray: {
            out << '[';
            bool first = true;
            for (const CAny& element : value.AsArray()) {
                if (!first) out << ',';
                first = false;
                Print(out, element);
            }
            return out << ']';
        }
        case kTable: {
            out << '{';
            bool first = true;
            // The table is unordered, so the order of the printed entries is unspecified and may
            // differ between equal tables.
            for (const auto& [key, element] : value.AsTable()) {
                if (!first) out << ',';
                first = false;
                out << key << ':';
                Print(out, element);
            }
            return out << '}';
        }
        case kBody:
            if (const double* v = value.BodyValue<double>()) return out << *v;
            if (const long double* v = value.LongDoubleBody()) return out << *v;
            return out << '(' << CleanBodyTypeName(value.AsBody().type()) << ')';
    }
    // Each named kind returns above; this is reached only when the payload's index matches none of
    // them.
    return out << "(UNKNOWN)";
}

std::string CleanBodyTypeName(const std::type_info& type) {
    struct patterns_t {
        // The character before the keyword must not be a word character, so a name that merely
        // ends in "class" is kept. The replacement "$1" puts that character back.
        std::regex keyword{"(^|[^\\w])(class|struct)\\s+"};
        // The greedy group runs to the last closing bracket, so nested template arguments stay
        // whole. It can also take a blank before that bracket, which trailing_blank removes at the
        // end.
        std::regex body{"^\\s*any\\s*::\\s*detail\\s*::\\s*any_body_t\\s*<\\s*(.+)\\s*>\\s*$"};
        std::regex blank_before_close{"\\s+>"};
        std::regex trailing_blank{"\\s+$"};
    };
    static const patterns_t patterns;  // compiled once, thread-safe

    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter. If demangling
    // fails, the raw type name is used instead.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();

    name = std::regex_replace(name, patterns.keyword, "$1");
    std::smatch match;
    // The match points into name, so str() makes a separate text before name is overwritten.
    if (std::regex_match(name, match, patterns.body)) name = match[1].str();
    name = std::regex_replace(name, patterns.blank_before_close, ">");
    return std::regex_replace(name, patterns.trailing_blank, "");
}

}  // namespace any
