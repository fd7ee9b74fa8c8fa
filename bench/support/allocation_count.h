// The count of allocations made through the plain operator new since the
// benchmark program started, for benchmarks that report allocations per
// iteration.
#pragma once

#include <cstdint>

std::uint64_t BenchAllocationCount();
