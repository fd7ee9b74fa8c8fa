// The range table: the "btRange" document read once into one shape entry
// per (range id, volume), with entries that refer to others resolved, and
// the lookup that turns a skill's range id and the user's size into an
// entry, following the ladders of companion count and range bonus.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "battle/ai/range_query.h"
#include "battle/ai/range_shape.h"
#include "vlib/doc_node.h"

namespace vessik::battle::logic {

class range_table_t {
public:
    range_table_t() = default;
    // The id index points into the entries: moves keep it, copies would not.
    range_table_t(range_table_t&&) = default;
    range_table_t& operator=(range_table_t&&) = default;
    range_table_t(const range_table_t&) = delete;
    range_table_t& operator=(const range_table_t&) = delete;

    // (id, volume) as the 64-bit number volume * 2^32 + id.
    static std::uint64_t key(std::uint32_t id, std::uint32_t volume) {
        return (std::uint64_t{volume} << 32) | id;
    }

    // The entry of exactly this id and volume, or null.
    const rangeinf_t* find(std::uint32_t id, std::uint32_t volume) const;
    // The entry of the id at the largest volume from `volume` down to 1,
    // or null (also for a volume below 1).
    const rangeinf_t* find_at_most(std::uint32_t id, std::int32_t volume) const;
    // The largest id above `low` and at most `high` that has an entry, for
    // walking a ladder downwards; false when there is none.
    bool highest_id_in(std::uint32_t low, std::uint32_t high, std::uint32_t& found) const;

    // Creates or replaces an entry (loading and tests).
    rangeinf_t& put(std::uint32_t id, std::uint32_t volume);
    const std::map<std::uint64_t, rangeinf_t>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }

private:
    std::map<std::uint64_t, rangeinf_t> entries_;
    // The same entries by (id, volume), id first, for the volume fallback.
    std::map<std::uint64_t, const rangeinf_t*> by_id_;
};

// Builds a table from a parsed document: a root object of range ids, each
// an object of volumes whose values are shapes (arrays) or references
// (objects). Anything else is skipped; references that never resolve (to a
// missing entry, or in a cycle) are dropped.
range_table_t read_range_table(const doc_node_t& root);

// Parses a member name as a signed decimal number: an optional sign and
// digits up to the first other character; no digits give 0. Wraps modulo
// 2^32 past the 32-bit range.
std::int32_t parse_range_number(std::string_view text);

// The process-wide table, read from "btRange" on the first call. A missing
// or unreadable file leaves it empty (the file layer logs the missing file).
// It stays until release_range_table; pointers into it stay valid as long.
const range_table_t& load_range_table();
// Frees the table and every shape; the next use reads "btRange" again. The
// game data's reset calls it, never while a battle runs.
void release_range_table();
// Installs a table instead of reading the file (tests and benchmarks).
void set_range_table_for_testing(range_table_t table);

// The entry for the query's range id at `volume` (falling back to smaller
// volumes). Ids next to each other form ladders: with option bit 16 the
// entry n - 1 rungs up for n >= 2 active companions and one rung up for
// none; with bit 12 and a bonus the highest rung above the query's id, at
// most the bonus up, that exists. Null when no entry fits.
const rangeinf_t* range_offsets(const range_query_t& query, std::int32_t volume);

}  // namespace vessik::battle::logic
