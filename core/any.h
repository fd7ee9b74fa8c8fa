// any::CAny, the system's variant value: nothing, a boolean, a signed or
// unsigned 64-bit integer, a 32-bit real, a text, an array of variants, a
// table from texts to variants, or any other value in a body (a double is a
// body). A variant owns what it holds; copies are deep.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace any {

namespace detail {

template <typename T>
struct any_body_t;

// The polymorphic base of every body.
template <>
struct any_body_t<void> {
    virtual ~any_body_t() = default;
    virtual std::unique_ptr<any_body_t<void>> clone() const = 0;
    virtual const std::type_info& type() const = 0;
};

template <typename T>
struct any_body_t : any_body_t<void> {
    explicit any_body_t(T v) : value(std::move(v)) {}
    std::unique_ptr<any_body_t<void>> clone() const override {
        return std::make_unique<any_body_t<T>>(value);
    }
    const std::type_info& type() const override { return typeid(any_body_t<T>); }
    T value;
};

}  // namespace detail

class CAny {
public:
    enum kind_t : std::int32_t {
        kEmpty = 0,
        kBool = 1,
        kInt64 = 2,
        kUint64 = 3,
        kFloat = 4,
        kText = 5,
        kArray = 6,
        kTable = 7,
        kBody = 8,
    };
    using array_t = std::vector<CAny>;
    using table_t = std::unordered_map<std::string, CAny>;
    using body_t = detail::any_body_t<void>;

    CAny();
    CAny(const CAny& other);
    CAny(CAny&& other) noexcept;
    CAny& operator=(const CAny& other);
    CAny& operator=(CAny&& other) noexcept;
    ~CAny();

    static CAny Bool(bool value);
    static CAny Int64(std::int64_t value);
    static CAny Uint64(std::uint64_t value);
    static CAny Float(float value);
    static CAny Text(std::string value);
    static CAny Array(array_t value);
    static CAny Table(table_t value);
    static CAny Double(double value) { return Body(value); }
    template <typename T>
    static CAny Body(T value) {
        CAny result;
        result.payload_ =
            std::unique_ptr<body_t>(std::make_unique<detail::any_body_t<T>>(std::move(value)));
        return result;
    }

    kind_t kind() const { return static_cast<kind_t>(payload_.index()); }

    // The value of each kind; the caller checks kind() first.
    bool AsBool() const { return std::get<kBool>(payload_); }
    std::int64_t AsInt64() const { return std::get<kInt64>(payload_); }
    std::uint64_t AsUint64() const { return std::get<kUint64>(payload_); }
    float AsFloat() const { return std::get<kFloat>(payload_); }
    const std::string& AsText() const { return *std::get<kText>(payload_); }
    array_t& AsArray() const { return *std::get<kArray>(payload_); }
    table_t& AsTable() const { return *std::get<kTable>(payload_); }
    const body_t& AsBody() const { return *std::get<kBody>(payload_); }
    // The body's value when it holds a T, else null.
    template <typename T>
    const T* BodyValue() const {
        if (kind() != kBody) return nullptr;
        const auto* body = dynamic_cast<const detail::any_body_t<T>*>(&AsBody());
        return body ? &body->value : nullptr;
    }

    bool HoldsDouble() const { return BodyValue<double>() != nullptr; }
    bool HoldsLongDouble() const { return BodyValue<long double>() != nullptr; }
    // The value inside a long-double body (null for any other variant).
    const long double* LongDoubleBody() const { return BodyValue<long double>(); }

    // A double body converted from a boolean, an integer, a real, a text
    // (the C runtime's atof rule) or a long-double body; anything else comes
    // back as a copy.
    static CAny ToDouble(const CAny& value);

    // The table's entry under `key`; for other kinds and missing keys, a
    // shared empty variant that callers must not change.
    const CAny& Member(const std::string& key) const;

    // The text form: "unknown", "true"/"false", numbers by the stream's
    // format, texts bare, "[a,b]", "{k:v,...}", and other bodies as their
    // type name in parentheses.
    static std::ostream& Print(std::ostream& out, const CAny& value);

private:
    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, float,
                 std::unique_ptr<std::string>, std::unique_ptr<array_t>, std::unique_ptr<table_t>,
                 std::unique_ptr<body_t>>
        payload_;
};

// The readable type name of a body: the template argument of any_body_t<T>
// without the words class and struct.
std::string CleanBodyTypeName(const std::type_info& type);

}  // namespace any
