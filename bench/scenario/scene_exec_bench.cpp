// One _SceneExec(true) of kind 0 from a script, on the recording back end:
// the picture fetched again through the texture cache, then 150 prefill
// updates of a tenth of a second, each spawning two motes and ageing every
// live one (about 600 live once the first ones die after 25 s or more).
#include <benchmark/benchmark.h>

#include <fstream>
#include <vector>

#include <lua.hpp>

#include "bench/support/recording_device_folder.h"
#include "effect/engine/scene_manager.h"
#include "platform/gpu/image.h"
#include "script/api/script_api.h"
#include "script/lua_script.h"

namespace {

void BM_SceneExecPrewarmKind0(benchmark::State& state) {
    RecordingDeviceFolder folder("scene");
    if (!folder.started()) return state.SkipWithError("no device");
    // A 1 x 1 white picture as the kind's particle.
    const std::filesystem::path picture = folder.folder() / "bmp" / "effect" / "ball_02.png";
    std::filesystem::create_directories(picture.parent_path());
    const std::uint32_t white = 0xFFFFFFFFu;
    std::vector<std::uint8_t> png;
    gpu::EncodeImage(gpu::ImageFileFormat::kPng, &white, 1, 1, /*alpha=*/true, &png);
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    RegisterScriptApi();
    CLuaScript& host = CreateScriptHost();
    host.Open();
    lua_State* L = host.state();
    luaL_dostring(L, "_SceneSetInfo(0, 1, 1, 1, nil) _SceneSetCamera(20, 30, 10, 0)");
    luaL_loadstring(L, "_SceneExec(true)");
    const int call = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, call);
        benchmark::DoNotOptimize(lua_pcall(L, 0, 0, 0));
    }
    if (SceneManager() == nullptr || SceneManager()->picture == nullptr)
        state.SkipWithError("the scene did not start with its picture");
    DestroyScriptHost();
    SetScriptApiOpen(nullptr);
    reset_scene_manager_for_testing();
}
BENCHMARK(BM_SceneExecPrewarmKind0)->Unit(benchmark::kMicrosecond);

}  // namespace
