// Loading, checking and reading the battle configuration.
#include "data/rules/config.h"

#include <cfloat>
#include <cmath>
#include <exception>
#include <mutex>
#include <ostream>
#include <stdexcept>

#include "core/any_config.h"
#include "core/log.h"
#include "vlib/doc_dump.h"
#include "vlib/doc_format.h"
#include "vlib/doc_load.h"
#include "vlib/doc_reader.h"
#include "vlib/fld.h"

namespace {

// Turns a parsed document into a vector of typed values and answers lookups by position in it.
// Every read goes through find, which calls prepare, so the first lookup loads the list and then
// checks its sentinels. The getters convert the value they find to the requested type and use the
// caller's default when there is no value or the conversion fails. A wrong sentinel is only
// logged, and the values stay in use.
constexpr const char* kConfigName = "btConfig";
constexpr const char* kConfigSource = "battle/btConfig";

// Takes no lock itself: the caller holds LOG::get_lock() from before this call until the line is
// ended, so that the line stays whole.
std::ostream& begin_error_line() {
    return vessik::LOG::get_logstream() << kConfigSource << "(-1): error: ";
}

// A real is kept as a float when the float holds the same number, else as a
// double body. Numbers beyond the float range are never converted, which
// would be undefined.
any::CAny real_value(double value) {
    // NaN fails both tests and stays a double, while an infinity passes and becomes a float. For
    // example, 0.5 survives the round trip as a float, but 0.1 does not and is kept as a double.
    const bool float_range = std::isinf(value) || std::fabs(value) <= FLT_MAX;
    if (float_range && static_cast<double>(static_cast<float>(value)) == value)
        return any::CAny::Float(static_cast<float>(value));
    return any::CAny::Double(value);
}

any::CAny element_value(const doc_node_t& element, std::uint32_t index) {
    const std::uint8_t* tag = element.cursor().value;
    const unsigned type = element.is_leaf() && tag != nullptr ? doc::tag_type(*tag) : 0u;
    switch (type) {
        case doc::kTypeFalse:
            return any::CAny::Bool(false);
        case doc::kTypeTrue:
            return any::CAny::Bool(true);
        case doc::kTypeInt:
            return any::CAny::Int64(doc_get_int(element).value_or(0));
        case doc::kTypeUint:
            return any::CAny::Uint64(doc_get_uint(element).value_or(0));
        case doc::kTypeReal:
            return real_value(doc_get_double(element).value_or(0.0));
        default:
            break;
    }
    std::lock_guard lock(vessik::LOG::get_lock());
    std::ostream& out = begin_error_line() << "unknown config type. " << index << ':';
    doc_dump(element, out);
    out << log_endl;
    // The empty value still takes its place in the list, so the ids after it do not shift.
    return {};
}

}  // namespace

std::vector<any::CAny> config_read_values(const doc_node_t& root) {
    // An exception that leaves the loop discards the values read so far, because a partial list is
    // never returned.
    try {
        if (!root.is_array()) throw std::runtime_error("not array");
        std::vector<any::CAny> values;
        values.reserve(root.size());
        std::uint32_t index = 0;
        for (const doc_node_t& element : root.array()->elements) {
            try {
                values.push_back(element_value(element, index));
            } catch (const std::exception& error) {
                vdl_element_error(index, error);
            } catch (...) {
                vdl_element_error(index, std::runtime_error("unknown."));
            }
            ++index;
        }
        return values;
    } catch (const std::exception& error) {
        vdl_log_deserialize_error(error, kConfigName);
        return {};
    }
}

void config_t::prepare() {
    // Tests the pointer, not the size: an empty list after a failed load counts as loaded and is
    // not read again until unload.
    if (values_) return;
    load();
    // Must follow load: check calls find, which calls prepare again, and only the pointer already
    // set ends that recursion.
    check();
}

void config_t::load() {
    const vdl_document_t document = vdl_load(kConfigName, /*lower_keys=*/false, /*raise=*/false);
    values_ = std::make_unique<std::vector<any::CAny>>(config_read_values(document.root));
}

void config_t::check() {
    std::uint32_t checker = 0;
    for (const std::uint32_t id : config_checker_ids) {
        const any::CAny* value = find(id);
        const bool integer = value != nullptr && (value->kind() == any::CAny::kInt64 ||
                                                  value->kind() == any::CAny::kUint64);
        const std::uint64_t bits = !integer                             ? 0
                                   : value->kind() == any::CAny::kInt64 ? value->AsInt64()
                                                                        : value->AsUint64();
        // Only the low 32 bits count, so the sentinel matches whether stored as 4276862703 or as
        // -18104593. With an empty list every position is reported, without a value.
        if (!integer || static_cast<std::uint32_t>(bits) != kConfigSentinel) {
            std::lock_guard lock(vessik::LOG::get_lock());
            std::ostream& out = begin_error_line()
                                << "mismatch config id. #" << id << " checker" << checker;
            if (value != nullptr) any::CAny::Print(out << " is ", *value);
            out << log_endl;
        }
        // Counts matching positions too, so the logged number is the index in config_checker_ids:
        // id 105 is checker 2.
        ++checker;
    }
}

// The pointer leads into the list and is dead after unload.
const any::CAny* config_t::find(std::uint32_t id) {
    prepare();
    return id < values_->size() ? &(*values_)[id] : nullptr;
}

std::size_t config_t::size() {
    prepare();
    return values_->size();
}

std::int32_t config_t::get_int(std::int32_t id, std::int32_t fallback) {
    // A negative id wraps to a huge one, -1 to 4294967295, and so gets the fallback.
    const any::CAny* value = find(static_cast<std::uint32_t>(id));
    if (value == nullptr) return fallback;
    // Most values are integers already: no conversion to make.
    if (value->kind() == any::CAny::kInt64) return static_cast<std::int32_t>(value->AsInt64());
    const any::CAny converted = config_value_to_int64(*value);
    if (converted.kind() != any::CAny::kInt64) return fallback;
    return static_cast<std::int32_t>(converted.AsInt64());  // the low 32 bits
}

float config_t::get_float(std::int32_t id, float fallback) {
    const any::CAny* value = find(static_cast<std::uint32_t>(id));
    if (value == nullptr) return fallback;
    if (value->kind() == any::CAny::kFloat) return value->AsFloat();
    const any::CAny converted = config_value_to_float(*value);
    return converted.kind() == any::CAny::kFloat ? converted.AsFloat() : fallback;
}

double config_t::get_real(std::int32_t id, double fallback) {
    const any::CAny* value = find(static_cast<std::uint32_t>(id));
    if (value == nullptr) return fallback;
    const any::CAny converted = any::CAny::ToDouble(*value);
    // Null unless the conversion produced a double, which selects the fallback.
    const double* real = converted.BodyValue<double>();
    return real != nullptr ? *real : fallback;
}

// Built on the first call, but reads nothing until the first lookup.
config_t& battle_config() {
    static config_t config;
    return config;
}
