// Small records that the skill resolver keeps while it works out an effect:
// the last value pair noted on a record, pairs stored by key, and a record
// with one integer field. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace vessik::data {

// The last pair noted, whether one was noted, and how many times.
struct last_value_record_t {
    std::int32_t first = 0;
    std::int32_t second = 0;
    bool set = false;
    std::int32_t calls = 0;
};

inline void note_last_value(last_value_record_t& record, std::int32_t a, std::int32_t b) {
    record.first = a;
    record.second = b;
    record.set = true;
    ++record.calls;
}

using pair_value_map_t = std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>>;

// Stores (a, b) under `key`, replacing an older pair.
inline void set_pair_value(pair_value_map_t& map, std::int32_t key, std::int32_t a,
                           std::int32_t b) {
    map.insert_or_assign(key, std::pair{a, b});
}

// A record of the effect resolution with one integer field; its meaning
// belongs to the resolver.
struct field_record_t {
    std::int32_t field = 0;
};

inline void set_record_field(field_record_t& record, std::int32_t value) {
    record.field = value;
}

}  // namespace vessik::data
