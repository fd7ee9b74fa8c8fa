// Weighted distributers: lists of {weight, value} in their order, drawn by
// walking the list and subtracting weights from a uniform draw over
// [low, high]. The hit-check kinds keep a second engine and a miss chance.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "battle/system/seeding.h"
#include "data/rules/random_picks.h"

namespace vessik::battle {

template <class Value>
class distributer_t {
public:
    using entry_t = std::pair<double, Value>;

    virtual ~distributer_t() = default;

    // With a total above 0 the draw range becomes [0, total - 1]: one less
    // than the total, so two entries of weight 1 always give the first.
    virtual void set_total(double total) {
        if (total > 0.0) {
            low = 0.0;
            high = total - 1.0;
        }
    }

    // The value of the drawn entry, or `fallback` when the walk ends.
    Value pick(Value fallback) {
        double e = Xorshift::canonical(engine) * (high - low) + low;
        for (const entry_t& entry : entries) {
            if (entry.first > e) return entry.second;
            e -= entry.first;
        }
        return fallback;
    }

    // Shuffles (three or more entries, from a copy of the engine), puts the
    // heaviest entry first (on equal weights the later one) keeping the
    // cyclic order, and sets the total to the sum of the weights.
    void normalise() {
        const std::size_t n = entries.size();
        if (n >= 3) {
            engine64_t copy = engine;
            for (std::size_t i = 1; i < n; ++i) {
                const std::size_t j = uniform_index(copy, i);
                std::swap(entries[i], entries[j]);
            }
        }
        if (n >= 2) {
            std::size_t heaviest = n - 1;
            for (std::size_t k = n - 1; k-- > 0;)
                if (entries[k].first > entries[heaviest].first) heaviest = k;
            std::rotate(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(heaviest),
                        entries.end());
        }
        double sum = 0.0;
        for (const entry_t& entry : entries) sum += entry.first;
        set_total(sum);
    }

    engine64_t engine;
    double low = 0.0;
    double high = 0.0;
    std::vector<entry_t> entries;

private:
    // An index in 0..i without bias: draws past the last whole multiple of
    // i + 1 are rejected.
    static std::size_t uniform_index(engine64_t& engine, std::size_t i) {
        const std::uint64_t range = static_cast<std::uint64_t>(i) + 1;
        const std::uint64_t limit = (std::uint64_t{1} << 32) / range * range;
        for (;;) {
            const std::uint64_t draw = engine.next();
            if (draw < limit) return static_cast<std::size_t>(draw % range);
        }
    }
};

template <class Value>
class hitcheck_distributer_t : public distributer_t<Value> {
public:
    void set_total(double total) override {
        distributer_t<Value>::set_total(total);
        miss_chance = total > 0.0 ? 0.1 : 0.0;
    }

    engine64_t hit_engine;
    double miss_chance = 0.0;
};

}  // namespace vessik::battle
