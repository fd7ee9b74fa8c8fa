// The program-wide engines keyed by a pair of 32-bit ids: the turn logic
// makes one per key on first use and draws its chances from it. A new game
// and every reset of the sections empty the registry.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "core/random_engine.h"

namespace vessik::data {

using engine_key_t = std::pair<std::int32_t, std::int32_t>;

struct engine_key_hasher {
    std::size_t operator()(const engine_key_t& key) const {
        return std::hash<std::uint64_t>{}(std::uint64_t{static_cast<std::uint32_t>(key.first)}
                                              << 32 |
                                          static_cast<std::uint32_t>(key.second));
    }
};

using keyed_engines_t =
    std::unordered_map<engine_key_t, Xorshift::xorshift_t<64>, engine_key_hasher>;

keyed_engines_t& keyed_engines();
// Inserts `engine` under `key` when the key is absent; the entry and
// whether it was inserted.
std::pair<keyed_engines_t::iterator, bool> keyed_engines_emplace(
    const engine_key_t& key, const Xorshift::xorshift_t<64>& engine);

}  // namespace vessik::data
