// held_record_t<T>: a view of a master-table record that keeps the loaded
// table it lies in, for views that live in long-lived values (a unit's
// records and cached basic attack, its condition and passive entries, the
// acts' unit records, an item's master). A game-data reset unloads every
// table while such values may still be read; the held records stay valid,
// and the next lookup loads a fresh copy of the table.
//
// held_unit_bytes_t is the same for an item's master record, which its users
// read as raw bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "data/records/condition_record.h"
#include "data/records/passive_record.h"
#include "data/records/skill_record.h"
#include "data/records/unit_record.h"

namespace info {

// Shared ownership of the loaded table that `record` lies in; empty for a
// null view or one that lies in no loaded table (a view taken before an
// unload, or of bytes of another source).
std::shared_ptr<const void> table_hold(const unitinf_t& record);
std::shared_ptr<const void> table_hold(const skillinf_t& record);
std::shared_ptr<const void> table_hold(const passiveinf_t& record);
std::shared_ptr<const void> table_hold(const conditioninf_t& record);

}  // namespace info

namespace vessik::data {

template <typename T>
class held_record_t : public T {
public:
    held_record_t() = default;
    // Implicit, so that a view stored into a held field takes the hold.
    held_record_t(const T& view) : T(view), table_(info::table_hold(view)) {}
    held_record_t& operator=(const T& view) {
        T::operator=(view);
        table_ = info::table_hold(view);
        return *this;
    }

private:
    std::shared_ptr<const void> table_;
};

// A pointer to a record of "btUnit" that keeps its table; null for none.
class held_unit_bytes_t {
public:
    held_unit_bytes_t() = default;
    held_unit_bytes_t(const std::uint8_t* bytes)
        : bytes_(bytes), table_(info::table_hold(info::unitinf_t(bytes))) {}
    operator const std::uint8_t*() const { return bytes_; }

private:
    const std::uint8_t* bytes_ = nullptr;
    std::shared_ptr<const void> table_;
};

}  // namespace vessik::data
