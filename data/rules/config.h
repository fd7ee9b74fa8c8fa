// The battle configuration "btConfig": the game's numbered tuning values
// (booleans, integers and reals), read from one tagged document whose root
// array holds value i at element i. Loaded on the first get and kept; the
// sentinel 0xFEEBBEEF at 17 fixed positions shows in the log when the
// numbering of a file has shifted. Every caller passes its own default,
// which a get returns for an id beyond the list. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/any.h"
#include "vlib/doc_node.h"

// The positions that must hold the sentinel, in checker order.
inline constexpr std::uint32_t config_checker_ids[] = {83,  100, 105, 115, 125, 143, 153, 159, 163,
                                                       180, 184, 191, 203, 222, 225, 230, 234};
inline constexpr std::uint32_t kConfigSentinel = 0xFEEBBEEF;

class config_t {
public:
    config_t() = default;
    config_t(const config_t&) = delete;
    config_t& operator=(const config_t&) = delete;

    // Loads and checks the list unless it is loaded. A missing or broken
    // file logs the deserialisation line and leaves an empty list.
    void prepare();
    // Forgets the list; the next get reads the file again.
    void unload() { values_.reset(); }

    // Value `id`, or null when `id` is not below the number of values.
    const any::CAny* find(std::uint32_t id);
    std::size_t size();

    // Value `id` as an integer (low 32 bits of the 64-bit conversion), a
    // float or a double. `fallback` when `id` is beyond the list, and also
    // for a value that cannot be converted (an element of unknown type).
    std::int32_t get_int(std::int32_t id, std::int32_t fallback);
    float get_float(std::int32_t id, float fallback);
    double get_real(std::int32_t id, double fallback);

private:
    void load();
    void check();

    std::unique_ptr<std::vector<any::CAny>> values_;
};

// The program's one battle configuration.
config_t& battle_config();

// The values of a parsed "btConfig" document: its root array's elements in
// order, an element of unknown kind left empty and logged with its index.
// A root that is not an array, or an element that fails, logs the
// deserialisation line and gives an empty list.
std::vector<any::CAny> config_read_values(const doc_node_t& root);
