// The registry of keyed engines.
#include "data/rules/keyed_engines.h"

namespace vessik::data {

// Keeps one engine registry, created on the first call; emplacing under a present key leaves its
// engine and state untouched.
keyed_engines_t& keyed_engines() {
    static keyed_engines_t engines;
    return engines;
}

std::pair<keyed_engines_t::iterator, bool> keyed_engines_emplace(
    const engine_key_t& key, const Xorshift::xorshift_t<64>& engine) {
    return keyed_engines().try_emplace(key, engine);
}

}  // namespace vessik::data
