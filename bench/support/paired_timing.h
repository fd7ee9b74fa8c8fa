// Two workloads timed side by side in one benchmark: each iteration runs the
// measured one and then its baseline, so that their ratio holds whatever the
// load of the machine does meanwhile. The benchmark's own time is the
// measured workload's wall time (register it with UseManualTime()).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

class PairedTiming {
public:
    // Runs `measured` and then `baseline` once per iteration.
    template <typename Measured, typename Baseline>
    void Run(benchmark::State& state, Measured&& measured, Baseline&& baseline) {
        for (auto _ : state) {
            const double m = Seconds(measured);
            baseline_s_ += Seconds(baseline);
            measured_s_ += m;
            state.SetIterationTime(m);
        }
    }

    // Reports the baseline's milliseconds per iteration as `<name>_ms` and
    // the ratio of the measured time to it as `ratio`; with `items` per
    // iteration, both rates per second of wall time as `<items_name>_per_s`
    // and `<baseline_name>_<items_name>_per_s`.
    void Report(benchmark::State& state, const std::string& baseline_name, double items = 0,
                const std::string& items_name = "items") const {
        const double iterations = double(state.iterations());
        if (iterations == 0 || baseline_s_ <= 0) return;
        state.counters[baseline_name + "_ms"] = baseline_s_ / iterations * 1e3;
        state.counters["ratio"] = measured_s_ / baseline_s_;
        if (items > 0) {
            state.counters[items_name + "_per_s"] = items * iterations / measured_s_;
            state.counters[baseline_name + "_" + items_name + "_per_s"] =
                items * iterations / baseline_s_;
        }
    }

private:
    template <typename Work>
    static double Seconds(Work& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    double measured_s_ = 0, baseline_s_ = 0;
};
