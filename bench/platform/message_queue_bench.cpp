// Cost of the message queue on the loop's paths: the idle peek that precedes
// every frame, and one posted message taken and dispatched.
#include <benchmark/benchmark.h>

#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

win::LResult NullProc(win::Hwnd, win::Uint, win::WParam, win::LParam) {
    return 0;
}

void BM_IdlePeek(benchmark::State& state) {
    win::reset_message_queue_for_testing();
    win::Msg msg;
    for (auto _ : state) {
        benchmark::DoNotOptimize(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmNoRemove));
    }
}
BENCHMARK(BM_IdlePeek);

void BM_PostGetDispatch(benchmark::State& state) {
    win::reset_message_queue_for_testing();
    const win::Hwnd window = win::CreateWindowHandle(NullProc);
    win::Msg msg;
    for (auto _ : state) {
        win::PostMessage(window, 0x400, 1, 2);
        win::GetMessage(&msg, nullptr, 0, 0);
        benchmark::DoNotOptimize(win::DispatchMessage(&msg));
    }
    win::DestroyWindowHandle(window);
}
BENCHMARK(BM_PostGetDispatch);

}  // namespace
