// Converting configuration values between kinds.
#include "core/any_config.h"

#include <cstdlib>
#include <limits>

using any::CAny;

namespace {

// Truncates toward zero; NaN and values out of range give the x86
// indefinite integer, as the conversion instruction does.
std::int64_t truncate_to_int64(double v) {
    // The lower literal rounds to -2^63 as a double, so -2^63 itself takes this branch and still
    // gets its exact value. The negated test also catches NaN, for which both comparisons are
    // false. Without it the cast below would be undefined.
    if (!(v > -9223372036854775809.0 && v < 9223372036854775808.0)) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(v);
}

}  // namespace

CAny config_value_to_float(const CAny& value) {
    switch (value.kind()) {
        case CAny::kBool:
            return CAny::Float(value.AsBool() ? 1.0f : 0.0f);
        case CAny::kInt64:
            return CAny::Float(static_cast<float>(value.AsInt64()));
        case CAny::kUint64:
            return CAny::Float(static_cast<float>(value.AsUint64()));
        case CAny::kText:
            return CAny::Float(static_cast<float>(std::atof(value.AsText().c_str())));
        default:
            if (const double* v = value.BodyValue<double>())
                return CAny::Float(static_cast<float>(*v));
            // A value that is already a float comes back here as well, along with the kinds that
            // have no conversion.
            return value;
    }
}

CAny config_value_to_int64(const CAny& value) {
    switch (value.kind()) {
        case CAny::kBool:
            return CAny::Int64(value.AsBool() ? 1 : 0);
        case CAny::kUint64:
            // Values above the signed maximum wrap: 18446744073709551615 becomes -1.
            return CAny::Int64(static_cast<std::int64_t>(value.AsUint64()));
        case CAny::kFloat:
            return CAny::Int64(truncate_to_int64(value.AsFloat()));
        case CAny::kText:
            // Only a leading integer is read, so "3.7" gives 3, "1e3" gives 1 and a text without
            // digits gives 0.
            return CAny::Int64(std::strtoll(value.AsText().c_str(), nullptr, 10));
        default:
            if (const double* v = value.BodyValue<double>())
                return CAny::Int64(truncate_to_int64(*v));
            return value;
    }
}

CAny config_value_to_bool(const CAny& value) {
    switch (value.kind()) {
        case CAny::kInt64:
            return CAny::Bool(value.AsInt64() != 0);
        case CAny::kUint64:
            return CAny::Bool(value.AsUint64() != 0);
        case CAny::kFloat:
            // Unlike integers, negative reals are false: -1.0 fails this test while the integer -1
            // is true. NaN is false too.
            return CAny::Bool(value.AsFloat() >= 0.5f);
        case CAny::kText:
            // The text is read as a number, so the word "true" parses as 0 and gives false.
            return CAny::Bool(std::atof(value.AsText().c_str()) >= 0.5);
        default:
            if (const double* v = value.BodyValue<double>()) return CAny::Bool(*v >= 0.5);
            return value;
    }
}
