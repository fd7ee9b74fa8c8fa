// Result texts, the block checksum, byte-size texts and the report lines.
#include <benchmark/benchmark.h>

#include <array>

#include "core/block_checksum.h"
#include "core/environment_report_format.h"
#include "core/result_text.h"

namespace {

// One fixed code is passed throughout, so this measures repeated lookups of the same result.
void BM_TempStringPoolKnownCode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(temp_string_pool(static_cast<win::Hresult>(0x88760868)));
}
BENCHMARK(BM_TempStringPoolKnownCode);

void BM_TempStringPoolUnknownCode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(temp_string_pool(static_cast<win::Hresult>(0x12345678)));
}
BENCHMARK(BM_TempStringPoolUnknownCode);

void BM_Crc32Block(benchmark::State& state) {
    std::array<unsigned char, kChecksumBlockSize> block{};
    // The bytes count 0 to 255 and start again, so index 256 holds 0.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i);
    // The call gets a pointer without a length, so the array must span a whole kChecksumBlockSize.
    for (auto _ : state) benchmark::DoNotOptimize(crc32_block(block.data()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kChecksumBlockSize);
}
BENCHMARK(BM_Crc32Block);

void BM_FormatByteSize(benchmark::State& state) {
    // 1.5 x 1024 x 1024; it grows by one byte per iteration, so the argument is never the same
    // twice.
    std::uint64_t bytes = 1572864;
    for (auto _ : state) benchmark::DoNotOptimize(format_byte_size(bytes++));
}
BENCHMARK(BM_FormatByteSize);

void BM_EnvironmentReportLines(benchmark::State& state) {
    // Filled once before the loop, so only the making of the lines is timed.
    environment_facts_t facts;
    facts.has_cpuid = true;
    facts.cpu.vendor = "GenuineIntel";
    facts.cpu.leaf1_edx = 0xFFFFFFFF;
    facts.cpu.leaf1_ecx = 0xFFFFFFFF;
    facts.cpu.brand = "  Intel(R)  Core(TM) i7-8700 CPU @ 3.20GHz   ";
    facts.physical_cores = 6;
    facts.logical_threads = 12;
    facts.logical_processors = 12;
    // The second size needs the 64-bit literal, as 1 shifted by 38 does not fit in 32 bits.
    facts.drives = {{'C', 3, 1u << 30, 1ull << 38, "", "ext4", 7}};
    for (auto _ : state) benchmark::DoNotOptimize(environment_report_lines(facts));
}
BENCHMARK(BM_EnvironmentReportLines);

}  // namespace
