// The seeding engine and its lock.
#include "core/random_seed.h"

#include <mutex>
#include <stdexcept>

namespace {

constexpr int kDiscardedOutputs = 100;
constexpr int kZeroRedraws = 4;

// Recursive because seed_xorshift holds it while draw_seed_word and seed_engine lock it again; a
// plain mutex would block on itself.
std::recursive_mutex& seed_lock() {
    static std::recursive_mutex lock;
    return lock;
}

random_source_t& source_override() {
    static random_source_t source;
    return source;
}

std::optional<std::mt19937>& engine_slot() {
    static std::optional<std::mt19937> engine;
    return engine;
}

std::uint32_t random_source_value() {
    if (const random_source_t& source = source_override()) {
        // A replaced source that yields nothing goes straight to the throw and never falls back to
        // the system's device.
        if (std::optional<std::uint32_t> value = source()) return *value;
    } else {
        try {
            std::random_device device;
            return static_cast<std::uint32_t>(device());
        } catch (const std::exception&) {
        }
    }
    throw std::runtime_error("invalid random_device value");
}

}  // namespace

std::mt19937& seed_engine() {
    std::lock_guard guard(seed_lock());
    std::optional<std::mt19937>& engine = engine_slot();
    if (!engine) {
        // The slot is filled only once seeding has succeeded, so after a throw it stays empty and
        // the next request tries again.
        std::mt19937 created(random_source_value());
        created.discard(kDiscardedOutputs);
        engine = created;
    }
    return *engine;
}

std::uint32_t draw_seed_word() {
    std::lock_guard guard(seed_lock());
    std::uniform_int_distribution<std::uint32_t> whole_range(0, 0xFFFFFFFFu);
    return whole_range(seed_engine());
}

std::array<std::uint32_t, 4>& seed_xorshift(std::array<std::uint32_t, 4>& state) {
    std::lock_guard guard(seed_lock());
    for (int word = 3; word >= 0; --word) state[word] = draw_seed_word();
    for (std::uint32_t& word : state) {
        // Stops at the first non-zero word, or after the last permitted redraw even if that is
        // zero too.
        for (int k = 0; word == 0 && k < kZeroRedraws; ++k) word = draw_seed_word();
    }
    return state;
}

void set_random_source_for_testing(random_source_t source) {
    // One lock covers both changes, so no request can pair the new source with the old engine.
    std::lock_guard guard(seed_lock());
    source_override() = std::move(source);
    engine_slot().reset();
}
