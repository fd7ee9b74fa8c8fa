// Deviltry sets: the "btDeviltry" records within a need limit joined with
// their "btSkill" records into an ordered entry list and a rank curve, and
// the two holders the battle and its users keep them in.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "data/records/table_queries.h"

namespace info {

struct deviltry_set_t {
    // Entries point at the records' fields from `target` on; valid while
    // "btDeviltry" stays loaded.
    std::vector<record_entry_t> entries;
    std::int32_t max_rank = 0;
    std::map<std::int32_t, float> curve;  // rank -> slope
};

// The set of the records whose need is at most `limit`. Records with a
// default target are rewritten in memory to aim at their own id.
deviltry_set_t build_deviltry(std::uint32_t limit);

// Holds one set; installing a set destroys the one held before.
class deviltry_holder_t {
public:
    void reset(std::unique_ptr<deviltry_set_t> set = nullptr, std::int32_t limit = 0) {
        set_ = std::move(set);
        limit_ = limit;
    }
    const deviltry_set_t* get() const { return set_.get(); }
    std::int32_t limit() const { return limit_; }

private:
    std::unique_ptr<deviltry_set_t> set_;
    std::int32_t limit_ = 0;
};

// The battle's set, with the limit it was built for.
deviltry_holder_t& battle_deviltry();
// The set of every record with need at most 99, built on first use. It is
// dropped whenever the master tables unload (its entries point into them)
// and built again on the next use.
const deviltry_set_t& full_deviltry();
// Releases both sets (the master tables' unload).
void release_deviltry_sets();

}  // namespace info
