// Script variables of the game data and the item change counter.
#include "data/save/script_vars.h"

#include <cstring>
#include <string>
#include <string_view>

#include "core/log.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "script/lua_call.h"

namespace vessik::data {
namespace {

// Stores numbered script variables in three sparse vectors and counts the changes that concern
// cached item views. Reads past the end give a zero or an empty text, which lets one shared setter
// trim such values from the tail. The script functions are thin wrappers that convert types and go
// through the same readers and setters. A write to certain integer variables also bumps this
// counter, which in turn resets the item fields held in the status section.
std::int32_t g_item_changes = 0;

// The limit itself is accepted: index 1048576 passes, 1048577 is logged and refused.
bool index_allowed(const char* what, std::uint32_t n) {
    if (n <= kMaxScriptVarIndex) return true;
    log_printf("%s: index %u is out of range. --", what, n);
    return false;
}

// Sets entry n of a vector whose past-the-end entries read as `none`:
// trailing `none` entries are dropped, the capacity grows to n + 10 when an
// entry past the end is stored.
template <typename Vector, typename Value, typename IsNone>
void set_entry(Vector& vector, std::uint32_t n, Value value, IsNone is_none) {
    if (n < vector.size()) {
        // A `none` value is stored in place when entries follow it, since removing it would shift
        // their indexes.
        if (!is_none(value) || n + 1 != vector.size()) {
            vector[n] = value;
            return;
        }
        // Clearing the last entry can expose older gaps: {4, 0, 7} with entry 2 set to 0 loses the
        // 7, then the 0, and ends as {4}.
        vector.pop_back();
        while (!vector.empty() && is_none(vector.back())) vector.pop_back();
        return;
    }
    if (is_none(value)) return;
    // Storing at 5 in an empty vector reserves 15 places, so the next few appends need no new
    // allocation.
    if (vector.capacity() < std::size_t{n} + 1) vector.reserve(std::size_t{n} + 10);
    // The gap up to n is filled with value-initialised entries, which are 0, 0.0 or the empty text
    // and so count as `none`.
    vector.resize(n);
    vector.push_back(value);
}

}  // namespace

std::int32_t ivalue_at(std::uint32_t n) {
    const ivalue_vector_t& values = ivalue_section();
    return n < values.size() ? values[n] : 0;
}

void set_ivalue(std::uint32_t n, std::int32_t v) {
    if (!index_allowed("set_ivalue", n)) return;
    // This also covers writing 0 past the end, so change() is not called when nothing would
    // differ.
    if (ivalue_at(n) == v) return;
    set_entry(sections().ivalue.change(), n, v, [](std::int32_t x) { return x == 0; });
    if (n == 0 || n == 15 || n == 16) invalidate_items();
}

double fvalue_at(std::uint32_t n) {
    const fvalue_vector_t& values = fvalue_section();
    return n < values.size() ? values[n] : 0.0;
}

void set_fvalue(std::uint32_t n, double v) {
    if (!index_allowed("set_fvalue", n)) return;
    // Comparison is numeric: -0.0 equals 0.0 and is not written over it, while a NaN equals
    // nothing and is stored each time.
    if (fvalue_at(n) == v) return;
    set_entry(sections().fvalue.change(), n, v, [](double x) { return x == 0.0; });
}

const basic_string_t<char>& svalue_at(std::uint32_t n) {
    // Static, so that the returned reference outlives the call.
    static const basic_string_t<char> kEmpty;
    const svalue_vector_t& values = svalue_section();
    return n < values.size() ? values[n] : kEmpty;
}

void set_svalue(std::uint32_t n, const basic_string_t<char>& text) {
    if (!index_allowed("set_svalue", n)) return;
    // There is no test for an equal text here; DAT_SetString makes it before calling.
    set_entry(sections().svalue.change(), n, text,
              [](const basic_string_t<char>& x) { return x.empty(); });
}

std::int32_t DAT_GetSigned(std::uint32_t index) {
    return ivalue_at(index);
}

std::uint32_t DAT_GetUnsigned(std::uint32_t index) {
    return static_cast<std::uint32_t>(ivalue_at(index));
}

void DAT_SetSigned(std::uint32_t index, std::int32_t value) {
    set_ivalue(index, value);
}

void DAT_SetUnsigned(std::uint32_t index, std::uint32_t value) {
    // The bits survive the round trip: 4294967295 is stored as -1 and DAT_GetUnsigned returns
    // 4294967295 again.
    set_ivalue(index, static_cast<std::int32_t>(value));
}

double DAT_GetReal(std::uint32_t index) {
    return fvalue_at(index);
}

void DAT_SetReal(std::uint32_t index, double value) {
    set_fvalue(index, value);
}

const char* svalue_text(const basic_string_t<char>& text) {
    return to_temporary_c_str(std::string(text.c_str(), static_cast<std::size_t>(text.length())));
}

const char* DAT_GetString(std::uint32_t index) {
    return svalue_text(svalue_at(index));
}

void DAT_SetString(std::uint32_t index, const char* text) {
    // The text already there (byte-wise; nil, "" and a missing entry are all
    // the empty text) changes nothing, so the section keeps its bytes.
    const basic_string_t<char>& current = svalue_at(index);
    const std::string_view wanted = text != nullptr ? text : "";
    if (std::string_view(current.c_str(), static_cast<std::size_t>(current.length())) == wanted)
        return;
    set_svalue(index, basic_string_t<char>(text, -1));
}

const char* DAT_ToName(std::int32_t id) {
    constexpr std::int32_t kNameGroup = 1;
    return text_table().get(kNameGroup, id).c_str();
}

std::int32_t item_change_counter() {
    return g_item_changes;
}

void invalidate_items() {
    // Wraps from the largest value as the signed counter does, skipping 0.
    g_item_changes = static_cast<std::int32_t>(static_cast<std::uint32_t>(g_item_changes) + 1);
    if (g_item_changes == 0) g_item_changes = 1;
    // The counter moves even when there is no status section to reset.
    if (auto& status = sections().status) {
        status_value_t& value = status->get();
        // The section is marked changed when a field differs from its start value, so repeated
        // bumps do not mark it again.
        if (value.item_count != 0 || value.item_index != -1 || value.item_value != 0) {
            value.item_count = 0;
            value.item_index = -1;
            value.item_value = 0;
            status->mark_changed();
        }
    }
}

void set_item_change_counter_for_testing(std::int32_t value) {
    g_item_changes = value;
}

}  // namespace vessik::data
