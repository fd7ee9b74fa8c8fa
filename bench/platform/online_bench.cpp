// Cost of the online exchanges on loopback: one game-server request (its
// reply loop waits for ten quiet passes by design, so at least 100 ms) and
// the throughput of a 50 MB download read as the update download reads it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/game_server.h"
#include "app/http_client.h"
#include "app/settings_values.h"
#include "tests/support/loopback_server.h"

namespace {

using solvenk::testing::HttpReply;
using solvenk::testing::LoopbackServer;

void BM_GameServerRoundTrip(benchmark::State& state) {
    const settings_values_t saved = settings_values();
    settings_values().ConnectNetwork = 1;
    settings_values().UserAccount.assign(16, 'a');
    for (auto _ : state) {
        state.PauseTiming();
        LoopbackServer server({HttpReply("200 ok")});
        std::string reply;
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            app::RequestGameServerAt(server.Url("/"), "cmd.php", "a=1", &reply));
    }
    settings_values() = saved;
}
BENCHMARK(BM_GameServerRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Download50MB(benchmark::State& state) {
    const std::string body(50 * 1024 * 1024, 'd');
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        state.PauseTiming();
        LoopbackServer server({HttpReply(body)}, std::chrono::seconds(60));
        state.ResumeTiming();
        CHttpClient client;
        client.OpenUrl(server.Url("/big.bin").c_str());
        uint64_t total = 0;
        // A read of nothing after the reply ended is its end, as in the
        // update download.
        bool ended = false;
        while (true) {
            uint32_t got = 0;
            if (!client.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &got,
                             /*single_read=*/true))
                break;
            total += got;
            if (got == 0 && ended) break;
            ended = got == 0 && client.ReplyFinished();
        }
        client.Close();
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(total));
    }
}
BENCHMARK(BM_Download50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
