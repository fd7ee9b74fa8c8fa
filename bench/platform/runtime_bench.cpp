// Cost of one elapsed-clock call and of short text conversions.
#include <benchmark/benchmark.h>

#include <string>

#include "core/elapsed_clock.h"
#include "core/text_conversion.h"
#include "platform/win/code_page.h"

namespace {

void BM_ElapsedClock(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(elapsed_clock());
}
BENCHMARK(BM_ElapsedClock);

// A typical script text: 32 characters of kana and kanji in code page 932.
const char kScriptText[] = "今日はいい天気ですね。迷宮の入口で仲間が待っています。さあ行こう";

void BM_ToWideString(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(to_wide_string(kScriptText, -1, win::kCodePageThreadAnsi));
    }
}
BENCHMARK(BM_ToWideString);

void BM_StringCastToNarrow(benchmark::State& state) {
    const std::wstring wide = to_wide_string(kScriptText, -1, win::kCodePageThreadAnsi);
    for (auto _ : state) {
        benchmark::DoNotOptimize(string_cast_t<char, wchar_t>::work_t<>()(
            wide.c_str(), static_cast<std::int32_t>(wide.size())));
    }
}
BENCHMARK(BM_StringCastToNarrow);

}  // namespace
