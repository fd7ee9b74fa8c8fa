// Frame-time helpers of the benchmarks that time single frames of the
// running program: a frame's wall time and a percentile of many.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <vector>

// The value at `fraction` (0 to 1) of the sorted values; 0 for none.
inline double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(std::lround(fraction * double(values.size() - 1)));
    return values[at];
}

// The wall time of `work`, in milliseconds.
template <typename Work>
double Milliseconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}
