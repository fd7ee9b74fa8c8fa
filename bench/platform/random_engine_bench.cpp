// The xorshift engines' discard over 2^32 steps: the whole count is taken, so
// this shows what skipping that far costs.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/random_engine.h"

namespace {

constexpr std::uint64_t kSteps = std::uint64_t{1} << 32;

template <int Bits>
void BM_XorshiftDiscard2Pow32(benchmark::State& state) {
    for (auto _ : state) {
        vessik::Xorshift::xorshift_t<Bits> engine;
        engine.discard(kSteps);
        benchmark::DoNotOptimize(engine);
    }
    state.counters["steps_per_s"] = benchmark::Counter(
        static_cast<double>(kSteps) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XorshiftDiscard2Pow32<32>)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_XorshiftDiscard2Pow32<64>)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
